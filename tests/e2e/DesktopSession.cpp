/*
 * Runs a throwaway X desktop for end-to-end tests: Xvfb on a display number it picks itself,
 * openbox as window manager, and optionally a private session bus, all with a temporary home. A
 * test calls startDesktop, then launch, which starts a program and waits until its titled window
 * is framed and focused. Input, clipboard, geometry and screenshots go through command-line X
 * tools that runTool runs with the session's environment. A failure stores its reason through
 * fail, which returns false so callers can write `ok || fail(...)`. The destructor tears
 * everything down.
 */
#include "DesktopSession.h"

#include "ChildProcesses.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

namespace {

// toolTimeoutMs bounds starting and running a helper tool; startTimeoutMs bounds how long Xvfb and
// dbus-daemon get to announce themselves, and the wait for the window manager or for the X server
// to end.
constexpr int toolTimeoutMs = 5000;
constexpr int startTimeoutMs = 10000;
// How long a started program may take to show its window, framed and focused. Generous: a
// sanitized build on a machine whose cores are busy with other work takes many times longer
// than usual, and a deadline costs nothing when the window comes sooner.
constexpr int windowTimeoutMs = 30000;
// How long to wait for the clipboard to show a marker or a copy before giving up.
constexpr int clipboardTimeoutMs = 3000;
// Time between two calls that press keys or click. People do not press a button twice within a
// tenth of a second, and Qt merges a button's keyboard shortcut pressed again while the button
// still shows itself pressed (about 100 ms) into one press.
constexpr int inputPauseMs = 150;

} // namespace

// artifactDir_ is only used by screenshot, which creates the directory when it is first needed.
DesktopSession::DesktopSession(const QString &artifactDir) : artifactDir_(artifactDir) {}

// The held launcher is resumed first so it is not left stopped. Clipboard owners are killed at
// once (grace 0), while the others get SIGTERM and a grace period. Xvfb goes last because the
// other processes are its clients.
DesktopSession::~DesktopSession()
{
    releaseAccessibilityBus();
    stopProgram();
    for (auto &owner : clipboardOwners_)
        stopProcess(owner, 0);
    stopProcess(wm_, 2000);
    stopProcess(sessionBus_, 2000);
    stopProcess(xvfb_, 3000);
}

// Keeps only the latest reason in error_ and always returns false, so a method can end with
// `return ok || fail(...)`.
bool DesktopSession::fail(const QString &why)
{
    error_ = why;
    return false;
}

// With graceMs > 0 it sends SIGTERM and waits that long before SIGKILL, and with 0 it kills at
// once. It then waits up to 2 s and resets the pointer, so a null or already stopped process is
// left alone on a second call.
void DesktopSession::stopProcess(std::unique_ptr<QProcess> &process, int graceMs)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        if (graceMs > 0) {
            process->terminate();
            if (!process->waitForFinished(graceMs))
                process->kill();
        } else {
            process->kill();
        }
        process->waitForFinished(2000);
    }
    process.reset();
}

// Returns the process configured but not started; the caller starts it and owns it.
std::unique_ptr<QProcess> DesktopSession::spawn(const QString &program, const QStringList &args,
                                                const QProcessEnvironment &env)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(args);
    process->setProcessEnvironment(env);
    process->setChildProcessModifier(DieWithParent);
    return process;
}

// Built from nothing rather than inherited: PATH (with a default when unset), the temporary HOME,
// LANG, DISPLAY (empty before startDesktop) and the bus address once startSessionBus has one. PATH
// is read at each call, so a change to this process's PATH reaches every later tool and program.
QProcessEnvironment DesktopSession::toolEnvironment() const
{
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    env.insert("HOME", home_.path());
    env.insert("LANG", "C.UTF-8");
    env.insert("DISPLAY", display_);
    if (!sessionBusAddress_.isEmpty())
        env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBusAddress_);
    return env;
}

