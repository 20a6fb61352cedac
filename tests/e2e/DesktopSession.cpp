#include "DesktopSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace {

// Openbox with the settings a test needs. Placement is deliberately "top left of the free
// area" rather than openbox's usual centring, so that a window that opens centred on the screen
// does so because the program put it there. Alt+F4 is the usual close binding; clicking into a
// window focuses it.
constexpr const char *openboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
  </focus>
  <placement>
    <policy>Smart</policy>
    <center>no</center>
    <monitor>Primary</monitor>
  </placement>
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLIMC</titleLayout>
    <animateIconify>no</animateIconify>
  </theme>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press">
        <action name="Focus"/><action name="Raise"/>
      </mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press">
        <action name="Focus"/><action name="Raise"/>
      </mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

constexpr int toolTimeoutMs = 5000;
constexpr int startTimeoutMs = 10000;
constexpr int clipboardTimeoutMs = 3000;
// Time between two calls that press keys or click. People do not press a button twice within a
// tenth of a second, and Qt merges a button's keyboard shortcut pressed again while the button
// still shows itself pressed (about 100 ms) into one press.
constexpr int inputPauseMs = 150;

// The desktop's processes die with the test, even when the test itself is killed (ctest
// timeout, crash): no Xvfb or openbox is left behind holding a display.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

template <typename Condition> bool WaitUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(25);
    }
    return true;
}

// The first line a starting server writes to its standard output, which it does once it
// accepts connections; empty when none comes within the start timeout.
QByteArray FirstLineOf(QProcess &server)
{
    QByteArray out;
    const bool announced = WaitUntil(
        [&] {
            out += server.readAllStandardOutput();
            return out.contains('\n') || server.state() == QProcess::NotRunning;
        },
        startTimeoutMs);
    return announced && out.contains('\n') ? out.left(out.indexOf('\n')).trimmed() : QByteArray();
}

} // namespace

DesktopSession::DesktopSession(const QString &artifactDir) : artifactDir_(artifactDir) {}

DesktopSession::~DesktopSession()
{
    stopProgram();
    for (auto &owner : clipboardOwners_)
        stopProcess(owner, 0);
    stopProcess(wm_, 2000);
    stopProcess(sessionBus_, 2000);
    stopProcess(xvfb_, 3000);
}

bool DesktopSession::fail(const QString &why)
{
    error_ = why;
    return false;
}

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
    sessionBus_->setStandardErrorFile(home_.filePath("dbus.log"));
    sessionBus_->start();
    if (!sessionBus_->waitForStarted(toolTimeoutMs))
        return fail("dbus-daemon did not start: " + sessionBus_->errorString());
    const QByteArray address = FirstLineOf(*sessionBus_);
    if (address.isEmpty())
        return fail("dbus-daemon did not announce its address");
    sessionBusAddress_ = QString::fromUtf8(address.trimmed());
    return true;
}

void DesktopSession::setProgramVariable(const QString &name, const QString &value)
{
    programVariables_.insert(name, value);
}

bool DesktopSession::startDesktop()
{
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
    const int displayNumber = FirstLineOf(*xvfb_).toInt(&isNumber);
    if (!isNumber) {
        QFile log(home_.filePath("xvfb.log"));
        log.open(QIODevice::ReadOnly);
        return fail("Xvfb did not announce a display: " + QString::fromLocal8Bit(log.readAll()));
    }
    display_ = QStringLiteral(":%1").arg(displayNumber);

    QFile config(home_.filePath("openbox-rc.xml"));
    if (!config.open(QIODevice::WriteOnly) || config.write(openboxConfig) < 0)
        return fail("cannot write the openbox configuration");
    config.close();
    wm_ = spawn("openbox", {"--sm-disable", "--config-file", config.fileName()}, toolEnvironment());
    wm_->setStandardOutputFile(home_.filePath("openbox.log"));
    wm_->setStandardErrorFile(home_.filePath("openbox.log"), QIODevice::Append);
    wm_->start();
    if (!wm_->waitForStarted(toolTimeoutMs))
        return fail("openbox did not start: " + wm_->errorString());
    if (!waitForWindowManager(startTimeoutMs))
        return fail("openbox did not take over the screen of " + display_);
    return true;
}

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

