// SPDX-License-Identifier: Apache-2.0
#include "system_info.h"

#include <vector>

namespace quillset::platform {
namespace {

// The capacity handed to query; a value with more data than this is a failure, never a cut-down
// copy.
constexpr std::uint32_t kValueBufferSize = 1024;

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
// Joins the folder read from the registry to the tool's file name.
constexpr char kPathSeparator = '/';
#endif

}  // namespace

// Opens the key, queries into a zero-filled buffer, converts by type and closes; each failure
// after the open closes the key before returning.
bool GetKeyValue(Registry& registry, RegistryHandle keyRoot, const std::string& keyName,
                 const std::string& subKeyRef, std::string& keyVal)
{
    const std::optional<RegistryHandle> key = registry.open(keyRoot, keyName, kRegistryReadAccess);
    if (!key) {
        keyVal.clear();
        return false;
    }
    std::vector<std::uint8_t> buffer(kValueBufferSize, 0);
    // size carries the capacity in and the data length out; a length reported above the capacity
    // is taken as failure as well.
    std::uint32_t size = kValueBufferSize;
    std::uint32_t type = 0;
    // A value with no data is a failure like a missing one.
    if (!registry.query(*key, subKeyRef, type, buffer, size) || size == 0 ||
        size > kValueBufferSize) {
        keyVal.clear();
        registry.close(*key);
        return false;
    }

    // size is at least 1 here, so back() is safe; only one closing NUL is dropped, so the 7 bytes
    // "MSINFO\0" give "MSINFO".
    std::string kept(buffer.begin(), buffer.begin() + size);
    if (kept.back() == '\0') {
        kept.pop_back();
    }
    if (type == platform::kRegistryText) {
        keyVal = kept;
    } else if (type == platform::kRegistryNumber) {
        // The first four bytes, least significant first: 0x10 0x27 0x00 0x00 give 10000, stored as
        // "10000"; shorter data reads the buffer's zero fill.
        const std::uint32_t number = static_cast<std::uint32_t>(buffer[0]) |
                                     static_cast<std::uint32_t>(buffer[1]) << 8 |
                                     static_cast<std::uint32_t>(buffer[2]) << 16 |
                                     static_cast<std::uint32_t>(buffer[3]) << 24;
        keyVal = std::to_string(number);
    }
    registry.close(*key);
    return true;
}

std::string StartSysInfo(Registry& registry, const FileSearch& files, ProcessStarter& processes)
{
    std::string path;
    // First the tool's full path from the first key's PATH value; failing that, a folder from the
    // second key with MSINFO32.EXE appended.
    if (GetKeyValue(registry, platform::kHkeyLocalMachine,
                    "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path)) {
        // The path is used as read; a path that names no file fails to start.
        return processes.start(path) ? std::string() : kSysInfoUnavailable;
    }
    if (GetKeyValue(registry, platform::kHkeyLocalMachine,
                    "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", path)) {
        // A folder value "C:\Tools" gives "C:\Tools\MSINFO32.EXE" on Windows.
        const std::string tool = path + kPathSeparator + "MSINFO32.EXE";
        // Started only when that path names an ordinary file.
        if (files.isOrdinaryFile(tool) && processes.start(tool)) {
            return {};
        }
    }
    return kSysInfoUnavailable;
}

}  // namespace quillset::platform