bool DesktopSession::startSessionBus()
{
    // The bus listens in the session's own directory and prints its address once it accepts
    // connections; services (the accessibility bus) start from the system's service files.
    sessionBus_ = spawn("dbus-daemon",
                        {"--session", "--nofork", "--nopidfile", "--print-address=1",
                         "--address=unix:dir=" + home_.path()},
                        toolEnvironment());
    // Kept in the session's home for a look after a failure.
    sessionBus_->setStandardErrorFile(home_.filePath("dbus.log"));
    sessionBus_->start();
    if (!sessionBus_->waitForStarted(toolTimeoutMs))
        return fail("dbus-daemon did not start: " + sessionBus_->errorString());
    // An empty line means the bus printed nothing within startTimeoutMs; trimming below drops the
    // line end from the address.
    const QByteArray address = FirstLineOf(*sessionBus_, startTimeoutMs);
    if (address.isEmpty())
        return fail("dbus-daemon did not announce its address");
    sessionBusAddress_ = QString::fromUtf8(address.trimmed());
    return true;
}

// Finds the process that owns org.a11y.Bus through the session bus and stops it with SIGSTOP. Its
// pid is remembered so that releaseAccessibilityBus or the destructor can resume it with SIGCONT.
// Needs startSessionBus to have succeeded first.
bool DesktopSession::holdAccessibilityBus()
{
    if (sessionBusAddress_.isEmpty())
        return fail("no session bus runs");
    // The launcher owns the bus name org.a11y.Bus; the session bus knows its process.
    const QString connectionName = QStringLiteral("e2e-session-bus") + display_;
    QDBusReply<uint> launcher;
    {
        const QDBusConnection bus =
            QDBusConnection::connectToBus(sessionBusAddress_, connectionName);
        // When the connection fails, a reply is built from its error, so the isValid check below
        // covers both failures.
        launcher = bus.isConnected() ? bus.interface()->servicePid(QStringLiteral("org.a11y.Bus"))
                                     : QDBusReply<uint>(bus.lastError());
    }
    QDBusConnection::disconnectFromBus(connectionName);
    if (!launcher.isValid())
        return fail("cannot find the accessibility bus's launcher: " + launcher.error().message());
    if (::kill(pid_t(launcher.value()), SIGSTOP) != 0)
        return fail(QStringLiteral("cannot stop the accessibility bus's launcher (process %1)")
                        .arg(launcher.value()));
    heldBusLauncher_ = launcher.value();
    return true;
}

void DesktopSession::releaseAccessibilityBus()
{
    // 0 means nothing is held. The pid is cleared afterwards, so a second call sends nothing.
    if (heldBusLauncher_ != 0)
        ::kill(pid_t(heldBusLauncher_), SIGCONT);
    heldBusLauncher_ = 0;
}

// Applies only to programs launched afterwards. launch inserts these last, so they override the
// session's own variables.
void DesktopSession::setProgramVariable(const QString &name, const QString &value)
{
    programVariables_.insert(name, value);
}

bool DesktopSession::startDesktop()
{
    // home_ holds the logs, the runtime directory and the bus socket, so nothing can start without
    // it.
    if (!home_.isValid())
        return fail("cannot create a temporary home directory");

    // -displayfd 1: Xvfb picks a free display number itself and writes it to its stdout once
    // it accepts connections, which makes concurrent sessions safe without guessing numbers.
    xvfb_ = spawn("Xvfb",
                  {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten",
                   "tcp", "-noreset"},
                  toolEnvironment());
    xvfb_->setStandardErrorFile(home_.filePath("xvfb.log"));
    xvfb_->start();
    if (!xvfb_->waitForStarted(toolTimeoutMs))
        return fail("Xvfb did not start: " + xvfb_->errorString());
    bool isNumber = false;
    // A line that is missing or not a number (toInt fails on an empty line after a timeout) sends
    // the caller to Xvfb's log for the reason.
    const int displayNumber = FirstLineOf(*xvfb_, startTimeoutMs).toInt(&isNumber);
    if (!isNumber) {
        QFile log(home_.filePath("xvfb.log"));
        log.open(QIODevice::ReadOnly);
        return fail("Xvfb did not announce a display: " + QString::fromLocal8Bit(log.readAll()));
    }
    // For example, a first line of "7" gives ":7".
    display_ = QStringLiteral(":%1").arg(displayNumber);

    wm_ = spawn("openbox", {"--sm-disable", "--config-file", STAMPWELL_E2E_OPENBOX_CONFIG},
                toolEnvironment());
    // stdout and stderr share one log; stderr is opened in append mode so it does not truncate
    // what stdout wrote.
    wm_->setStandardOutputFile(home_.filePath("openbox.log"));
    wm_->setStandardErrorFile(home_.filePath("openbox.log"), QIODevice::Append);
    wm_->start();
    if (!wm_->waitForStarted(toolTimeoutMs))
        return fail("openbox did not start: " + wm_->errorString());
    if (!waitForWindowManager(startTimeoutMs))
        return fail("openbox did not take over the screen of " + display_);
    return true;
}

