// The About window driven from outside: opened from the main window with the keyboard,
// closed again with Enter, Esc or OK, modal over the main window, and the contact line
// handing its mail link to the desktop's launcher.

#include "DesktopSuite.h"

#include <QRegularExpression>
#include <QTest>
#include <optional>

namespace {

const QString aboutTitle = QStringLiteral("About");
constexpr QPoint contactLine{48 + 20, 104 + 6};
constexpr QPoint okButtonPoint{248 + 37, 168 + 12};

} // namespace

// The program finds xdg-open on its PATH: the suite's only writes down what it was given.
class AboutWindowE2E : public DesktopSuite {
    Q_OBJECT

public:
    AboutWindowE2E() : DesktopSuite({.urlLauncher = true}) {}

private:
    // The program's About window, waited for; nullopt when none shows (desk_->lastError()
    // says what showed instead).
    std::optional<quint64> aboutWindow() { return desk_->waitForProgramWindow(aboutTitle); }
    bool aboutGone() { return desk_->waitForProgramWindowGone(aboutTitle); }

    // A click at a point of the About window's client area.
    bool clickInAbout(quint64 window, QPoint at) { return desk_->click(at, 1, window); }

    QString launched() { return launchesRecorded(); }

private slots:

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
            QVERIFY2(about, qPrintable(desk_->lastError()));
            if (showing == 1 && closing == QLatin1String("Return"))
                desk_->screenshot(QStringLiteral("about-window"));
            QVERIFY(closing == QLatin1String("click") ? clickInAbout(*about, okButtonPoint)
                                                      : desk_->key(closing));
            QVERIFY2(aboutGone(), qPrintable(desk_->lastError()));
            QVERIFY(desk_->isProgramRunning());
        }
        // The main window has the keyboard again.
        QVERIFY(desk_->key("alt+c"));
        QVERIFY(desk_->waitForProgramExit(programExitTimeoutMs));
        QCOMPARE(desk_->exitCode(), 0);
    }

    void mainWindowTakesNoInputMeanwhile()
    {
        QVERIFY(desk_->key("alt+a"));
        const std::optional<quint64> about = aboutWindow();
        QVERIFY2(about, qPrintable(desk_->lastError()));
        // Out of the way, so that the click lands on the main window's New button.
        const QPoint newButton = desk_->clientGeometry().topLeft() + newButtonPoint;
        QVERIFY(desk_->runTool("xdotool", {"windowmove", QString::number(*about), "0", "0"}).ok());
        QTRY_VERIFY_WITH_TIMEOUT(desk_->frameGeometry(*about).isValid() &&
                                     !desk_->frameGeometry(*about).contains(newButton),
                                 5000);
        QVERIFY(desk_->click(newButtonPoint));
        QVERIFY(desk_->key("alt+n"));
        QVERIFY(desk_->key("Escape"));
        QVERIFY2(aboutGone(), qPrintable(desk_->lastError()));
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
        QVERIFY2(about, qPrintable(desk_->lastError()));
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
        QVERIFY2(about, qPrintable(desk_->lastError()));
        QVERIFY2(clickInAbout(*about, contactLine), qPrintable(desk_->lastError()));
        QVERIFY2(clickInAbout(*about, contactLine), qPrintable(desk_->lastError()));
        const QString once = QStringLiteral("1|") + mailLink + QLatin1Char('\n');
        QTRY_COMPARE_WITH_TIMEOUT(launched(), once + once, 5000);
        QVERIFY2(aboutWindow() == about, qPrintable(desk_->lastError())); // still open
    }
};

QTEST_GUILESS_MAIN(AboutWindowE2E)
#include "tst_e2e_about.moc"