bool DesktopSession::launch(const QString &program, const QString &windowTitle,
                            const QStringList &args)
{
    if (display_.isEmpty())
        return fail("launch() before startDesktop()");
    stopProgram();

    const QString runtimeDir = home_.filePath("runtime");
    QDir().mkpath(runtimeDir);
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
    env.insert(programVariables_);

    program_ = spawn(program, args, env);
    program_->setStandardOutputFile(home_.filePath("program.out"));
    program_->setStandardErrorFile(home_.filePath("program.err"));
    program_->start();
    if (!program_->waitForStarted(toolTimeoutMs))
        return fail("cannot start " + program + ": " + program_->errorString());
    return waitForWindow(windowTitle, startTimeoutMs);
}

bool DesktopSession::waitForWindow(const QString &windowTitle, int timeoutMs)
{
    QProcess search;
    search.setProcessEnvironment(toolEnvironment());
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name",
                             QStringLiteral("^%1$").arg(windowTitle)});
    const bool found = WaitUntil(
        [&] {
            return search.state() == QProcess::NotRunning ||
                   program_->state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (search.state() != QProcess::NotRunning) {
        search.kill();
        search.waitForFinished(1000);
    }
    if (program_->state() == QProcess::NotRunning) {
        return fail(QStringLiteral("the program ended (exit code %1) before showing its window; "
                                   "stderr: %2")
                        .arg(program_->exitCode())
                        .arg(QString::fromLocal8Bit(programStderr())));
    }
    if (!found)
        return fail("no window titled '" + windowTitle + "' appeared");
    const QList<QByteArray> ids = search.readAllStandardOutput().trimmed().split('\n');
    window_ = ids.value(0).toULongLong();
    if (window_ == 0)
        return fail("xdotool reported no window id");

    // Mapped is not enough: keys go to the focused window, and clicks need the final position
    // that the window manager gives the frame. Wait for both.
    const bool ready = WaitUntil(
        [&] {
            const ToolResult extents = runTool("xprop", {"-id", hexWindow(), "_NET_FRAME_EXTENTS"});
            return extents.ok() && extents.out.contains('=') && activeWindow() == window_;
        },
        timeoutMs);
    if (!ready)
        return fail("the window was mapped but never framed and focused by the window manager");
    return true;
}

void DesktopSession::stopProgram()
{
    if (program_ && program_->state() != QProcess::NotRunning) {
        program_->kill();
        program_->waitForFinished(3000);
    }
    window_ = 0;
}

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
    return QStringLiteral("0x%1").arg(window_, 0, 16);
}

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
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        result.err = "timed out: " + tool.toLocal8Bit();
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

std::unique_ptr<QProcess> DesktopSession::startTool(const QString &tool, const QStringList &args)
{
    auto process = spawn(tool, args, toolEnvironment());
    process->start();
    return process;
}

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
    return sendInput(QStringList{"key", "--clearmodifiers", "--delay", "40"} + keys,
                     toolTimeoutMs + int(keys.size()) * 100);
}

bool DesktopSession::keyRepeated(const QString &keyName, int times)
{
    return sendInput({"key", "--clearmodifiers", "--repeat", QString::number(times),
                      "--repeat-delay", QString::number(inputPauseMs), keyName},
                     toolTimeoutMs + times * inputPauseMs * 2);
}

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

bool DesktopSession::click(QPoint clientPos, int button)
{
    const QPoint at = clientGeometry().topLeft() + clientPos;
    return sendInput({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                      QString::number(button)},
                     toolTimeoutMs);
}

bool DesktopSession::doubleClick(QPoint clientPos)
{
    const QPoint at = clientGeometry().topLeft() + clientPos;
    return sendInput({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                      "--repeat", "2", "--delay", "60", "1"},
                     toolTimeoutMs);
}

