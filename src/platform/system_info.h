// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/registry.h"
#include "platform/system_services.h"

namespace quillset::platform {

// Read rights only (query value, enumerate sub-keys, notify, read control): the launcher never
// writes, and a user without write rights must still reach the tool.
inline constexpr std::uint32_t kRegistryReadAccess = 0x20019;
inline constexpr char kSysInfoUnavailable[] = "System Information Is Unavailable At This Time";

// Reads the value subKeyRef of key keyName below keyRoot into keyVal. Text values lose one
// closing NUL; 32-bit numbers become decimal digits; other types leave keyVal as it was. On any
// failure keyVal becomes empty and the result is false; an opened key is always closed.
bool GetKeyValue(Registry& registry, RegistryHandle keyRoot, const std::string& keyName,
                 const std::string& subKeyRef, std::string& keyVal);

// Starts the System Information tool found through the registry; returns the message to show
// when it cannot, or an empty text when it started.
std::string StartSysInfo(Registry& registry, const FileSearch& files, ProcessStarter& processes);

}  // namespace quillset::platform
