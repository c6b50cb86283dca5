// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <set>

#include "platform/system_info.h"

namespace quillset {
namespace {

using platform::RegistryHandle;
using Bytes = std::vector<std::uint8_t>;

// MemoryRegistry::open refuses any request containing one of these bits when refuseWriteRights is
// set, so read-only requests still succeed and a test can tell whether a caller asked for more
// than reading.
constexpr std::uint32_t kWriteRights = 0x2 | 0x4 | 0x20;  // set value, create sub-key, link
// The cases' expected open lists show the first key is always tried first and the second is only
// opened after the first yields no usable value.
const std::string kFirstKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const std::string kSecondKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// Builds stored value bytes from a string, with or without a trailing zero, so tests cover text
// values stored both ways.
Bytes text(const std::string& s, bool withNul)
{
    Bytes bytes(s.begin(), s.end());
    if (withNul) {
        bytes.push_back(0);
    }
    return bytes;
}

// A registry in memory that can hold values of any type and size and can refuse write rights.
class MemoryRegistry : public platform::Registry {
public:
    struct Value {
        std::uint32_t type;
        Bytes data;
    };
    // Maps key name to value name to value; a key exists for open as soon as it is in the map,
    // even with no values.
    std::map<std::string, std::map<std::string, Value>> keys;
    bool refuseWriteRights = false;
    // Records every open attempt in order, including refused ones, so tests can check which keys a
    // caller tried.
    std::vector<std::string> opened;
    // Handles currently open; close removes them, so a non-empty set after a call means a handle
    // leaked.
    std::set<RegistryHandle> open_;

    // Fails for any root other than local machine, for an unknown key, or for write rights while
    // refusing them; otherwise hands out a fresh handle.
    std::optional<RegistryHandle> open(RegistryHandle root, const std::string& keyName,
                                       std::uint32_t access) override
    {
        opened.push_back(keyName);
        if (root != platform::kHkeyLocalMachine || !keys.count(keyName) ||
            (refuseWriteRights && (access & kWriteRights) != 0)) {
            return std::nullopt;
        }
        const RegistryHandle handle = next_++;
        handles_[handle] = keyName;
        open_.insert(handle);
        return handle;
    }

    // Mimics size negotiation: when the data exceeds size, size is set to the needed length and
    // false is returned, so a caller must retry with a larger buffer; type is reported even then.
    bool query(RegistryHandle key, const std::string& valueName, std::uint32_t& type, Bytes& buffer,
               std::uint32_t& size) override
    {
        // at() throws for a handle that open never issued, so only open handles may be queried.
        const auto& values = keys.at(handles_.at(key));
        const auto found = values.find(valueName);
        if (found == values.end()) {
            return false;
        }
        type = found->second.type;
        const std::uint32_t needed = static_cast<std::uint32_t>(found->second.data.size());
        if (needed > size) {
            size = needed;
            return false;
        }
        // Writes from buffer.begin(), so the caller's buffer must already hold at least size
        // bytes.
        std::copy(found->second.data.begin(), found->second.data.end(), buffer.begin());
        size = needed;
        return true;
    }

    void close(RegistryHandle key) override { open_.erase(key); }

private:
    RegistryHandle next_ = 1;
    // Kept after close, so only open_ reflects whether a handle is still open.
    std::map<RegistryHandle, std::string> handles_;
};

// Starts only paths listed in startable and records each successful start, so tests see exactly
// what was launched.
class RecordingStarter : public platform::ProcessStarter {
public:
    std::set<std::string> startable;
    std::vector<std::string> started;