std::optional<QString> DesktopSession::clipboard()
{
    const ToolResult r = runTool("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    if (!r.ok())
        return std::nullopt;
    return QString::fromUtf8(r.out);
}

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
            return text && *text != sentinel;
        },
        clipboardTimeoutMs);
    if (!copied) {
        fail("nothing was copied to the clipboard");
        return std::nullopt;
    }
    return text;
}

QRect DesktopSession::clientGeometry(quint64 window)
{
    // xwininfo reports the client window itself: its absolute position is the top left of the
    // client area, inside openbox's frame.
    const ToolResult r =
        runTool("xwininfo", {"-id", window ? QString::number(window) : hexWindow()});
    if (!r.ok())
        return {};
    const QString info = QString::fromLocal8Bit(r.out);
    auto field = [&](const QString &name) {
        const QRegularExpression re(QRegularExpression::escape(name) + R"(:\s*(-?\d+))");
        return re.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

QRect DesktopSession::frameGeometry()
{
    const ToolResult r = runTool("xprop", {"-id", hexWindow(), "_NET_FRAME_EXTENTS"});
    const QRegularExpression re(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))");
    const QRegularExpressionMatch m = re.match(QString::fromLocal8Bit(r.out));
    if (!r.ok() || !m.hasMatch())
        return {};
    const int left = m.captured(1).toInt();
    const int right = m.captured(2).toInt();
    const int top = m.captured(3).toInt();
    const int bottom = m.captured(4).toInt();
    return clientGeometry().adjusted(-left, -top, right, bottom);
}

QString DesktopSession::windowTitle()
{
    const ToolResult r = runTool("xdotool", {"getwindowname", QString::number(window_)});
    return r.ok() ? QString::fromUtf8(r.out).chopped(r.out.endsWith('\n') ? 1 : 0) : QString();
}

quint64 DesktopSession::activeWindow()
{
    const ToolResult r = runTool("xdotool", {"getactivewindow"});
    return r.ok() ? r.out.trimmed().toULongLong() : 0;
}

bool DesktopSession::closeByWindowManager()
{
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
    return program_ ? program_->exitCode() : -1;
}

QProcess::ExitStatus DesktopSession::exitStatus() const
{
    return program_ ? program_->exitStatus() : QProcess::CrashExit;
}

QByteArray DesktopSession::programStderr() const
{
    QFile err(home_.filePath("program.err"));
    return err.open(QIODevice::ReadOnly) ? err.readAll() : QByteArray();
}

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
    const ToolResult r =
        runTool("import",
                {"-window", "root", "-crop", QStringLiteral("1x1+%1+%2").arg(at.x()).arg(at.y()),
                 "-depth", "8", "txt:-"},
                10000);
    const QRegularExpressionMatch m =
        QRegularExpression("#([0-9A-Fa-f]{6})").match(QString::fromLatin1(r.out));
    if (!r.ok() || !m.hasMatch())
        return std::nullopt;
    return 0xff000000u | m.captured(1).toUInt(nullptr, 16);
}

QString ProgramUnderTest()
{
    const QString chosen = qEnvironmentVariable("STAMPWELL_E2E_PROGRAM");
    return chosen.isEmpty() ? QStringLiteral(STAMPWELL_E2E_PROGRAM) : chosen;
}

bool InstallRecordingLauncher(const QString &dir)
{
    QFile launcher(QDir(dir).filePath(QStringLiteral("xdg-open")));
    if (!launcher.open(QIODevice::WriteOnly))
        return false;
    launcher.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '%1'\n")
                       .arg(QDir(dir).filePath(QStringLiteral("launched")))
                       .toUtf8());
    launcher.close();
    launcher.setPermissions(launcher.permissions() | QFile::ExeOwner);
    qputenv("PATH", dir.toUtf8() + ':' + qgetenv("PATH"));
    return true;
}

QString LaunchesRecordedIn(const QString &dir)
{
    QFile log(QDir(dir).filePath(QStringLiteral("launched")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
