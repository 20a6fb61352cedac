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

const QString kTitle = QStringLiteral("NuveltStampwell");
const QString kAboutTitle = QStringLiteral("About");
constexpr QPoint kNewButton{8 + 37, 8 + 12};
constexpr QPoint kMemo{88 + 128, 8 + 70};
constexpr QPoint kContactLine{48 + 20, 104 + 6};
constexpr QPoint kOkButton{248 + 37, 168 + 12};
const QString kMailLink = QStringLiteral("mailto: stampwell@example.org?subject=NuveltStampwell");

} // namespace

class AboutWindowE2E : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DesktopSession> m_desk;
    QTemporaryDir m_bin; // holds a stand-in URL launcher, first on the program's PATH

    // The visible About window, waited for up to a few seconds; nullopt when none shows.
    std::optional<quint64> aboutWindow(int timeoutMs = 5000)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            const DesktopSession::ToolResult found =
                m_desk->runTool("xdotool", {"search", "--onlyvisible", "--name", "^About$"});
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
        const QPoint origin = m_desk->clientGeometry(window).topLeft();
        QTest::qWait(150);
        return m_desk
            ->runTool("xdotool", {"mousemove", QString::number(origin.x() + at.x()),
                                  QString::number(origin.y() + at.y()), "click", "1"})
            .ok();
    }

    QString launched() { return LaunchesRecordedIn(m_bin.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ProgramUnderTest()).isExecutable(), qPrintable(ProgramUnderTest()));
        // The program finds xdg-open on its PATH: this one only writes down what it was given.
        QVERIFY(InstallRecordingLauncher(m_bin.path()));

        m_desk = std::make_unique<DesktopSession>(QStringLiteral(STAMPWELL_E2E_ARTIFACTS));
        QVERIFY2(m_desk->startDesktop(), qPrintable(m_desk->lastError()));
    }

    void init()
    {
        QVERIFY2(m_desk->launch(ProgramUnderTest(), kTitle), qPrintable(m_desk->lastError()));
    }

    void cleanup() { m_desk->stopProgram(); }

    void cleanupTestCase() { m_desk.reset(); }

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
            QVERIFY(m_desk->key(showing == 1 ? "alt+a" : "a")); // focus is back on New
            const std::optional<quint64> about = aboutWindow();
            QVERIFY2(about, "no About window appeared");
            if (showing == 1 && closing == QLatin1String("Return"))
                m_desk->screenshot(QStringLiteral("about-window"));
            QVERIFY(closing == QLatin1String("click") ? clickInAbout(*about, kOkButton)
                                                      : m_desk->key(closing));
            QVERIFY2(aboutGone(), "the About window stayed");
            QVERIFY(m_desk->isProgramRunning());
        }
        // The main window has the keyboard again.
        QVERIFY(m_desk->key("alt+c"));
        QVERIFY(m_desk->waitForProgramExit(5000));
        QCOMPARE(m_desk->exitCode(), 0);
    }

    void mainWindowTakesNoInputMeanwhile()
    {
        QVERIFY(m_desk->key("alt+a"));
        const std::optional<quint64> about = aboutWindow();
        QVERIFY(about);
        // Out of the way, so that the click lands on the main window's New button.
        QVERIFY(m_desk->runTool("xdotool", {"windowmove", QString::number(*about), "0", "0"}).ok());
        QTest::qWait(300);
        QVERIFY(m_desk->click(kNewButton));
        QVERIFY(m_desk->key("alt+n"));
        QVERIFY(m_desk->key("Escape"));
        QVERIFY(aboutGone());
        QCOMPARE(m_desk->copyAllFrom(kMemo), std::nullopt); // the memo is still empty
    }

    // The window manager learns that the About window is a modal dialog of the main window,
    // which stays an ordinary window.
    void isAModalDialogOfTheMainWindow()
    {
        const QStringList properties{"_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR", "_NET_WM_STATE"};
        const DesktopSession::ToolResult main = m_desk->runTool(
            "xprop", QStringList{"-id", QString::number(m_desk->windowId())} + properties);
        QVERIFY(main.ok());
        QVERIFY2(main.out.contains("= _NET_WM_WINDOW_TYPE_NORMAL"), main.out.constData());
        QVERIFY2(main.out.contains("WM_TRANSIENT_FOR:  not found"), main.out.constData());

        QVERIFY(m_desk->key("alt+a"));
        const std::optional<quint64> about = aboutWindow();
        QVERIFY(about);
        QString info;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (info = QString::fromLatin1(
                 m_desk->runTool("xprop", QStringList{"-id", QString::number(*about)} + properties)
                     .out))
                .contains("_NET_WM_STATE_MODAL"),
            qPrintable(info), 3000);
        QVERIFY2(info.contains("= _NET_WM_WINDOW_TYPE_DIALOG"), qPrintable(info));
        const QRegularExpressionMatch owner =
            QRegularExpression(R"(WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+))")
                .match(info);
        QVERIFY2(owner.hasMatch(), qPrintable(info));
        QCOMPARE(owner.captured(1).toULongLong(nullptr, 16), m_desk->windowId());
    }

    void contactLineHandsTheMailLinkToTheLauncher()
    {
        QVERIFY(m_desk->key("alt+a"));
        const std::optional<quint64> about = aboutWindow();
        QVERIFY(about);
        QVERIFY(clickInAbout(*about, kContactLine));
        QVERIFY(clickInAbout(*about, kContactLine));
        const QString once = QStringLiteral("1|") + kMailLink + QLatin1Char('\n');
        QTRY_COMPARE_WITH_TIMEOUT(launched(), once + once, 5000);
        QVERIFY(aboutWindow(0)); // still open
    }
};

QTEST_GUILESS_MAIN(AboutWindowE2E)
#include "tst_e2e_about.moc"
