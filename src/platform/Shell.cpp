#include "platform/Shell.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *urlLauncher = "xdg-open";

// The launcher's file, looked up on PATH as a shell would, but by us: nothing is run to
// find it. Empty when there is none.
std::string FindOnPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = directories.find(':', start);
        std::string directory = directories.substr(start, end - start);
        const std::string file = (directory.empty() ? "." : directory) + "/" + program;
        if (access(file.c_str(), X_OK) == 0)
            return file;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

// In the launcher's process, between fork and exec: only async-signal-safe calls. The
// launcher starts clean: no signals blocked, SIGPIPE at its default, a process group of
// its own (a Ctrl+C meant for this program in a terminal does not also close the browser
// it opened) and none of this program's descriptors but the standard three.
[[noreturn]] void ExecLauncher(const char *file, char *const arguments[], int reportFd,
                               int descriptorLimit)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, nullptr);
    setpgid(0, 0);
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < descriptorLimit; ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    execve(file, arguments, environ);
    const int error = errno;
    while (write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

} // namespace

bool ShellExecuteA(const char *url)
{
    if (url == nullptr || *url == '\0')
        return false;
    const std::string file = FindOnPath(urlLauncher);
    if (file.empty())
        return false;

    // Everything the launcher's process needs is made before forking.
    std::string program = urlLauncher;
    std::string argument = url;
    char *arguments[] = {program.data(), argument.data(), nullptr};
    rlimit descriptors{};
    const int descriptorLimit =
        getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < INT_MAX
            ? static_cast<int>(descriptors.rlim_cur)
            : 1024;
    // The launcher reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;

    // Two forks: the middle process starts the launcher and ends at once, so the launcher
    // belongs to init (or the session's reaper), not to us. We wait only for the middle
    // process, which takes no longer than a fork; no thread and no zombie is left behind
    // however long the launcher runs.
    const pid_t middle = fork();
    if (middle == 0) {
        close(report[0]);
        const pid_t launcher = _Fork();
        if (launcher == 0)
            ExecLauncher(file.c_str(), arguments, report[1], descriptorLimit);
        _exit(launcher > 0 ? 0 : 127);
    }
    close(report[1]);
    bool started = false;
    if (middle > 0) {
        int status = 0;
        while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        int execError = 0;
        ssize_t got;
        while ((got = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
        }
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
    }
    close(report[0]);
    return started;
}

} // namespace platform
