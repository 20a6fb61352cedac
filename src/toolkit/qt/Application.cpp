#include "toolkit/qt/Application.h"

#include "platform/Com.h"
#include "platform/ProgramName.h"
#include "text/Quoting.h"
#include "toolkit/Accessible.h"
#include "toolkit/Exceptions.h"
#include "toolkit/qt/Dialogs.h"
#include "toolkit/qt/Forms.h"
#include "toolkit/qt/Resources.h"

#include <QMessageBox>
#include <QProxyStyle>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <xcb/xcb.h>

namespace toolkit {

TApplication *Application = nullptr;

namespace {

// The command line of an application made from a name alone. Qt keeps a reference to argc
// and argv for the application's lifetime.
int nameOnlyArgc = 1;
char *nameOnlyArgv[2] = {nullptr, nullptr};

// What our messages name: the program, and the display asked for with -display (Qt takes
// that option out of the command line before it connects).
std::string reportedProgram = "NuveltStampwell";
const char *requestedDisplay = nullptr;

// One line of ours on standard error: "NuveltStampwell: what happened".
void Report(const QByteArray &message)
{
    std::fprintf(stderr, "%.*s: %s\n", int(reportedProgram.size()), reportedProgram.data(),
                 message.constData());
    std::fflush(stderr);
}

// The display the program shows on, as the user named it (-display or DISPLAY), quoted for a
// message; empty when none is named.
QByteArray DisplayName()
{
    const QByteArray display = requestedDisplay ? QByteArray(requestedDisplay) : qgetenv("DISPLAY");
    return display.isEmpty() ? display
                             : QByteArray::fromStdString(text::Quoted(display.toStdString()));
}

// The X server connection of the running application, and what to say should it break:
// when it has broken by the time the program ends, the X server went away under the window
// (Qt and Xlib both end the program with exit() then), and the program says so after their
// own lines. The line is made beforehand, so that saying it allocates nothing.
xcb_connection_t *watchedConnection = nullptr;
QByteArray displayWentAway;

void SayWhetherTheDisplayWentAway()
{
    if (watchedConnection && xcb_connection_has_error(watchedConnection))
        Report(displayWentAway);
}

void WatchTheDisplay(xcb_connection_t *connection)
{
    static const bool registered = std::atexit(SayWhetherTheDisplayWentAway) == 0;
    if (!registered)
        return;
    displayWentAway = "the display " + DisplayName() + " went away; closing";
    watchedConnection = connection;
}

// Qt's messages while it starts its platform plugin. When that fails Qt prints several
// and aborts with a core dump; the program says in one line what failed and leaves.
struct StartupMessage {
    QByteArray category;
    QString text;
};
QList<StartupMessage> startupMessages;

// The one line for a failed start: the display when Qt could not reach one, else the
// first thing Qt reported (its platform plugin, as a rule), else its final message.
QByteArray StartupFailure(const QString &fatalMessage)
{
    for (const StartupMessage &message : std::as_const(startupMessages))
        if (message.category == "qt.qpa.xcb" &&
            message.text.startsWith(QLatin1String("could not connect to display"))) {
            const QByteArray display = DisplayName();
            return "cannot open a display (" +
                   (display.isEmpty() ? QByteArray("DISPLAY is not set") : display) +
                   "); start it from a graphical session";
        }
    const QString cause =
        startupMessages.isEmpty() ? fatalMessage : startupMessages.constFirst().text;
    return "cannot start: " + cause.simplified().toUtf8();
}

void ReportStartupFailure(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        // shown once start-up has succeeded
        startupMessages.append({QByteArray(context.category ? context.category : ""), message});
        return;
    }
    Report(StartupFailure(message));
    _exit(1);
}

// Hints show once the mouse has rested for half a second; one that follows another shows
// at once (Qt's fall-asleep interval).
class HintTimingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

int &InstallDisplayCheck(int &argc, char **argv)
{
    if (argc > 0)
        reportedProgram = platform::ProgramName(argv[0], reportedProgram);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            requestedDisplay = argv[i + 1];
    qInstallMessageHandler(ReportStartupFailure);
    return argc;
}

int &NameOnlyCommandLine(const char *programName)
{
    nameOnlyArgv[0] = const_cast<char *>(programName);
    nameOnlyArgc = 1;
    return nameOnlyArgc;
}

} // namespace

TApplicationPeer::TApplicationPeer(int &argc, char **argv)
    : QApplication(InstallDisplayCheck(argc, argv), argv)
{
    qInstallMessageHandler(nullptr);
    for (const StartupMessage &message : std::as_const(startupMessages))
        qWarning("%s", qPrintable(message.text));
    startupMessages.clear();
    setQuitOnLastWindowClosed(false);
    setStyle(new HintTimingStyle);
}

bool TApplicationPeer::notify(QObject *receiver, QEvent *event)
{
    // Handlers are delivered through Deliver(); this is the last guard, so that nothing
    // ever unwinds through the event loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (Application)
            Application->HandleException();
        return false;
    }
}

TApplication::TApplication(const char *programName)
    : TApplication(NameOnlyCommandLine(programName), nameOnlyArgv)
{
}

TApplication::TApplication(int &argc, char **argv)
    : peer_(std::make_unique<TApplicationPeer>(argc, argv))
{
    Application = this;
    InstallAccessibleInterfaces();
    AnnounceTheFocusOnConnecting();
    if (auto *x11 = peer_->nativeInterface<QNativeInterface::QX11Application>())
        WatchTheDisplay(x11->connection());
}

TApplication::~TApplication()
{
    watchedConnection = nullptr; // Qt closes it: from here on, the program ends as it wishes
    // Windows go first, then the identifier services of this thread, then Qt itself.
    for (const QPointer<TFormPeer> &form : std::as_const(peer_->forms))
        if (form)
            delete form->Form();
    peer_->forms.clear();
    if (comInitialized_)
        platform::CoUninitialize();
    peer_.reset();
    Application = nullptr;
}

void TApplication::SetName(const String &name)
{
    QApplication::setApplicationName(ToQString(name));
}

void TApplication::SetVersion(const String &version)
{
    QApplication::setApplicationVersion(ToQString(version));
}

void TApplication::SetDesktopId(const String &id)
{
    QGuiApplication::setDesktopFileName(ToQString(id));
}

void TApplication::SetIcon(const char *name)
{
    QApplication::setWindowIcon(LoadIcon(name));
}

void TApplication::Own(TForm *form)
{
    peer_->forms.append(form->Peer());
}

TForm *TApplication::MainForm() const
{
    return peer_->mainForm ? peer_->mainForm->Form() : nullptr;
}

void TApplication::MakeMainForm(TForm *form)
{
    peer_->mainForm = form->Peer();
    form->Peer()->winId(); // the system window exists from now on, still hidden
}

int TApplication::Run()
{
    if (!peer_->mainForm)
        return 0;
    peer_->mainForm->show();
    return terminated_ ? 0 : peer_->exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    peer_->quit();
}

void TApplication::ShowException(const String &message)
{
    QMessageBox box(QMessageBox::Critical, ToQString(title_), ToQString(ErrorBoxText(message)),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    ExecModal(&box, [&box] { return box.exec(); });
}

} // namespace toolkit