// Returns true only once the window manager is running and has set its check property. If openbox
// exits, the lambda returns true so the wait ends early, and the final state check turns that into
// false. An openbox that crashes after 200 ms therefore fails after 200 ms, not after the full
// timeout.
bool DesktopSession::waitForWindowManager(int timeoutMs)
{
    // An EWMH window manager sets _NET_SUPPORTING_WM_CHECK on the root window once it manages
    // the screen; until then new windows would not get a frame or the focus.
    return WaitUntil(
               [&] {
                   if (wm_->state() == QProcess::NotRunning)
                       return true;
                   const ToolResult r = runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
                   return r.ok() && r.out.contains("window id");
               },
               timeoutMs) &&
           wm_->state() == QProcess::Running;
}

// Requires startDesktop. Any program launched earlier is killed first. Returns true only when a
// visible window with exactly windowTitle exists, is framed and holds the focus; window_ is that
// window's id.
bool DesktopSession::launch(const QString &program, const QString &windowTitle,
                            const QStringList &args)
{
    if (display_.isEmpty())
        return fail("launch() before startDesktop()");
    stopProgram();

    const QString runtimeDir = home_.filePath("runtime");
    QDir().mkpath(runtimeDir);
    // The runtime directory is made owner-only, as the XDG base directory rules require.
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Only what a desktop session would give the program: no QT_QPA_PLATFORM or other Qt
    // settings leaking in from the developer's shell. Sanitizer settings pass through so that a
    // sanitized build reports the same way here as in its unit tests.
    QProcessEnvironment env = toolEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir);
    const QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (outside.contains(name))
            env.insert(name, outside.value(name));
    }
    // Inserted last, so a variable set through setProgramVariable wins over the ones above.
    env.insert(programVariables_);

    program_ = spawn(program, args, env);
    // Written to files, so programStderr can still read them after the program has ended.
    program_->setStandardOutputFile(home_.filePath("program.out"));
    program_->setStandardErrorFile(home_.filePath("program.err"));
    program_->start();
    if (!program_->waitForStarted(toolTimeoutMs))
        return fail("cannot start " + program + ": " + program_->errorString());
    const std::optional<quint64> window = waitForProgramWindow(windowTitle, windowTimeoutMs);
    if (!window)
        return false;
    window_ = *window;
    return waitUntilFramedAndActive(windowTimeoutMs);
}

DesktopSession::WindowsSeen DesktopSession::visibleWindowsOf(qint64 pid)
{
    // Asked afresh each time: one walk of the window tree that meets a window going away (the
    // previous program's, closing) can come back short, and the next walk sees the tree as it
    // is then. xdotool finds the windows by _NET_WM_PID, which Qt sets on every top-level.
    WindowsSeen seen;
    const ToolResult search =
        runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    // Like grep, xdotool ends with 1 and says nothing when it found no window.
    const bool none = search.finished && search.exitCode == 1 && search.out.trimmed().isEmpty() &&
                      search.err.trimmed().isEmpty();
    // Exit code 1 with no output is treated as "no window"; any other failure marks the look
    // incomplete.
    if (!search.ok() && !none) {
        seen.complete = false;
        seen.toolSaid = QStringLiteral("xdotool search --pid %1 (exit code %2): %3")
                            .arg(pid)
                            .arg(search.exitCode)
                            .arg(QString::fromLocal8Bit(search.err.trimmed()));
        return seen;
    }
    // Empty output still gives one empty line, whose id parses as 0 and is skipped.
    for (const QByteArray &line : search.out.trimmed().split('\n')) {
        const quint64 id = line.trimmed().toULongLong();
        if (id == 0)
            continue;
        const ToolResult name = runTool("xdotool", {"getwindowname", QString::number(id)});
        if (!name.ok()) {
            // Gone between the two calls, or the call failed: either way this look is not
            // the whole picture.
            seen.complete = false;
            seen.toolSaid = QStringLiteral("xdotool getwindowname %1 (exit code %2): %3")
                                .arg(id)
                                .arg(name.exitCode)
                                .arg(QString::fromLocal8Bit(name.err.trimmed()));
            continue;
        }
        QString title = QString::fromUtf8(name.out);
        if (title.endsWith('\n'))
            title.chop(1);
        seen.windows.append({id, title});
    }
    return seen;
}

