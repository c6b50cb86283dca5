// SPDX-License-Identifier: Apache-2.0
// Time from starting a program to its first window being mapped on the X display, for Quillset
// and for a bare Qt window, alternating so that both see the same machine. Run it on a display,
// with a session bus as a desktop has, pinned to one core, for example (on one line)
//   xvfb-run -a dbus-run-session -- taskset -c 1 build/release/bin/startup_bench
//       build/release/bin/quillset build/release/bin/bare_window
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ConnectionClose {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Starts the program and waits for the first top-level window mapped after it; milliseconds,
// or a negative number when no window came within ten seconds.
double timeToFirstWindow(xcb_connection_t* connection, const std::string& program)
{
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1.0;
    }
    double elapsed = -1.0;
    const int fd = xcb_get_file_descriptor(connection);
    while (Clock::now() - start < std::chrono::seconds(10) && elapsed < 0.0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                   &std::free);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect) {
                elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        if (elapsed < 0.0) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            timeval wait{0, 100000};
            select(fd + 1, &readable, nullptr, nullptr, &wait);
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PROGRAM BASELINE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc == 4 ? std::atoi(argv[3]) : 15;
    const std::unique_ptr<xcb_connection_t, ConnectionClose> connection(
        xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection.get(), screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection.get());

    std::vector<double> program;
    std::vector<double> baseline;
    // One unmeasured start of each warms the file cache.
    timeToFirstWindow(connection.get(), argv[1]);
    timeToFirstWindow(connection.get(), argv[2]);
    for (int i = 0; i < rounds; ++i) {
        program.push_back(timeToFirstWindow(connection.get(), argv[1]));
        baseline.push_back(timeToFirstWindow(connection.get(), argv[2]));
    }
    if (std::min(*std::min_element(program.begin(), program.end()),
                 *std::min_element(baseline.begin(), baseline.end())) < 0.0) {
        std::fprintf(stderr, "a program showed no window\n");
        return 1;
    }
    const double ratio = median(program) / median(baseline);
    std::printf("start to first window, median of %d: %s %.1f ms, %s %.1f ms\n", rounds, argv[1],
                median(program), argv[2], median(baseline));
    std::printf("ratio = %.2fx (goal at most 1.30x)%s\n", ratio, ratio <= 1.3 ? "" : "  OVER");
    return 0;
}
