// SPDX-License-Identifier: Apache-2.0
#include "renderer_sandbox.h"

#include <seccomp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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

// Every call not listed in kRefusedCalls stays allowed; each listed one fails with EPERM rather
// than ending the process, so code that tries one sees an ordinary error. libseccomp reports
// failures as negative errno values, hence strerror(-status).
bool filterSystemCalls(std::string* problem)
{
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        *problem = "cannot make a seccomp filter";
        return false;
    }
    int status = 0;
    for (const int call : kRefusedCalls) {
        // After the first rule that cannot be added, no more are tried and nothing is loaded.
        if (status == 0) {
            status = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
        }
    }
    if (status == 0) {
        status = seccomp_load(filter);
    }
    // The loaded filter lives on in the kernel, so the context is released whether or not loading
    // succeeded.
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
    // A ruleset whose handled rights include one the kernel does not know is refused, so each
    // newer right is added only for the Landlock ABI that brought it.
    if (abi >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        rights |= 1ULL << 14;  // LANDLOCK_ACCESS_FS_TRUNCATE, newer than this system's header
    }
    return rights;
}

constexpr __u64 kReadRights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// Of those, what applies to a file rather than a folder.
constexpr __u64 kFileRights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                              LANDLOCK_ACCESS_FS_EXECUTE | (1ULL << 14);

// Allows access beneath path; a path that is not there is passed over.
bool allow(int ruleset, const std::string& path, __u64 access, std::string* problem)
{
    // O_PATH gives a handle for the rule without needing the right to read the path itself. A
    // missing path adds no rule and so stays out of reach, which is no failure.
    const int opened = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (opened < 0) {
        return true;
    }
    struct stat status {};
    // A rule on a file may carry only file rights. For example, /etc/ld.so.cache asked with
    // READ_FILE|READ_DIR keeps READ_FILE alone.
    if (::fstat(opened, &status) == 0 && !S_ISDIR(status.st_mode)) {
        access &= kFileRights;
    }
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = access;
    beneath.parent_fd = opened;
    const bool added =
        ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
    if (!added) {
        *problem = "cannot allow " + path + ": " + std::strerror(errno);
    }
    ::close(opened);
    return added;
}

// A Landlock layer that handles these rights and allows each where rules say; false with the
// problem.
bool restrict(__u64 handled, const std::vector<std::pair<std::string, __u64>>& rules,
              std::string* problem)
{
    landlock_ruleset_attr attributes{};
    // Rights not in handled stay unrestricted by this layer; every handled right is denied except
    // beneath the paths the rules name.
    attributes.handled_access_fs = handled;
    const int ruleset =
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0) {
        *problem = std::string("cannot make a Landlock ruleset: ") + std::strerror(errno);
        return false;
    }
    bool done = true;
    for (const auto& [path, access] : rules) {
        // The && stops at the first rule that fails, and then the layer is never applied, so no
        // half-built layer takes effect.
        done = done && allow(ruleset, path, access, problem);
    }
    // Each call stacks one more layer on any earlier one, and layers only narrow access. The
    // restriction outlives the closed ruleset.
    if (done && ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        *problem = std::string("cannot apply the Landlock ruleset: ") + std::strerror(errno);
        done = false;
    }
    ::close(ruleset);
    return done;
}

int landlockAbi()
{
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    // A negative answer (no Landlock in this kernel) counts as ABI 0.
    return abi > 0 ? static_cast<int>(abi) : 0;
}

std::string environmentOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // Only an absolute value is used. For example, with HOME unset the fonts paths fall under
    // /nonexistent, which allow passes over.
    return value != nullptr && value[0] == '/' ? value : fallback;
}

}  // namespace

std::vector<std::string> systemReadable()
{
    const std::string home = environmentOr("HOME", "/nonexistent");
    const std::string dataHome = environmentOr("XDG_DATA_HOME", home + "/.local/share");
    const std::string cacheHome = environmentOr("XDG_CACHE_HOME", home + "/.cache");
    const std::string configHome = environmentOr("XDG_CONFIG_HOME", home + "/.config");
    return {
        "/usr",  // libraries and their modules, fonts, locales, MIME data (/lib is a link here)
        "/etc/fonts",
        "/etc/ld.so.cache",
        "/etc/localtime",
        "/etc/gtk-3.0",
        "/var/cache/fontconfig",
        home + "/.fonts",
        home + "/.fonts.conf",
        dataHome + "/fonts",
        cacheHome + "/fontconfig",
        configHome + "/fontconfig",
        "/dev/null",
        "/dev/zero",
        "/dev/urandom",
        "/proc/self",
        "/sys/devices/system/cpu",
    };
}

bool confineReads(const std::string& scratchFolder, const std::vector<std::string>& drawingFolders,
                  std::string* problem)
{
    // Without Landlock, reading stays unconfined and this still counts as success.
    if (landlockAbi() == 0) {
        return true;
    }
    // The scratch folder stays readable alongside the system paths and the drawing folders.
    std::vector<std::pair<std::string, __u64>> rules{{scratchFolder, kReadRights}};
    for (const std::string& path : systemReadable()) {
        rules.emplace_back(path, kReadRights);
    }
    for (const std::string& path : drawingFolders) {
        rules.emplace_back(path, kReadRights);
    }
    // Only read rights are handled here, so this layer leaves writing to the layer confineRenderer
    // set.
    return restrict(kReadRights, rules, problem);
}

std::string confineRenderer(const std::string& scratchFolder,
                            const std::vector<std::string>& drawingFolders)
{
    std::string problem;
    // no_new_privs is what lets an unprivileged process load a seccomp filter or a Landlock layer.
    // Without it nothing is confined.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return std::string("cannot set no_new_privs: ") + std::strerror(errno);
    }
    if (const int abi = landlockAbi(); abi > 0) {
        // Within its own folder, a file may also move from place to place.
        const __u64 writes = writeRights(abi);
        // Reads are confined now only when folders are known. Otherwise main defers confineReads
        // to the first drawing. Nothing more is layered if the write layer fails.
        if (restrict(writes, {{scratchFolder, writes}}, &problem) && !drawingFolders.empty()) {
            confineReads(scratchFolder, drawingFolders, &problem);
        }
    }
    // The system-call filter goes on whatever Landlock did. A failure here replaces any earlier
    // problem, and an empty result means no step failed.
    filterSystemCalls(&problem);
    return problem;
}

}  // namespace orvanta::jobs
