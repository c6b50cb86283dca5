// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace orvanta::jobs {

// What confining a renderer achieved, for the host's diagnostics and the tests.
struct Confinement {
    bool noNewPrivileges = false;
    bool systemCallsFiltered = false;  // no sockets, no exec, no tracing, no mounts
    int landlockAbi = 0;               // 0 where the kernel has no Landlock
    bool writesConfined = false;       // writes only beneath the scratch folder
    std::string problem;               // what could not be done, in words
};

// Confines the calling process for good, once its libraries are loaded: it gains no privilege
// (no_new_privs); a seccomp filter refuses the system calls a renderer never needs (new sockets
// and connections, execve, ptrace and reading other processes, mounts, namespaces, modules,
// keyrings, bpf), each with EPERM; and, where the kernel has Landlock, it writes, makes, removes
// and renames files only beneath scratchFolder. Reading is left as it is: drawings name their
// pictures and fonts anywhere. On a kernel without Landlock, the first two hold alone.
Confinement confineRenderer(const std::string& scratchFolder);

}  // namespace orvanta::jobs
