// The About window driven from outside: opened from the main window with the keyboard,
// closed again with Enter, Esc or OK, modal over the main window, and the contact line
// handing its mail link to the desktop's launcher.

#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace {

const QString aboutTitle = QStringLiteral("About");
constexpr QPoint contactLine{48 + 20, 104 + 6};
constexpr QPoint okButtonPoint{248 + 37, 168 + 12};

} // namespace

class AboutWindowE2E : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DesktopSession> desk_;
    QTemporaryDir bin_; // holds a stand-in URL launcher, first on the program's PATH

    // The visible About window, waited for up to a few seconds; nullopt when none shows.
    std::optional<quint64> aboutWindow(int timeoutMs = 5000)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            const DesktopSession::ToolResult found =
                desk_->runTool("xdotool", {"search", "--onlyvisible", "--name", "^About$"});
            if (found.ok() && !found.out.trimmed().isEmpty())
                return found.out.trimmed().split('\n').first().toULongLong();
            QTest::qWait(50);
        } while (waited.elapsed() < timeoutMs);
        return std::nullopt;
    }

    bool aboutGone()
    {
        return QTest::qWaitFor([&] { return !aboutWindow(0); }, 5000);
    }

    // A click at a point of the About window's client area.
    bool clickInAbout(quint64 window, QPoint at)
    {
        const QPoint origin = desk_->clientGeometry(window).topLeft();
        QTest::qWait(150);
        return desk_
            ->runTool("xdotool", {"mousemove", QString::number(origin.x() + at.x()),
                                  QString::number(origin.y() + at.y()), "click", "1"})
            .ok();
    }

    QString launched() { return LaunchesRecordedIn(bin_.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ProgramUnderTest()).isExecutable(), qPrintable(ProgramUnderTest()));
        // The program finds xdg-open on its PATH: this one only writes down what it was given.
        QVERIFY(InstallRecordingLauncher(bin_.path()));

        desk_ = std::make_unique<DesktopSession>(QStringLiteral(STAMPWELL_E2E_ARTIFACTS));
        QVERIFY2(desk_->startDesktop(), qPrintable(desk_->lastError()));
    }

    void init()
    {
        QVERIFY2(desk_->launch(ProgramUnderTest(), mainTitle), qPrintable(desk_->lastError()));
    }

    void cleanup() { desk_->stopProgram(); }

    void cleanupTestCase() { desk_.reset(); }

    void opensFromTheKeyboardAndClosesAgain_data()
    {
        QTest::addColumn<QString>("closing"); // a key, or "click" for the OK button
        QTest::newRow("Enter") << "Return";
        QTest::newRow("Esc") << "Escape";
        QTest::newRow("OK button") << "click";
    }

    void opensFromTheKeyboardAndClosesAgain()
    {
        QFETCH(QString, closing);
        for (int showing = 1; showing <= 2; ++showing) {
            QVERIFY(desk_->key(showing == 1 ? "alt+a" : "a")); // focus is back on New
            const std::optional<quint64> about = aboutWindow();
            QVERIFY2(about, "no About window appeared");
            if (showing == 1 && closing == QLatin1String("Return"))
                desk_->screenshot(QStringLiteral("about-window"));
            QVERIFY(closing == QLatin1String("click") ? clickInAbout(*about, okButtonPoint)
                                                      : desk_->key(closing));
            QVERIFY2(aboutGone(), "the About window stayed");
            QVERIFY(desk_->isProgramRunning());
        }
        // The main window has the keyboard again.
        QVERIFY(desk_->key("alt+c"));
        QVERIFY(desk_->waitForProgramExit(5000));
        QCOMPARE(desk_->exitCode(), 0);
    }

    void mainWindowTakesNoInputMeanwhile()
    {
        QVERIFY(desk_->key("alt+a"));
        const std::optional<quint64> about = aboutWindow();
        QVERIFY(about);
        // Out of the way, so that the click lands on the main window's New button.
        QVERIFY(desk_->runTool("xdotool", {"windowmove", QString::number(*about), "0", "0"}).ok());
        QTest::qWait(300);
        QVERIFY(desk_->click(newButtonPoint));
        QVERIFY(desk_->key("alt+n"));
        QVERIFY(desk_->key("Escape"));
        QVERIFY(aboutGone());
        QCOMPARE(desk_->copyAllFrom(memoPoint), std::nullopt); // the memo is still empty
    }

    // The window manager learns that the About window is a modal dialog of the main window,
    // which stays an ordinary window.
    void isAModalDialogOfTheMainWindow()
    {
        const QStringList properties{"_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR", "_NET_WM_STATE"};
        const DesktopSession::ToolResult main = desk_->runTool(
            "xprop", QStringList{"-id", QString::number(desk_->windowId())} + properties);
        QVERIFY(main.ok());
        QVERIFY2(main.out.contains("= _NET_WM_WINDOW_TYPE_NORMAL"), main.out.constData());
        QVERIFY2(main.out.contains("WM_TRANSIENT_FOR:  not found"), main.out.constData());

        QVERIFY(desk_->key("alt+a"));
        const std::optional<quint64> about = aboutWindow();
        QVERIFY(about);
        QString info;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (info = QString::fromLatin1(
                 desk_->runTool("xprop", QStringList{"-id", QString::number(*about)} + properties)
                     .out))
                .contains("_NET_WM_STATE_MODAL"),
            qPrintable(info), 3000);
        QVERIFY2(info.contains("= _NET_WM_WINDOW_TYPE_DIALOG"), qPrintable(info));
        const QRegularExpressionMatch owner =
            QRegularExpression(R"(WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+))")
                .match(info);
        QVERIFY2(owner.hasMatch(), qPrintable(info));
        QCOMPARE(owner.captured(1).toULongLong(nullptr, 16), desk_->windowId());
    }

    void contactLineHandsTheMailLinkToTheLauncher()
    {
        QVERIFY(desk_->key("alt+a"));
        const std::optional<quint64> about = aboutWindow();
        QVERIFY(about);
        QVERIFY(clickInAbout(*about, contactLine));
        QVERIFY(clickInAbout(*about, contactLine));
        const QString once = QStringLiteral("1|") + mailLink + QLatin1Char('\n');
        QTRY_COMPARE_WITH_TIMEOUT(launched(), once + once, 5000);
        QVERIFY(aboutWindow(0)); // still open
    }
};

QTEST_GUILESS_MAIN(AboutWindowE2E)
#include "tst_e2e_about.moc"
