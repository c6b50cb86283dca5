// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The system registry, read through the three calls open, query and close. On Windows it would
// wrap the ANSI registry functions; elsewhere there is a registry with no keys.

namespace quillset::platform {

using RegistryHandle = std::uintptr_t;

inline constexpr RegistryHandle kHkeyLocalMachine = 0x80000002;
inline constexpr std::uint32_t kRegistryText = 1;    // REG_SZ
inline constexpr std::uint32_t kRegistryNumber = 4;  // REG_DWORD, least significant byte first

class Registry {
public:
    virtual ~Registry() = default;

    // Opens keyName below root for the access mask; none when the key is missing or refused.
    virtual std::optional<RegistryHandle> open(RegistryHandle root, const std::string& keyName,
                                               std::uint32_t access) = 0;
    // Reads the value's type and data into buffer, whose size on entry is its capacity; size
    // becomes the number of data bytes. False when the value is missing or does not fit.
    virtual bool query(RegistryHandle key, const std::string& valueName, std::uint32_t& type,
                       std::vector<std::uint8_t>& buffer, std::uint32_t& size) = 0;
    virtual void close(RegistryHandle key) = 0;
};

// A registry without keys: every open fails.
class EmptyRegistry : public Registry {
public:
    std::optional<RegistryHandle> open(RegistryHandle, const std::string&, std::uint32_t) override
    {
        return std::nullopt;
    }
    bool query(RegistryHandle, const std::string&, std::uint32_t&, std::vector<std::uint8_t>&,
               std::uint32_t&) override
    {
        return false;
    }
    void close(RegistryHandle) override {}
};

}  // namespace quillset::platform