// Builds the text of a failure report: the windows of pid at the last look, whether that look was
// incomplete, and every visible window titled exactly title together with its owner's pid.
QString DesktopSession::describeWindows(qint64 pid, const QString &title,
                                        const WindowsSeen &lastLook)
{
    QStringList mine;
    for (const SeenWindow &window : lastLook.windows)
        mine << QStringLiteral("0x%1 '%2'").arg(window.id, 0, 16).arg(window.title);
    QString text = QStringLiteral("visible windows of process %1 at the last look: %2")
                       .arg(pid)
                       .arg(mine.isEmpty() ? QStringLiteral("none") : mine.join(", "));
    if (!lastLook.complete)
        text += "; that look was incomplete: " + lastLook.toolSaid;
    // Whoever else shows a window of that title: a window of another process would say that
    // the wrong program answered.
    const ToolResult named = runTool("xdotool", {"search", "--onlyvisible", "--name",
                                                 "^" + QRegularExpression::escape(title) + "$"});
    QStringList others;
    for (const QByteArray &line : named.out.trimmed().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // A window that vanished in the meantime is reported with its owner as "unknown".
        const ToolResult owner = runTool("xdotool", {"getwindowpid", QString(line.trimmed())});
        others << QStringLiteral("0x%1 of process %2")
                      .arg(line.trimmed().toULongLong(), 0, 16)
                      .arg(owner.ok() ? QString::fromLatin1(owner.out.trimmed())
                                      : QStringLiteral("unknown"));
    }
    text += QStringLiteral("; visible windows titled '%1' of any process: %2")
                .arg(title, others.isEmpty() ? QStringLiteral("none") : others.join(", "));
    if (!named.err.trimmed().isEmpty())
        text += " (xdotool: " + QString::fromLocal8Bit(named.err.trimmed()) + ")";
    return text;
}

