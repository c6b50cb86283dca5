// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace orvanta::jobs {

// Confines the calling process for good, once its libraries are loaded: it gains no privilege
// (no_new_privs); a seccomp filter refuses the system calls a renderer never needs (new sockets
// and connections, execve, ptrace and reading other processes, mounts, namespaces, modules,
// keyrings, bpf), each with EPERM; and, where the kernel has Landlock, it writes, makes, removes
// and renames files only beneath scratchFolder. Where drawingFolders are given, its reads are
// confined at once as confineReads does; otherwise confineReads is to be called before the
// first drawing is read. On a kernel without Landlock, the first two rules hold alone.
// What could not be confined, in words; empty where every rule holds that this kernel has.
std::string confineRenderer(const std::string& scratchFolder,
                            const std::vector<std::string>& drawingFolders);

// From now on the process reads files only beneath scratchFolder, drawingFolders and what the
// system's libraries, fonts and locales need (systemReadable()). False, with the problem, where
// the kernel has Landlock and that could not be done; true where it has none.
bool confineReads(const std::string& scratchFolder, const std::vector<std::string>& drawingFolders,
                  std::string* problem);

// What a renderer reads of the system besides drawings: libraries and their data, fonts and
// their caches and settings, the time zone, a few devices, its own process's files.
std::vector<std::string> systemReadable();

}  // namespace orvanta::jobs
