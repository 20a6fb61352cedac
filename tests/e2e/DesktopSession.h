#pragma once

#include "StampwellVersion.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What every suite looks for: the main window's caption, and where its controls sit in the
// client area (96 dpi).
inline const QString mainTitle = QString::fromUtf8(stampwell::version::ProductTitle);
inline constexpr QPoint newButtonPoint{8 + 37, 8 + 12};
inline constexpr QPoint memoPoint{88 + 128, 8 + 70}; // low in the memo, below the first lines

// How long a program may take to end once asked to close. A sanitized build looks for leaks as
// it exits, which takes seconds on a machine whose cores are busy with other work.
inline constexpr int programExitTimeoutMs = 30000;

// The About window's contact line and the mail link it hands to the launcher.
inline const QString contactLineText = QString::fromUtf8(stampwell::version::DeveloperName) + '(' +
                                       QString::fromUtf8(stampwell::version::ContactAddress) + ')';
inline const QString mailLink =
    QStringLiteral("mailto: ") + QString::fromUtf8(stampwell::version::ContactAddress) +
    QStringLiteral("?subject=") + QString::fromUtf8(stampwell::version::ProductTitle);

// The program under test: the build's own, or the one STAMPWELL_E2E_PROGRAM names (say, a
// sanitized build), so another build can be tested without reconfiguring.
QString ProgramUnderTest();

// Where screenshots and logs of failed tests go.
QString ArtifactDir();

// Puts a stand-in for the desktop's URL launcher (xdg-open) into dir and dir first on the PATH
// of the test and of everything it starts. The stand-in only writes down how it was called,
// one "<argument count>|<first argument>" line each time, for LaunchesRecordedIn(dir).
bool InstallRecordingLauncher(const QString &dir);
QString LaunchesRecordedIn(const QString &dir);

// A private X desktop (Xvfb + openbox) with one program on it, driven from outside the way a
// person would drive it: real key presses and mouse clicks through the X server (xdotool), the
// clipboard read back with xclip, screenshots with ImageMagick.
//
// Every wait looks again and again until a deadline (each look a tool call with a time limit of
// its own) and never rests on one look or a fixed pause: a window appears a while after its
// program starts, later still when the machine is busy. The deadlines are seconds (half a
// minute for a program's first window) and cost nothing when the awaited thing comes sooner.
// Each session owns its own display number, so sessions can run side by side (and in parallel
// with other test processes).
class DesktopSession {
public:
    // Result of running one X tool (xdotool, xprop, ...) on this desktop.
    struct ToolResult {
        bool finished = false; // ran to the end within its time limit
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        bool ok() const { return finished && exitCode == 0; }
    };

    // artifactDir receives screenshots; it is created when needed.
    explicit DesktopSession(const QString &artifactDir);
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Starts Xvfb (1280x1024x24, 96 dpi) on a free display and openbox on it, and waits until
    // the window manager has announced itself. On failure lastError() tells why.
    bool startDesktop();

    // Starts a D-Bus session bus of the desktop's own (dbus-daemon), which the program and
    // the tools then use; on it the accessibility bus starts on demand. On failure
    // lastError() tells why.
    bool startSessionBus();
    // An environment variable the program gets on top of its clean environment.
    void setProgramVariable(const QString &name, const QString &value);

    // Holds the accessibility bus's launcher (SIGSTOP) until releaseAccessibilityBus(), the
    // end of the test or of the session. The launcher is the process that tells a starting
    // program where the accessibility bus is: a program started meanwhile joins the bus only
    // once the launcher is released, as when the launcher is slow to answer on a busy
    // machine. The bus itself, and whoever is on it already (a screen reader), go on as
    // before. On failure lastError() tells why.
    bool holdAccessibilityBus();
    void releaseAccessibilityBus();

    // Starts program on the desktop with a clean environment and waits until its top-level
    // window titled exactly windowTitle is mapped, framed by the window manager and active.
    bool launch(const QString &program, const QString &windowTitle, const QStringList &args = {});

    // Waits up to timeoutMs for a visible window titled exactly title that belongs to process
    // pid, looking again and again until then; a look that fails (a window vanishing under
    // xdotool) is just one look. Returns the window, or 0 when none showed in time or givenUp
    // said so first; then lastError() says what was seen (the process's windows and their
    // titles, windows of that title and their processes, what xdotool complained about).
    quint64 waitForWindow(qint64 pid, const QString &title, int timeoutMs,
                          const std::function<bool()> &givenUp = {});
    // The same for the launched program's windows (the About window, say); nullopt also when
    // the program ends meanwhile.
    std::optional<quint64> waitForProgramWindow(const QString &title, int timeoutMs = 10000);
    // Waits until the program shows no window titled title (or has ended). Only a complete
    // look counts: a look that failed part-way proves nothing.
    bool waitForProgramWindowGone(const QString &title, int timeoutMs = 10000);

