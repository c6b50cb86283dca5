// SPDX-License-Identifier: Apache-2.0
#include "renderer_sandbox.h"

#include <seccomp.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvanta::jobs {
namespace {

// What a renderer never does: talk to anything but its host, run a program, look into another
// process, or change what the system is.
constexpr int kRefusedCalls[] = {
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(accept),
    SCMP_SYS(accept4),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(chroot),
    SCMP_SYS(setns),
    SCMP_SYS(unshare),
    SCMP_SYS(kexec_load),
    SCMP_SYS(init_module),
    SCMP_SYS(finit_module),
    SCMP_SYS(delete_module),
    SCMP_SYS(bpf),
    SCMP_SYS(perf_event_open),
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    SCMP_SYS(userfaultfd),
    SCMP_SYS(personality),
};

bool filterSystemCalls(std::string* problem)
{
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        *problem = "cannot make a seccomp filter";
        return false;
    }
    int status = 0;
    for (const int call : kRefusedCalls) {
        if (status == 0) {
            status = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
        }
    }
    if (status == 0) {
        status = seccomp_load(filter);
    }
    seccomp_release(filter);
    if (status != 0) {
        *problem = std::string("cannot load the seccomp filter: ") + std::strerror(-status);
        return false;
    }
    return true;
}

// The rights to change the file system, as far as this kernel's Landlock knows them.
__u64 writeRights(int abi)
{
    __u64 rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                   LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                   LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                   LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                   LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= 1ULL << 14;  // LANDLOCK_ACCESS_FS_TRUNCATE, newer than this system's header
    }
    return rights;
}

bool confineWrites(int abi, const std::string& scratchFolder, std::string* problem)
{
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = writeRights(abi);
    const int ruleset =
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0) {
        *problem = std::string("cannot make a Landlock ruleset: ") + std::strerror(errno);
        return false;
    }
    bool done = true;
    const int folder = ::open(scratchFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = writeRights(abi) & ~static_cast<__u64>(LANDLOCK_ACCESS_FS_REFER);
        beneath.parent_fd = folder;
        if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) !=
            0) {
            *problem = std::string("cannot allow the scratch folder: ") + std::strerror(errno);
            done = false;
        }
        ::close(folder);
    }
    if (done && ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        *problem = std::string("cannot apply the Landlock ruleset: ") + std::strerror(errno);
        done = false;
    }
    ::close(ruleset);
    return done;
}

}  // namespace

Confinement confineRenderer(const std::string& scratchFolder)
{
    Confinement confined;
    confined.noNewPrivileges = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    if (!confined.noNewPrivileges) {
        confined.problem = std::string("cannot set no_new_privs: ") + std::strerror(errno);
        return confined;
    }
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    confined.landlockAbi = abi > 0 ? static_cast<int>(abi) : 0;
    if (confined.landlockAbi > 0) {
        confined.writesConfined =
            confineWrites(confined.landlockAbi, scratchFolder, &confined.problem);
    }
    confined.systemCallsFiltered = filterSystemCalls(&confined.problem);
    return confined;
}

}  // namespace orvanta::jobs
