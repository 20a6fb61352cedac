#include "platform/Shell.h"

#include <cerrno>
#include <csignal>
#include <future>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *urlLauncher = "xdg-open";

// Starts the launcher with url as its only argument; returns its pid, or -1.
pid_t SpawnLauncher(std::string &url)
{
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return -1;
    // The launcher starts clean: no signals blocked, SIGPIPE at its default, and in a
    // process group of its own, so that a Ctrl+C meant for this program in a terminal
    // does not also close the browser it opened.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    std::string program = urlLauncher;
    char *arguments[] = {program.data(), url.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, urlLauncher, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

} // namespace

bool ShellExecuteA(const char *url)
{
    if (url == nullptr || *url == '\0')
        return false;

    // The launcher is started and then waited for on a thread of its own, so the caller
    // (the GUI) never waits on it and the finished launcher is reaped however long it runs.
    // Starting it on that thread too means a launcher is never started without a reaper.
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    try {
        std::thread([url = std::string(url), started = std::move(started)]() mutable {
            const pid_t pid = SpawnLauncher(url);
            started.set_value(pid > 0);
            if (pid > 0) {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
        }).detach();
    } catch (const std::system_error &) {
        return false; // no thread to reap it: do not start the launcher at all
    }
    return result.get();
}

} // namespace platform