// Polls until pid shows a visible window titled exactly title and returns its id, or returns 0.
// When givenUp reports true, it returns 0 without calling fail and leaves the reason to the
// caller. seen keeps the last look for the report, and toolSaid keeps each distinct complaint
// once.
quint64 DesktopSession::waitForWindow(qint64 pid, const QString &title, int timeoutMs,
                                      const std::function<bool()> &givenUp)
{
    WindowsSeen seen;
    quint64 found = 0;
    QStringList toolSaid; // every different complaint, for the report
    const bool appeared = WaitUntil(
        [&] {
            if (givenUp && givenUp())
                return true;
            seen = visibleWindowsOf(pid);
            if (!seen.complete && !toolSaid.contains(seen.toolSaid))
                toolSaid << seen.toolSaid;
            for (const SeenWindow &window : std::as_const(seen.windows)) {
                if (window.title == title) {
                    found = window.id;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (appeared && found != 0) {
        // Worth knowing even when the window came: a look that failed part-way is what a
        // single look would have taken for the answer.
        if (!toolSaid.isEmpty())
            qInfo("waiting for the window '%s', looks failed part-way: %s", qPrintable(title),
                  qPrintable(toolSaid.join(" | ")));
        return found;
    }
    if (givenUp && givenUp())
        return 0;
    QString why = QStringLiteral("no visible window titled '%1' of process %2 within %3 ms; %4")
                      .arg(title)
                      .arg(pid)
                      .arg(timeoutMs)
                      .arg(describeWindows(pid, title, seen));
    if (!toolSaid.isEmpty())
        why += "; xdotool said meanwhile: " + toolSaid.join(" | ");
    fail(why);
    return 0;
}

// The give-up check is the program's end, so a program that crashes does not cost the whole
// timeout.
std::optional<quint64> DesktopSession::waitForProgramWindow(const QString &title, int timeoutMs)
{
    if (!isProgramRunning()) {
        fail("the program is not running");
        return std::nullopt;
    }
    const quint64 id =
        waitForWindow(program_->processId(), title, timeoutMs, [&] { return !isProgramRunning(); });
    if (id != 0)
        return id;
    // Only a program that has ended needs a reason here; on a timeout, waitForWindow has already
    // set one.
    if (!isProgramRunning())
        fail(QStringLiteral("the program ended (exit code %1) before showing a window titled "
                            "'%2'; stderr: %3")
                 .arg(program_->exitCode())
                 .arg(title, QString::fromLocal8Bit(programStderr())));
    return std::nullopt;
}

// A program that is no longer running counts as its window being gone.
bool DesktopSession::waitForProgramWindowGone(const QString &title, int timeoutMs)
{
    if (!isProgramRunning())
        return true;
    const qint64 pid = program_->processId();
    WindowsSeen seen;
    const bool gone = WaitUntil(
        [&] {
            if (!isProgramRunning())
                return true;
            seen = visibleWindowsOf(pid);
            // Only a complete look that shows no such window says it has gone.
            return seen.complete &&
                   std::none_of(seen.windows.cbegin(), seen.windows.cend(),
                                [&](const SeenWindow &window) { return window.title == title; });
        },
        timeoutMs);
    return gone || fail(QStringLiteral("the window titled '%1' is still there after %2 ms; %3")
                            .arg(title)
                            .arg(timeoutMs)
                            .arg(describeWindows(pid, title, seen)));
}

// Success needs both things in the same poll: xprop shows frame extents (a '=' in its output) and
// the active window is window_. extents and active keep the last values for the report.
bool DesktopSession::waitUntilFramedAndActive(int timeoutMs)
{
    // Mapped is not enough: keys go to the focused window, and clicks need the final position
    // that the window manager gives the frame. Wait for both.
    QByteArray extents;
    quint64 active = 0;
    const bool ready = WaitUntil(
        [&] {
            const ToolResult r = runTool("xprop", {"-id", hexWindow(), "_NET_FRAME_EXTENTS"});
            extents = r.out.trimmed() + r.err.trimmed();
            active = activeWindow();
            return r.ok() && r.out.contains('=') && active == window_;
        },
        timeoutMs);
    return ready ||
           fail(QStringLiteral("the window 0x%1 was mapped but not framed and focused by the "
                               "window manager within %2 ms (frame: %3; active window: 0x%4)")
                    .arg(window_, 0, 16)
                    .arg(timeoutMs)
                    .arg(QString::fromLocal8Bit(extents))
                    .arg(active, 0, 16));
}

// Killed without a grace period. program_ is kept, so exitCode, exitStatus and programStderr still
// describe the run; only window_ is cleared.
void DesktopSession::stopProgram()
{
    if (program_ && program_->state() != QProcess::NotRunning) {
        program_->kill();
        program_->waitForFinished(3000);
    }
    window_ = 0;
}

// Lets a test end the X server under a running program.
bool DesktopSession::endXServer()
{
    if (!xvfb_ || xvfb_->state() == QProcess::NotRunning)
        return fail("no X server runs");
    xvfb_->terminate();
    if (!xvfb_->waitForFinished(startTimeoutMs))
        return fail("the X server did not end on SIGTERM");
    return true;
}

QString DesktopSession::hexWindow() const
{
    return hexWindow(window_);
}

// The form that xprop, xwininfo and wmctrl take, for example 0x1a00003.
QString DesktopSession::hexWindow(quint64 window) const
{
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

// Runs a tool to its end and blocks. A tool that does not start leaves result.err set to the start
// error and the other fields at their defaults. A tool that runs past timeoutMs is killed, and its
// err reads "timed out: " plus the tool's name.
DesktopSession::ToolResult DesktopSession::runTool(const QString &tool, const QStringList &args,
                                                   int timeoutMs, const QByteArray &input)
{
    ToolResult result;
    QProcess process;
    process.setProcessEnvironment(toolEnvironment());
    process.start(tool, args);
    if (!process.waitForStarted(timeoutMs)) {
        result.err = process.errorString().toLocal8Bit();
        return result;
    }
    if (!input.isEmpty())
        process.write(input);
    // Always closed, so a tool that reads its standard input sees its end instead of waiting until
    // the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        result.err = "timed out: " + tool.toLocal8Bit();
        return result;
    }
    // A tool killed by a signal is not finished, whatever its exit code.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Started without waiting, and the caller owns the process. ownCommands goes before the system
// PATH, so commands there shadow system ones of the same name.
std::unique_ptr<QProcess> DesktopSession::startTool(const QString &tool, const QStringList &args,
                                                    const QString &ownCommands)
{
    QProcessEnvironment env = toolEnvironment();
    if (!ownCommands.isEmpty())
        env.insert("PATH", ownCommands + ':' + env.value("PATH"));
    auto process = spawn(tool, args, env);
    process->start();
    return process;
}

// Keeps at least inputPauseMs between inputs. If the previous input ended 60 ms ago, it waits 90
// ms; the first input finds the timer invalid and does not wait. The timer restarts after the tool
// finishes, so the pause counts from the end of the last input. qWait keeps processing events
// while it waits.
bool DesktopSession::sendInput(const QStringList &xdotoolArgs, int timeoutMs)
{
    if (sinceInput_.isValid()) {
        const qint64 left = inputPauseMs - sinceInput_.elapsed();
        if (left > 0)
            QTest::qWait(int(left));
    }
    const ToolResult r = runTool("xdotool", xdotoolArgs, timeoutMs);
    sinceInput_.start();
    return r.ok() ||
           fail("xdotool " + xdotoolArgs.join(' ') + " failed: " + QString::fromLocal8Bit(r.err));
}

bool DesktopSession::key(const QStringList &keys)
{
    // Keys are 40 ms apart, and the timeout grows by 100 ms for each key: two keys get 5200 ms.
    return sendInput(QStringList{"key", "--clearmodifiers", "--delay", "40"} + keys,
                     toolTimeoutMs + int(keys.size()) * 100);
}

bool DesktopSession::keyRepeated(const QString &keyName, int times)
{
    // The timeout allows twice the pause for each press: 10 presses get 5000 + 10 × 150 × 2 = 8000
    // ms.
    return sendInput({"key", "--clearmodifiers", "--repeat", QString::number(times),
                      "--repeat-delay", QString::number(inputPauseMs), keyName},
                     toolTimeoutMs + times * inputPauseMs * 2);
}

// Each newline becomes a Return key and empty lines are skipped, so "a\n\nb" types a, Return,
// Return, b. Each line gets 50 ms of timeout per character on top of toolTimeoutMs.
bool DesktopSession::type(const QString &text)
{
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 && !key("Return"))
            return false;
        if (!lines[i].isEmpty() &&
            !sendInput({"type", "--clearmodifiers", "--delay", "20", "--", lines[i]},
                       toolTimeoutMs + int(lines[i].size()) * 50))
            return false;
    }
    return true;
}

// clientPos counts from the top left of the client area, inside the frame. A window of 0 means the
// program's window. When the geometry is unknown, the reason from clientGeometry is included in
// the failure.
bool DesktopSession::click(QPoint clientPos, int button, quint64 window)
{
    const QRect client = clientGeometry(window);
    if (!client.isValid())
        return fail("cannot click: the window's position is not known (" + error_ + ")");
    const QPoint at = client.topLeft() + clientPos;
    return sendInput({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                      QString::number(button)},
                     toolTimeoutMs);
}

bool DesktopSession::doubleClick(QPoint clientPos)
{
    // Unlike click, an unknown geometry is not checked here; the two clicks of button 1 are 60 ms
    // apart.
    const QPoint at = clientGeometry().topLeft() + clientPos;
    return sendInput({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                      "--repeat", "2", "--delay", "60", "1"},
                     toolTimeoutMs);
}

std::optional<QString> DesktopSession::clipboard()
{
    // Asks for the UTF8_STRING target; a failing xclip, for example with no clipboard owner, gives
    // nullopt.
    const ToolResult r = runTool("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    if (!r.ok())
        return std::nullopt;
    return QString::fromUtf8(r.out);
}

// Each xclip owner is kept in clipboardOwners_ until the destructor. Returns true only once a read
// of the clipboard gives back the sentinel.
bool DesktopSession::offerClipboardSentinel(const QString &sentinel)
{
    // xclip keeps owning the clipboard until someone else copies; it is stopped with the
    // session if nobody ever does.
    auto owner = spawn("xclip", {"-quiet", "-selection", "clipboard", "-i"}, toolEnvironment());
    owner->start();
    if (!owner->waitForStarted(toolTimeoutMs))
        return false;
    owner->write(sentinel.toUtf8());
    owner->closeWriteChannel();
    clipboardOwners_.push_back(std::move(owner));
    return WaitUntil([&] { return clipboard() == sentinel; }, clipboardTimeoutMs);
}

std::optional<QString> DesktopSession::copyAllFrom(QPoint clientPos)
{
    // The program handles the copy keys whenever it gets to them; a fresh marker in the
    // clipboard beforehand tells its answer apart from whatever was copied earlier.
    const QString sentinel = QStringLiteral("<e2e clipboard marker %1>").arg(++clipboardRound_);
    if (!offerClipboardSentinel(sentinel)) {
        fail("cannot put a marker into the clipboard");
        return std::nullopt;
    }
    if (!click(clientPos) || !key({"ctrl+a", "ctrl+c"}))
        return std::nullopt;
    std::optional<QString> text;
    const bool copied = WaitUntil(
        [&] {
            text = clipboard();
            // A missing clipboard or the marker itself both mean the program has not copied yet.
            return text && *text != sentinel;
        },
        clipboardTimeoutMs);
    if (!copied) {
        fail("nothing was copied to the clipboard");
        return std::nullopt;
    }
    return text;
}

// A window of 0 means the program's window. A field missing from xwininfo's output reads as 0. On
// failure it returns an invalid rect and sets the reason.
QRect DesktopSession::clientGeometry(quint64 window)
{
    // xwininfo reports the client window itself: its absolute position is the top left of the
    // client area, inside openbox's frame.
    const ToolResult r = runTool("xwininfo", {"-id", hexWindow(window ? window : window_)});
    if (!r.ok()) {
        fail("xwininfo failed: " + QString::fromLocal8Bit(r.err.trimmed()));
        return {};
    }
    const QString info = QString::fromLocal8Bit(r.out);
    auto field = [&](const QString &name) {
        // The optional minus sign covers windows placed partly off the screen.
        const QRegularExpression re(QRegularExpression::escape(name) + R"(:\s*(-?\d+))");
        return re.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

QRect DesktopSession::frameGeometry(quint64 window)
{
    window = window ? window : window_;
    const ToolResult r = runTool("xprop", {"-id", hexWindow(window), "_NET_FRAME_EXTENTS"});
    // The property lists left, right, top and bottom. For a client at (10, 30) of size 200×100
    // with extents 1, 1, 22, 1, the frame is at (9, 8) with size 202×123.
    const QRegularExpression re(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))");
    const QRegularExpressionMatch m = re.match(QString::fromLocal8Bit(r.out));
    if (!r.ok() || !m.hasMatch())
        return {};
    const int left = m.captured(1).toInt();
    const int right = m.captured(2).toInt();
    const int top = m.captured(3).toInt();
    const int bottom = m.captured(4).toInt();
    return clientGeometry(window).adjusted(-left, -top, right, bottom);
}

QString DesktopSession::windowTitle()
{
    const ToolResult r = runTool("xdotool", {"getwindowname", QString::number(window_)});
    // The title without xdotool's trailing newline, or empty when the call fails.
    return r.ok() ? QString::fromUtf8(r.out).chopped(r.out.endsWith('\n') ? 1 : 0) : QString();
}

quint64 DesktopSession::activeWindow()
{
    const ToolResult r = runTool("xdotool", {"getactivewindow"});
    // 0 on failure, which never equals a real window id.
    return r.ok() ? r.out.trimmed().toULongLong() : 0;
}

bool DesktopSession::closeByWindowManager()
{
    // Asks the window manager to close the window, as its close button would; -i makes wmctrl take
    // a window id.
    const ToolResult r = runTool("wmctrl", {"-i", "-c", hexWindow()});
    return r.ok() || fail("wmctrl -c failed: " + QString::fromLocal8Bit(r.err));
}

bool DesktopSession::maximize()
{
    const QSize before = clientGeometry().size();
    const ToolResult r =
        runTool("wmctrl", {"-i", "-r", hexWindow(), "-b", "add,maximized_vert,maximized_horz"});
    if (!r.ok())
        return fail("wmctrl maximize failed: " + QString::fromLocal8Bit(r.err));
    // Success means only that the client size changed from what it was before the request.
    return WaitUntil([&] { return clientGeometry().size() != before; }, toolTimeoutMs) ||
           fail("the window did not change size when maximised");
}

bool DesktopSession::resizeClient(QSize size)
{
    const ToolResult r =
        runTool("xdotool", {"windowsize", QString::number(window_), QString::number(size.width()),
                            QString::number(size.height())});
    if (!r.ok())
        return fail("xdotool windowsize failed: " + QString::fromLocal8Bit(r.err));
    // Waits for the exact client size; the report measures the window again to show what it has
    // become.
    return WaitUntil([&] { return clientGeometry().size() == size; }, toolTimeoutMs) ||
           fail(QStringLiteral("the window did not take the size %1x%2 (it is %3x%4)")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(clientGeometry().width())
                    .arg(clientGeometry().height()));
}

bool DesktopSession::isProgramRunning() const
{
    return program_ && program_->state() != QProcess::NotRunning;
}

bool DesktopSession::waitForProgramExit(int timeoutMs)
{
    return WaitUntil([&] { return !isProgramRunning(); }, timeoutMs);
}

int DesktopSession::exitCode() const
{
    // -1 when no program has been launched.
    return program_ ? program_->exitCode() : -1;
}

QProcess::ExitStatus DesktopSession::exitStatus() const
{
    return program_ ? program_->exitStatus() : QProcess::CrashExit;
}

// Read from the file launch wrote, so it works after the program has ended.
QByteArray DesktopSession::programStderr() const
{
    QFile err(home_.filePath("program.err"));
    return err.open(QIODevice::ReadOnly) ? err.readAll() : QByteArray();
}

// Grabs the root window with ImageMagick's import, cropped to area when area is valid. For
// example, "200x100+10+20" with +repage drops the crop's offset from the image. Returns the PNG's
// path, or empty when there is no display, the directory cannot be made or import fails.
QString DesktopSession::screenshot(const QString &baseName, const QRect &area)
{
    if (display_.isEmpty() || !QDir().mkpath(artifactDir_))
        return {};
    const QString path = QDir(artifactDir_).filePath(baseName + ".png");
    QStringList args{"-window", "root"};
    if (area.isValid()) {
        args << "-crop"
             << QStringLiteral("%1x%2+%3+%4")
                    .arg(area.width())
                    .arg(area.height())
                    .arg(area.x())
                    .arg(area.y())
             << "+repage";
    }
    const ToolResult r = runTool("import", args << path, 10000);
    return r.ok() ? path : QString();
}

std::optional<QRgb> DesktopSession::pixelAt(QPoint clientPos)
{
    const QPoint at = clientGeometry().topLeft() + clientPos;
    // A 1×1 crop written as text, where the colour appears as #RRGGBB.
    const ToolResult r =
        runTool("import",
                {"-window", "root", "-crop", QStringLiteral("1x1+%1+%2").arg(at.x()).arg(at.y()),
                 "-depth", "8", "txt:-"},
                10000);
    const QRegularExpressionMatch m =
        QRegularExpression("#([0-9A-Fa-f]{6})").match(QString::fromLatin1(r.out));
    if (!r.ok() || !m.hasMatch())
        return std::nullopt;
    // Alpha is forced to opaque: #336699 becomes 0xff336699.
    return 0xff000000u | m.captured(1).toUInt(nullptr, 16);
}

QString ProgramUnderTest()
{
    // An STAMPWELL_E2E_PROGRAM set in the environment replaces the program chosen at build time.
    const QString chosen = qEnvironmentVariable("STAMPWELL_E2E_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(STAMPWELL_E2E_PROGRAM) : chosen;
}

QString ArtifactDir()
{
    return QStringLiteral(STAMPWELL_E2E_ARTIFACTS);
}

// Writes an xdg-open script into dir that appends the argument count and the first argument to
// dir/launched, so one launch of a file leaves a line such as "1|notes.txt". Prepending dir to
// this process's PATH reaches programs launched afterwards, because toolEnvironment reads PATH at
// each call.
bool InstallRecordingLauncher(const QString &dir)
{
    QFile launcher(QDir(dir).filePath(QStringLiteral("xdg-open")));
    if (!launcher.open(QIODevice::WriteOnly))
        return false;
    launcher.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '%1'\n")
                       .arg(QDir(dir).filePath(QStringLiteral("launched")))
                       .toUtf8());
    launcher.close();
    // The script must be executable to be found and run in place of the system's xdg-open.
    launcher.setPermissions(launcher.permissions() | QFile::ExeOwner);
    qputenv("PATH", dir.toUtf8() + ':' + qgetenv("PATH"));
    return true;
}

QString LaunchesRecordedIn(const QString &dir)
{
    QFile log(QDir(dir).filePath(QStringLiteral("launched")));
    // Empty when nothing has been launched, because the log then does not exist.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
