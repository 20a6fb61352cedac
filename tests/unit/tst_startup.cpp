// Start-up and shutdown of the application object: each test brings up an application
// of its own, runs its loop and takes it down again.
#include "StampwellAbout.h"
#include "StampwellMain.h"
#include "StampwellVersion.h"
#include "platform/Com.h"
#include "toolkit/Application.h"
#include "toolkit/qt/Application.h"
#include "toolkit/qt/ExtCtrls.h"
#include "toolkit/qt/Forms.h"
#include "toolkit/qt/Resources.h"
#include "toolkit/qt/StdCtrls.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <link.h>

using toolkit::TApplication;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QT_QPA_PLATFORM", "offscreen"); }

    // First, while nothing else in this process has drawn a picture.
    void windowsAndIconLoadNoImagePlugin();
    void runEndsWhenTheMainWindowCloses_data();
    void runEndsWhenTheMainWindowCloses();
    void shutdownTakesWindowsDownBeforeTheIdentifierServices();
    void firstWindowMadeIsTheMainWindow();
    void failedStartSaysWhatFailedInOneLine_data();
    void failedStartSaysWhatFailedInOneLine();
    void qtTakesItsOwnOptionsFromTheCommandLine_data();
    void qtTakesItsOwnOptionsFromTheCommandLine();
};

// The shared objects loaded into this process whose path contains part.
QStringList LoadedLibraries(const char *part)
{
    struct Search {
        const char *part;
        QStringList found;
    } search{part, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, search->part))
                search->found.append(QString::fromUtf8(info->dlpi_name));
            return 0;
        },
        &search);
    return search.found;
}

// Pictures read by file name make Qt load every image-format and icon-engine plugin to find
// out what they are, which slowed the program's start-up; its pictures need none.
void TestStartup::windowsAndIconLoadNoImagePlugin()
{
    TApplication application("tst_startup");
    QApplication::setWindowIcon(toolkit::LoadIcon("MAINICON"));
    application.CreateForm(frmStampwellMain);
    frmStampwellMain->Peer()->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmStampwellMain->Peer()));
    TfrmStampwellAbout about(&application);
    about.Peer()->show();
    QVERIFY(QTest::qWaitForWindowExposed(about.Peer()));
    QVERIFY(!about.Image1->Peer()->pixmap().isNull());
    QVERIFY(!frmStampwellMain->BtnNew->Peer()->icon().isNull());
    QCOMPARE(LoadedLibraries("/imageformats/"), QStringList());
    QCOMPARE(LoadedLibraries("/iconengines/"), QStringList());
}

void TestStartup::runEndsWhenTheMainWindowCloses_data()
{
    using Closing = std::function<void(TfrmStampwellMain *)>;
    QTest::addColumn<Closing>("closing");
    QTest::newRow("Close button") << Closing(
        [](TfrmStampwellMain *form) { form->BtnClose->Peer()->click(); });
    QTest::newRow("Alt+C in the memo") << Closing([](TfrmStampwellMain *form) {
        form->Memo1->Peer()->setFocus();
        QTest::keyClick(form->Memo1->Peer(), Qt::Key_C, Qt::AltModifier);
    });
    QTest::newRow("Esc on a button") << Closing(
        [](TfrmStampwellMain *form) { QTest::keyClick(form->BtnAbout->Peer(), Qt::Key_Escape); });
    QTest::newRow("close box") << Closing([](TfrmStampwellMain *form) { form->Peer()->close(); });
}

