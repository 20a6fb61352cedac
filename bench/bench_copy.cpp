// Copying a new identifier to the clipboard, `stampwell --copy`, against what people bind to a
// key today: `uuidgen | xclip -selection clipboard`. Both on one private X server (Xvfb),
// interleaved in pairs (the order alternating), timed from the start of the command until it has
// returned, and until a reader (`xclip -o`) gets the text. Prints medians and the median of the
// pairs' ratios.
//
//     bench_copy [--pairs N] [--program PATH]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string ourProgram = STAMPWELL_COPY_PROGRAM;

// What is measured for us: the program making a new identifier, printing it and copying it.
std::vector<std::string> OurCommand()
{
    return {ourProgram, "--copy"};
}

[[noreturn]] void Fail(const std::string &why)
{
    std::fprintf(stderr, "bench_copy: %s\n", why.c_str());
    std::exit(1);
}

struct Child {
    pid_t pid = 0;
    int out = -1; // read end of its standard output, when asked for
};

// Starts argv (no shell) with stdin and stdout as given (-1: /dev/null, or a pipe read by us
// when captureOut).
Child Start(const std::vector<std::string> &argv, int in, int out, bool captureOut)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeEnds[2] = {-1, -1};
    if (captureOut) {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            Fail("no pipe");
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else if (out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        Fail("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (captureOut) {
        ::close(pipeEnds[1]);
        child.out = pipeEnds[0];
    }
    return child;
}

std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return text;
}

int Wait(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Paste()
{
    Child reader = Start({"xclip", "-o", "-selection", "clipboard"}, -1, -1, true);
    std::string text = ReadToEnd(reader.out);
    Wait(reader.pid);
    return text;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Timing {
    double returned; // ms until the command returned
    double pasted;   // ms until a reader got the text
};

// Waits until the clipboard holds what accepts says it should, within a deadline.
template <typename Accept> Clock::time_point PastedAt(Accept accepts)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline)
        if (accepts(Paste()))
            return Clock::now();
    Fail("the text never reached the clipboard");
}

Timing Ours()
{
    const auto start = Clock::now();
    Child copy = Start(OurCommand(), -1, -1, true);
    const std::string printed = ReadToEnd(copy.out); // as id=$(...) does
    if (Wait(copy.pid) != 0 || printed.empty() || printed.back() != '\n')
        Fail("our copy failed");
    const auto returned = Clock::now();
    // One identifier is copied without its line end.
    const std::string copied = printed.substr(0, printed.size() - 1);
    const auto pasted = PastedAt([&](const std::string &text) { return text == copied; });
    return {Ms(returned - start), Ms(pasted - start)};
}

Timing Reference(const std::string &before)
{
    const auto start = Clock::now();
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        Fail("no pipe");
    Child generate = Start({"uuidgen"}, -1, pipeEnds[1], false);
    Child copy = Start({"xclip", "-selection", "clipboard"}, pipeEnds[0], -1, false);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (Wait(generate.pid) != 0 || Wait(copy.pid) != 0)
        Fail("uuidgen | xclip failed");
    const auto returned = Clock::now();
    // A new identifier of uuidgen's (36 characters and its line end) in place of the last.
    const auto pasted =
        PastedAt([&](const std::string &text) { return text.size() == 37 && text != before; });
    return {Ms(returned - start), Ms(pasted - start)};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A private X server; its display number comes on its standard output once it is ready.
pid_t StartXvfb()
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        Fail("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(pipeEnds[1], 1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten",
                 "tcp", "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string line;
    pollfd fd{pipeEnds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char c;
        if (::read(pipeEnds[0], &c, 1) != 1)
            break;
        line += c;
    }
    ::close(pipeEnds[0]);
    if (line.find('\n') == std::string::npos)
        Fail("Xvfb did not start");
    line.erase(line.find('\n'));
    line.insert(line.begin(), ':');
    ::setenv("DISPLAY", line.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return pid;
}

} // namespace

int main(int argc, char **argv)
{
    int pairs = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pairs") == 0)
            pairs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--program") == 0)
            ourProgram = argv[i + 1];
        else
            Fail(std::string("unknown option ") + argv[i]);
    }
    const pid_t xvfb = StartXvfb();
    // One of each first, not counted: the libraries into the page cache.
    Ours();
    Reference(Paste());

    std::vector<double> ourReturn, refReturn, ourPaste, refPaste, returnRatio, pasteRatio;
    for (int i = 0; i < pairs; ++i) {
        Timing ours, ref;
        if (i % 2 == 0) {
            ours = Ours();
            ref = Reference(Paste());
        } else {
            ref = Reference(Paste());
            ours = Ours();
        }
        ourReturn.push_back(ours.returned);
        refReturn.push_back(ref.returned);
        ourPaste.push_back(ours.pasted);
        refPaste.push_back(ref.pasted);
        returnRatio.push_back(ours.returned / ref.returned);
        pasteRatio.push_back(ours.pasted / ref.pasted);
    }

    std::printf("copy to the clipboard, %d interleaved pairs on Xvfb %s\n", pairs,
                std::getenv("DISPLAY"));
    std::printf("  ours:      %s --copy\n", ourProgram.c_str());
    std::printf("  reference: uuidgen | xclip -selection clipboard\n");
    std::printf("%-34s %10s %10s %8s\n", "median ms", "ours", "reference", "ratio");
    std::printf("%-34s %10.2f %10.2f %7.2fx\n", "until the command returned", Median(ourReturn),
                Median(refReturn), Median(returnRatio));
    std::printf("%-34s %10.2f %10.2f %7.2fx\n", "until xclip -o got the text", Median(ourPaste),
                Median(refPaste), Median(pasteRatio));
    ::kill(xvfb, SIGTERM);
    Wait(xvfb);
    return 0;
}
