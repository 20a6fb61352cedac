// Start-up to a painted window, the program against a bare Qt window with the same four
// controls, measured in one run on one private X server (Xvfb) with no window manager.
// Each start is timed from fork and exec to the MapNotify of the program's top-level window
// (the first one mapped that carries the started process's _NET_WM_PID) and to the last
// XDamage report on it; runs alternate in pairs, A B then B A, so that a slower moment of the
// machine, and whatever the previous start leaves to clean up, falls on both. Peak memory is the
// child's maximum resident set (wait4).
//
//   bench_startup [--pairs N] [--launcher COMMAND] [--display] [PROGRAM [REFERENCE]]
//
// --launcher starts each program through COMMAND (found on PATH), as `COMMAND PROGRAM`: `wine`
// for Windows programs. --display measures on the X server DISPLAY names, window manager and
// all, instead of a private one: a Wine session's, whose desktop is there.
// Prints the medians of each, their ratios PROGRAM / REFERENCE, and the median of the
// ratios within each pair.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// After the last damage report, this much quiet means the window is painted.
constexpr auto settled = std::chrono::milliseconds(400);
constexpr auto giveUp = std::chrono::seconds(10);

struct Sample {
    double mappedMs = 0;
    double paintedMs = 0;
    long peakKilobytes = 0;
};

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