    // Ends the program if it still runs (SIGKILL) and forgets its window.
    void stopProgram();
    // Ends the X server under the running program (SIGTERM, as at the end of a session) and
    // waits until it has gone. Nothing can be done on the desktop afterwards.
    bool endXServer();

    QString lastError() const { return error_; }
    QString display() const { return display_; }
    QSize screenSize() const { return {1280, 1024}; }
    quint64 windowId() const { return window_; }

    // Key presses, in xdotool's key names ("alt+n", "Tab", "shift+Tab", "Return", "Escape"),
    // sent through XTEST to whatever window has the keyboard focus, with any held modifiers
    // cleared first. The keys of one call follow each other quickly; separate calls (and
    // clicks) come at a person's pace, at least 150 ms apart, as do the presses of
    // keyRepeated().
    bool key(const QStringList &keys);
    bool key(const QString &keyName) { return key(QStringList{keyName}); }
    bool keyRepeated(const QString &keyName, int times);
    // Types text character by character; "\n" is sent as the Return key.
    bool type(const QString &text);

    // Mouse clicks at a point of the program window's client area (not counting the frame),
    // or of another window's of the desktop.
    bool click(QPoint clientPos, int button = 1, quint64 window = 0);
    bool doubleClick(QPoint clientPos);

    // What a person gets when copying everything from the text field at clientPos: click into
    // it, Ctrl+A, Ctrl+C, then the clipboard. nullopt when nothing reached the clipboard within
    // a few seconds (which is also what an empty field gives: there is nothing to copy).
    std::optional<QString> copyAllFrom(QPoint clientPos);
    // Current clipboard text (CLIPBOARD selection), nullopt when nobody owns it.
    std::optional<QString> clipboard();

    // Client area and frame (client plus the window manager's decoration), in screen pixels.
    // The client area can be another window's of the desktop.
    QRect clientGeometry(quint64 window = 0);
    QRect frameGeometry(quint64 window = 0);
    QString windowTitle();
    quint64 activeWindow();

    // Window-manager actions, as from the title bar.
    bool closeByWindowManager(); // _NET_CLOSE_WINDOW, which the WM turns into WM_DELETE_WINDOW
    bool maximize();
    bool resizeClient(QSize size);

    bool isProgramRunning() const;
    // Waits up to timeoutMs for the program to end; true if it has ended.
    bool waitForProgramExit(int timeoutMs);
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    QByteArray programStderr() const;

    // Saves a PNG of the screen (or of the part of it given by area) into the artifact
    // directory; returns its path, or an empty string on failure.
    QString screenshot(const QString &baseName, const QRect &area = {});
    // Colour of one pixel of the client area as it is on screen now.
    std::optional<QRgb> pixelAt(QPoint clientPos);

    // Runs an X client against this desktop, killed after timeoutMs.
    ToolResult runTool(const QString &tool, const QStringList &args, int timeoutMs = 5000,
                       const QByteArray &input = {});
    // Starts one that runs alongside the test; it dies with the test at the latest. A folder
    // given as ownCommands comes first on its PATH (stand-ins for commands it runs).
    std::unique_ptr<QProcess> startTool(const QString &tool, const QStringList &args,
                                        const QString &ownCommands = {});

private:
    QProcessEnvironment toolEnvironment() const;
    std::unique_ptr<QProcess> spawn(const QString &program, const QStringList &args,
                                    const QProcessEnvironment &env);
    bool waitForWindowManager(int timeoutMs);

    // One look at the visible windows of a process.
    struct SeenWindow {
        quint64 id = 0;
        QString title;
    };
    struct WindowsSeen {
        bool complete = true; // false: a tool call failed, some windows may be missing
        QString toolSaid;     // why it failed
        QList<SeenWindow> windows;
    };
    WindowsSeen visibleWindowsOf(qint64 pid);
    QString describeWindows(qint64 pid, const QString &title, const WindowsSeen &lastLook);
    bool waitUntilFramedAndActive(int timeoutMs);
    QString hexWindow(quint64 window) const;
    bool offerClipboardSentinel(const QString &sentinel);
    QString hexWindow() const;
    bool sendInput(const QStringList &xdotoolArgs, int timeoutMs);
    bool fail(const QString &why);
    void stopProcess(std::unique_ptr<QProcess> &process, int graceMs);

    QString artifactDir_;
    QTemporaryDir home_;
    QString display_;
    QString error_;
    quint64 window_ = 0;
    int clipboardRound_ = 0;
    QElapsedTimer sinceInput_;
    std::unique_ptr<QProcess> xvfb_;
    std::unique_ptr<QProcess> wm_;
    std::unique_ptr<QProcess> program_;
    std::unique_ptr<QProcess> sessionBus_;
    QString sessionBusAddress_;
    qint64 heldBusLauncher_ = 0;
    QProcessEnvironment programVariables_;
    std::vector<std::unique_ptr<QProcess>> clipboardOwners_;
};
