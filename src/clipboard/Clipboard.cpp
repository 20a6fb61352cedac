// Copying from a program that ends right away: a background process of ours takes the
// clipboard and serves the text until something else is copied (or a clipboard manager has
// taken it over), while the caller goes on as soon as the clipboard holds the text.
#include "clipboard/Clipboard.h"

#include "text/ErrnoText.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipboard {
namespace {

using Clock = std::chrono::steady_clock;

// How long the caller waits for the background process to have taken the clipboard: connecting
// and two round trips to the display, with room for a loaded machine.
constexpr auto takeDeadline = std::chrono::seconds(10);

// What the background process tells the caller, through a pipe: its process id on a line,
// then "ok", or the line saying why it could not take the clipboard.
constexpr std::string_view tookIt = "ok";

constexpr char nothingToReach[] =
    "no clipboard to reach: neither an X display nor a Wayland compositor with data-control";

bool IsSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The display system this session offers: a Wayland compositor with data-control where one
// runs, otherwise the X display (which is also how GNOME's and Plasma's Wayland sessions carry
// the clipboard to and from X programs, through XWayland).
std::unique_ptr<Owner> Connect(std::string &why)
{
    std::string wayland, x11;
    if (IsSet("WAYLAND_DISPLAY")) {
        if (auto owner = ConnectWayland(wayland))
            return owner;
    }
    if (IsSet("DISPLAY")) {
        if (auto owner = ConnectX11(x11))
            return owner;
    }
    why = nothingToReach;
    for (const std::string *reason : {&wayland, &x11})
        if (!reason->empty())
            why += "; " + *reason;
    return nullptr;
}

// The background process: a session of its own (no terminal), no working directory that would
// keep a file system busy, and none of the caller's descriptors, so a caller reading our
// caller's output to its end (id=$(stampwell --copy)) is not held up by it.
[[noreturn]] void Serve(std::string_view text, int report)
{
    WriteAll(report, std::to_string(::getpid()) + '\n');
    ::setsid();
    if (::chdir("/") != 0) {
        // "/" is always there; nothing of ours depends on the directory anyway.
    }
    std::signal(SIGHUP, SIG_IGN);  // the terminal the caller ran in may close
    std::signal(SIGPIPE, SIG_IGN); // a reader may go away in the middle of a transfer
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // The pipe to the caller moves to descriptor 3 first: a caller started with a standard
    // stream closed may have it on 0, 1 or 2, which /dev/null takes over next.
    if (report != 3) {
        ::dup2(report, 3);
        report = 3;
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = 0; stream <= 2; ++stream)
        if (devNull >= 0)
            ::dup2(devNull, stream);
    // Everything else the caller had open goes, but the pipe to it, for now.
    ::close_range(4, ~0U, 0);

    int status = EXIT_FAILURE;
    try {
        std::string why;
        if (auto owner = Connect(why)) {
            owner->Take(text); // the caller's memory, which this process has a copy of
            WriteAll(report, tookIt);
            ::close(report);
            owner->ServeUntilReplaced();
            status = EXIT_SUCCESS;
        } else {
            WriteAll(report, why);
        }
    } catch (const std::exception &error) {
        WriteAll(report, error.what());
    }
    // Not exit(): the caller's atexit handlers and buffered output are not ours to run.
    ::_exit(status);
}

} // namespace

void CopyToClipboard(std::string_view text)
{
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        throw ClipboardError(nothingToReach);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw ClipboardError(std::string("cannot start the clipboard's process: ") +
                             text::ErrnoText(errno));
    const int fromServer = pipeEnds[0];
    const int toCaller = pipeEnds[1];

    // Forked twice, so that the process serving the clipboard is nobody's child but init's (no
    // zombie left with a caller that lives on), and before any connection to the display, so
    // the caller holds none.
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(fromServer);
        ::close(toCaller);
        throw ClipboardError(std::string("cannot start the clipboard's process: ") +
                             text::ErrnoText(error));
    }
    if (child == 0) {
        ::close(fromServer);
        const pid_t server = ::fork();
        if (server == 0)
            Serve(text, toCaller);
        ::_exit(server < 0 ? EXIT_FAILURE : EXIT_SUCCESS);
    }
    ::close(toCaller);
    int childStatus = 0;
    while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
    }

    // The server's answer, read to its end: "ok", a reason, or nothing when it died.
    std::string answer;
    const auto deadline = Clock::now() + takeDeadline;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{fromServer, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(fromServer, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fromServer);

    const std::size_t lineEnd = answer.find('\n');
    const pid_t server = lineEnd == std::string::npos ? 0 : std::atoi(answer.c_str());
    const std::string_view said = lineEnd == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(answer).substr(lineEnd + 1);
    if (said == tookIt && !timedOut)
        return;
    if (timedOut) {
        // It may still get there: it must not take the clipboard after we said it failed.
        if (server > 0)
            ::kill(server, SIGKILL);
        throw ClipboardError("the display did not let us take the clipboard in time");
    }
    if (said.empty())
        throw ClipboardError("the clipboard's process ended before taking the clipboard");
    throw ClipboardError(std::string(said));
}

} // namespace clipboard
