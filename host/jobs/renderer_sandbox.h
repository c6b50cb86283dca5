// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace orvanta::jobs {

// What confining a renderer achieved, for the host's diagnostics and the tests.
struct Confinement {
    bool noNewPrivileges = false;
    bool systemCallsFiltered = false;  // no sockets, no exec, no tracing, no mounts
    int landlockAbi = 0;               // 0 where the kernel has no Landlock
    bool writesConfined = false;       // writes only beneath the scratch folder
    bool readsConfined = false;        // reads only beneath the folders allowed
    std::string problem;               // what could not be done, in words
};

// Confines the calling process for good, once its libraries are loaded: it gains no privilege
// (no_new_privs); a seccomp filter refuses the system calls a renderer never needs (new sockets
// and connections, execve, ptrace and reading other processes, mounts, namespaces, modules,
// keyrings, bpf), each with EPERM; and, where the kernel has Landlock, it writes, makes, removes
// and renames files only beneath scratchFolder. Where drawingFolders are given, its reads are
// confined at once as confineReads does; otherwise confineReads is to be called before the
// first drawing is read. On a kernel without Landlock, the first two rules hold alone.
Confinement confineRenderer(const std::string& scratchFolder,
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