pid_t Spawn(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

// Starts Xvfb on a free display and points DISPLAY at it; returns its pid.
pid_t StartServer()
{
    int numberPipe[2];
    if (pipe(numberPipe) != 0)
        return -1;
    const pid_t server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(numberPipe[1]),
                                "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    close(numberPipe[1]);
    char number[16] = {};
    ssize_t got = 0;
    while ((got = read(numberPipe[0], number, sizeof number - 1)) < 0 && errno == EINTR) {
    }
    close(numberPipe[0]);
    if (server < 0 || got <= 0)
        return -1;
    std::string name = ":";
    name.append(number, std::strcspn(number, "\n"));
    setenv("DISPLAY", name.c_str(), 1);
    return server;
}

int IgnoreErrors(Display *, XErrorEvent *)
{
    return 0; // a window gone or input-only before we watch it
}

// The process that says it shows window (_NET_WM_PID), or 0.
pid_t WindowPid(Display *display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// One start of program: its first top-level window mapped is the program's window. A window
// manager puts each in a frame of its own, which is mapped on the root window instead: the
// windows are watched from their creation, so their own mapping is seen either way.
std::optional<Sample> Measure(Display *display, int damageEvent, const std::string &launcher,
                              const std::string &program)
{
    const Window root = DefaultRootWindow(display);
    XSync(display, True); // nothing left over from the previous run
    const Clock::time_point start = Clock::now();
    const pid_t pid = launcher.empty() ? Spawn({program}) : Spawn({launcher, program});
    if (pid < 0)
        return std::nullopt;

    Window window = 0;
    std::vector<Damage> damages;
    Clock::time_point mapped{}, lastDamage{};
    const int fd = ConnectionNumber(display);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now - start > giveUp ||
            (lastDamage != Clock::time_point{} && now - lastDamage > settled))
            break;
        if (XPending(display) == 0) {
            pollfd wait{fd, POLLIN, 0};
            poll(&wait, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const Clock::time_point at = Clock::now();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // Watched from its creation, so that no paint before the map goes unseen.
            XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            damages.push_back(
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (event.type == MapNotify && !window &&
                   WindowPid(display, event.xmap.window) == pid) {
            window = event.xmap.window;
            mapped = at;
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto *damage = reinterpret_cast<XDamageNotifyEvent *>(&event);
            XDamageSubtract(display, damage->damage, None, None);
            if (damage->drawable == window && window)
                lastDamage = at;
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    for (const Damage damage : damages)
        XDamageDestroy(display, damage);
    XSync(display, False);
    if (!window || lastDamage == Clock::time_point{})
        return std::nullopt;
    return Sample{Milliseconds(mapped - start), Milliseconds(lastDamage - start), usage.ru_maxrss};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    double mappedMs, paintedMs, peakKilobytes;
};

Summary Summarise(const std::vector<Sample> &samples)
{
    std::vector<double> mapped, painted, peak;
    for (const Sample &sample : samples) {
        mapped.push_back(sample.mappedMs);
        painted.push_back(sample.paintedMs);
        peak.push_back(static_cast<double>(sample.peakKilobytes));
    }
    return {Median(mapped), Median(painted), Median(peak)};
}

} // namespace

int main(int argc, char *argv[])
{
    int pairs = 30;
    std::string launcher;
    bool ownServer = true;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--launcher") == 0 && i + 1 < argc)
            launcher = argv[++i];
        else if (std::strcmp(argv[i], "--display") == 0)
            ownServer = false;
        else
            programs.push_back(argv[i]);
    }
    programs.resize(2);
    if (programs[0].empty())
        programs[0] = STAMPWELL_PROGRAM;
    if (programs[1].empty())
        programs[1] = BARE_WINDOW_PROGRAM;

    const pid_t server = ownServer ? StartServer() : 0;
    if (server < 0) {
        std::fprintf(stderr, "bench_startup: cannot start Xvfb\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Without a session bus, each start would have one autolaunched for it, at a cost that
    // varies far more than what is measured here.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    char runtimeDir[] = "/tmp/bench_startup.XXXXXX"; // Qt wants one, private to the user
    if (!std::getenv("XDG_RUNTIME_DIR") && mkdtemp(runtimeDir))
        setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    Display *display = nullptr;
    for (int attempt = 0; attempt < 100 && !display; ++attempt) {
        display = XOpenDisplay(nullptr);
        if (!display)
            usleep(50 * 1000);
    }
    int damageEvent = 0, damageError = 0;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_startup: no display with the Damage extension\n");
        if (server > 0)
            kill(server, SIGTERM);
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // The pointer rests in a corner, away from both windows, so neither loads a cursor for it.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0,
                 DisplayWidth(display, DefaultScreen(display)) - 1,
                 DisplayHeight(display, DefaultScreen(display)) - 1);

    // One unmeasured start of each warms the file cache and the font cache.
    Measure(display, damageEvent, launcher, programs[0]);
    Measure(display, damageEvent, launcher, programs[1]);
    std::vector<Sample> a, b;
    int failed = 0;
    // The ratio within each pair, too: two starts side by side share the machine's mood.
    std::vector<double> pairMapped, pairPainted;
    for (int pair = 0; pair < pairs; ++pair) {
        std::optional<Sample> first, second;
        if (pair % 2 == 0) {
            first = Measure(display, damageEvent, launcher, programs[0]);
            second = Measure(display, damageEvent, launcher, programs[1]);
        } else {
            second = Measure(display, damageEvent, launcher, programs[1]);
            first = Measure(display, damageEvent, launcher, programs[0]);
        }
        failed += !first + !second;
        if (first)
            a.push_back(*first);
        if (second)
            b.push_back(*second);
        if (first && second) {
            pairMapped.push_back(first->mappedMs / second->mappedMs);
            pairPainted.push_back(first->paintedMs / second->paintedMs);
        }
    }
    XCloseDisplay(display);
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    rmdir(runtimeDir);
    if (a.empty() || b.empty()) {
        std::fprintf(stderr, "bench_startup: no window was seen painted\n");
        return 1;
    }

    const Summary program = Summarise(a), reference = Summarise(b);
    std::printf("medians of %zu and %zu starts (%d not seen painted)\n", a.size(), b.size(),
                failed);
    std::printf("%-22s %10s %10s %12s\n", "", "mapped ms", "painted ms", "peak KiB");
    std::printf("%-22s %10.1f %10.1f %12.0f  %s\n", "A program", program.mappedMs,
                program.paintedMs, program.peakKilobytes, programs[0].c_str());
    std::printf("%-22s %10.1f %10.1f %12.0f  %s\n", "B reference", reference.mappedMs,
                reference.paintedMs, reference.peakKilobytes, programs[1].c_str());
    std::printf("%-22s %10.2f %10.2f %12.2f\n", "ratio A / B",
                program.mappedMs / reference.mappedMs, program.paintedMs / reference.paintedMs,
                program.peakKilobytes / reference.peakKilobytes);
    std::printf("%-22s %10.2f %10.2f\n", "median pair ratio", Median(pairMapped),
                Median(pairPainted));
    return 0;
}