    bool start(const std::string& path) override
    {
        if (!startable.count(path)) {
            return false;
        }
        started.push_back(path);
        return true;
    }
};

// Uses the real Qt file check so the temporary files and folders below are actually tested on
// disk.
class OrdinaryFiles : public platform::FileSearch {
public:
    bool isOrdinaryFile(const std::string& path) const override
    {
        return real_.isOrdinaryFile(path);
    }

private:
    platform::QtFileSearch real_;
};

// Each case starts with keyVal "old": failures must clear it, type 3 succeeds yet leaves it
// unchanged, and bytes 04 03 02 01 read low byte first give 0x01020304 = 16909060. 1024 bytes pass
// while 1025 fail, marking the size limit.
TEST(GetKeyValue, ReadsTextAndNumbersAndFailsCleanly)
{
    const struct {
        const char* name;
        std::optional<MemoryRegistry::Value> value;
        bool result;
        std::string keyVal;
    } cases[] = {
        {"text with its NUL", MemoryRegistry::Value{1, text("C:\\x.exe", true)}, true, "C:\\x.exe"},
        {"text without a NUL", MemoryRegistry::Value{1, text("C:\\x.exe", false)}, true,
         "C:\\x.exe"},
        {"number", MemoryRegistry::Value{4, {0x04, 0x03, 0x02, 0x01}}, true, "16909060"},
        {"large number", MemoryRegistry::Value{4, {0xff, 0xff, 0xff, 0xff}}, true, "4294967295"},
        {"other type", MemoryRegistry::Value{3, {1, 2, 3}}, true, "old"},
        {"no data", MemoryRegistry::Value{1, {}}, false, ""},
        {"longer than 1024 bytes", MemoryRegistry::Value{1, Bytes(1025, 'x')}, false, ""},
        {"exactly 1024 bytes", MemoryRegistry::Value{1, Bytes(1024, 'y')}, true,
         std::string(1024, 'y')},
        {"missing value", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        // Creates the key without values so the missing-value case fails in query rather than in
        // open.
        registry.keys[kFirstKey];
        if (c.value) {
            registry.keys[kFirstKey]["PATH"] = *c.value;
        }
        std::string keyVal = "old";
        EXPECT_EQ(
            platform::GetKeyValue(registry, platform::kHkeyLocalMachine, kFirstKey, "PATH", keyVal),
            c.result);
        EXPECT_EQ(keyVal, c.keyVal);
        EXPECT_TRUE(registry.open_.empty()) << "a key was left open";
    }

    // With no key at all, open fails, and keyVal must still be cleared.
    MemoryRegistry empty;
    std::string keyVal = "old";
    EXPECT_FALSE(
        platform::GetKeyValue(empty, platform::kHkeyLocalMachine, kFirstKey, "PATH", keyVal));
    EXPECT_EQ(keyVal, "");
}

TEST(StartSysInfo, FindsTheToolOrSaysItIsUnavailable)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("with-tool");
    QDir(dir.path()).mkdir("without-tool");
    // Creates a folder named like the tool, which the ordinary-file check has to reject.
    QDir(dir.path()).mkpath("tool-is-a-folder/MSINFO32.EXE");
    QFile tool(dir.filePath("with-tool/MSINFO32.EXE"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    const std::string withTool = dir.filePath("with-tool").toStdString();
    const std::string toolPath = withTool + "/MSINFO32.EXE";
    const std::string unavailable = "System Information Is Unavailable At This Time";

    // The table shows a readable first value, of any type, ends the search at the first key, and
    // its path is started without a file check. Only an empty or over-long first value falls back
    // to the second key's folder. "read rights only" shows the first key is opened for reading
    // alone.
    const struct {
        const char* name;
        std::optional<MemoryRegistry::Value> path;
        std::optional<std::string> folder;
        bool refuseWriteRights;
        std::string started;  // empty: nothing started
        std::vector<std::string> opened;
    } cases[] = {
        {"first location",
         MemoryRegistry::Value{1, text("/opt/msinfo32", true)},
         withTool,
         false,
         "/opt/msinfo32",
         {kFirstKey}},
        {"first location names no file",
         MemoryRegistry::Value{1, text("/nowhere", true)},
         withTool,
         false,
         "",
         {kFirstKey}},
        {"second location", std::nullopt, withTool, false, toolPath, {kFirstKey, kSecondKey}},
        {"folder without the tool",
         std::nullopt,
         dir.filePath("without-tool").toStdString(),
         false,
         "",
         {kFirstKey, kSecondKey}},
        {"tool that is a folder",
         std::nullopt,
         dir.filePath("tool-is-a-folder").toStdString(),
         false,
         "",
         {kFirstKey, kSecondKey}},
        {"neither location", std::nullopt, std::nullopt, false, "", {kFirstKey, kSecondKey}},
        {"read rights only",
         MemoryRegistry::Value{1, text("/opt/msinfo32", false)},
         std::nullopt,
         true,
         "/opt/msinfo32",
         {kFirstKey}},
        {"first value of another type",
         MemoryRegistry::Value{7, text("/opt/msinfo32", true)},
         withTool,
         false,
         "",
         {kFirstKey}},
        {"first value a number",
         MemoryRegistry::Value{4, {1, 0, 0, 0}},
         withTool,
         false,
         "",
         {kFirstKey}},
        {"first value empty",
         MemoryRegistry::Value{1, {}},
         withTool,
         false,
         toolPath,
         {kFirstKey, kSecondKey}},
        {"first value too long",
         MemoryRegistry::Value{1, Bytes(2000, 'x')},
         withTool,
         false,
         toolPath,
         {kFirstKey, kSecondKey}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        registry.refuseWriteRights = c.refuseWriteRights;
        if (c.path) {
            registry.keys[kFirstKey]["PATH"] = *c.path;
        }
        if (c.folder) {
            registry.keys[kSecondKey]["MSINFO"] = {1, text(*c.folder, true)};
        }
        RecordingStarter starter;
        // Both paths are startable, so a case that starts nothing stopped before the starter,
        // except "/nowhere", which the starter itself refuses.
        starter.startable = {"/opt/msinfo32", toolPath};
        OrdinaryFiles files;

        // An empty message means a start succeeded; otherwise the fixed unavailable text is
        // returned.
        const std::string message = platform::StartSysInfo(registry, files, starter);
        if (c.started.empty()) {
            EXPECT_EQ(message, unavailable);
            EXPECT_TRUE(starter.started.empty());
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(starter.started, std::vector<std::string>{c.started});
        }
        EXPECT_EQ(registry.opened, c.opened);
        // Every key StartSysInfo opened, on any path, must be closed again.
        EXPECT_TRUE(registry.open_.empty());
    }
}

}  // namespace
}  // namespace quillset