void TestStartup::runEndsWhenTheMainWindowCloses()
{
    QFETCH(std::function<void(TfrmStampwellMain *)>, closing);
    TApplication application("tst_startup");
    application.Initialize();
    application.SetTitle(toolkit::FromUtf8(stampwell::version::ProductTitle));
    application.CreateForm(frmStampwellMain);
    QCOMPARE(application.MainForm(), frmStampwellMain);
    QVERIFY(frmStampwellMain->Peer()->isHidden()); // shown by Run, not before

    bool shownWhileRunning = false;
    QTimer::singleShot(0, [&] {
        shownWhileRunning = QTest::qWaitForWindowActive(frmStampwellMain->Peer());
        frmStampwellMain->BtnAbout->Peer()->setFocus();
        closing(frmStampwellMain);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, application.Peer(), &QApplication::quit);
    watchdog.start(5000);
    application.Run();

    QVERIFY(watchdog.isActive()); // the loop ended because the window closed
    QVERIFY(shownWhileRunning);
    QVERIFY(application.Terminated());
    QVERIFY(frmStampwellMain->Peer()->isHidden());
}

void TestStartup::shutdownTakesWindowsDownBeforeTheIdentifierServices()
{
    QPointer<toolkit::TFormPeer> mainWindow;
    bool servicesUpWhenWindowWent = false;
    {
        TApplication application("tst_startup");
        application.Initialize();
        application.CreateForm(frmStampwellMain);
        mainWindow = frmStampwellMain->Peer();
        connect(mainWindow, &QObject::destroyed, [&] {
            // Starting again on this thread answers S_FALSE while the services are up.
            servicesUpWhenWindowWent = platform::CoInitialize(nullptr) == platform::S_FALSE;
            platform::CoUninitialize();
        });
        QTimer::singleShot(0, [] { frmStampwellMain->BtnClose->Peer()->click(); });
        application.Run();
        QVERIFY(mainWindow);
    }
    QVERIFY(!mainWindow);
    QVERIFY(servicesUpWhenWindowWent);
    // ...and are down after shutdown: the next start is the first again.
    QCOMPARE(platform::CoInitialize(nullptr), platform::S_OK);
    platform::CoUninitialize();
}

void TestStartup::firstWindowMadeIsTheMainWindow()
{
    QPointer<toolkit::TFormPeer> first;
    QPointer<toolkit::TFormPeer> second;
    {
        TApplication application("tst_startup");
        TfrmStampwellMain *form = nullptr;
        application.CreateForm(form);
        first = form->Peer();
        application.CreateForm(form);
        second = form->Peer();
        QCOMPARE(application.MainForm()->Peer(), first.data());
        QVERIFY(first != second);
    }
    QVERIFY(!first); // both belong to the application and go with it
    QVERIFY(!second);
}

void TestStartup::failedStartSaysWhatFailedInOneLine_data()
{
    QTest::addColumn<QString>("startedAs"); // empty: the build's program by its full path
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display"); // empty: DISPLAY not set
    QTest::addColumn<QString>("line");
    QTest::newRow("no display") << ""
                                << "xcb"
                                << ""
                                << "NuveltStampwell: cannot open a display (DISPLAY is not set); "
                                   "start it from a graphical session";
    QTest::newRow("display not there")
        << ""
        << "xcb"
        << ":9876"
        << "NuveltStampwell: cannot open a display (':9876'); start it from a graphical session";
    QTest::newRow("no such platform plugin")
        << ""
        << "bogus"
        << ":9876"
        << R"(NuveltStampwell: cannot start: Could not find the Qt platform plugin "bogus" in "")";
    QTest::newRow("started by another name")
        << "guidgen"
        << "xcb"
        << ":9876"
        << "guidgen: cannot open a display (':9876'); start it from a graphical session";
    // What the environment and argv[0] hold is quoted: the line stays one line and leaves the
    // terminal be.
    QTest::newRow("display with an escape sequence")
        << ""
        << "xcb"
        << ":98\x1b]0;x\x07"
        << "NuveltStampwell: cannot open a display ($':98\\033]0;x\\a'); start it from a "
           "graphical session";
    QTest::newRow("started by a name with an escape sequence")
        << "guid\x1b[2Jgen"
        << "xcb"
        << ":9876"
        << "$'guid\\033[2Jgen': cannot open a display (':9876'); start it from a graphical "
           "session";
}

// The real program, started the way a user would, with Qt's start-up failing. The line
// begins with the name the program was started by, without its folder.
void TestStartup::failedStartSaysWhatFailedInOneLine()
{
    QFETCH(QString, startedAs);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, line);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QTemporaryDir links;
    QString program = QStringLiteral(STAMPWELL_PROGRAM);
    if (!startedAs.isEmpty()) {
        QVERIFY(links.isValid());
        const QString link = links.filePath(startedAs);
        QVERIFY(QFile::link(program, link));
        program = link;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit); // no core dump
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), line + QLatin1Char('\n'));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void TestStartup::qtTakesItsOwnOptionsFromTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("style");    // under the program's hint timing
    QTest::addColumn<QStringList>("left"); // what Qt leaves of the command line
    // The environment asks for the minimal platform, whose usual style is Windows; the
    // offscreen platform's is Fusion. An option on the command line wins over both.
    QTest::newRow("no options") << QStringList{} << "minimal"
                                << "windows" << QStringList{};
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << "offscreen"
                               << "fusion" << QStringList{};
    QTest::newRow("-style") << QStringList{"-style", "Fusion"} << "minimal"
                            << "fusion" << QStringList{};
    QTest::newRow("-platform -style")
        << QStringList{"-platform", "offscreen", "-style", "Windows"} << "offscreen"
        << "windows" << QStringList{};
    QTest::newRow("-style=, between the program's own")
        << QStringList{"--count", "-style=fusion", "3"} << "minimal"
        << "fusion" << QStringList{"--count", "3"};
}

void TestStartup::qtTakesItsOwnOptionsFromTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, style);
    QFETCH(QStringList, left);
    const QByteArray outerPlatform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "minimal");

    QList<QByteArray> storage{"tst_startup"};
    for (const QString &argument : std::as_const(arguments))
        storage.append(argument.toLocal8Bit());
    QList<char *> argv;
    for (QByteArray &argument : storage)
        argv.append(argument.data());
    argv.append(nullptr);
    int argc = int(storage.size());
    {
        TApplication application(argc, argv.data());
        const auto *hintTiming = qobject_cast<const QProxyStyle *>(application.Peer()->style());
        QVERIFY(hintTiming);
        QCOMPARE(QGuiApplication::platformName(), platform);
        QCOMPARE(hintTiming->baseStyle()->name(), style);
    }
    qputenv("QT_QPA_PLATFORM", outerPlatform);
    QStringList remaining;
    for (int i = 1; i < argc; ++i)
        remaining.append(QString::fromLocal8Bit(argv[i]));
    QCOMPARE(remaining, left);
}

QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
