// The main window driven from outside, as a person at the keyboard and mouse would: the real
// executable on a private X server with a window manager, real key presses and clicks, and the
// memo read back through the clipboard.

#include "DesktopSuite.h"
#include "IdentifierPattern.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Where the controls sit in the client area (96 dpi).
constexpr QPoint closeButtonPoint{8 + 37, 72 + 12};

// Fails the test with the mismatch, worked out once, when memo does not fit layout.
#define VERIFY_MEMO_FITS(memo, layout)                                                             \
    do {                                                                                           \
        const QString problem = Mismatch(memo, layout);                                            \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                          \
    } while (false)

// Checks memo text against a layout such as "word\n{1}\n{2}": each {n} stands for one
// identifier, and all of them must differ. Returns a description of the mismatch, or an empty
// string when the text fits.
QString Mismatch(const QString &memo, const QString &layout)
{
    static const QRegularExpression placeholder(R"(\{\d+\})");
    QString pattern = "^";
    qsizetype from = 0;
    int ids = 0;
    for (auto it = placeholder.globalMatch(layout); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(layout.mid(from, m.capturedStart() - from));
        pattern += "(" + IdentifierPattern + ")";
        from = m.capturedEnd();
        ++ids;
    }
    pattern += QRegularExpression::escape(layout.mid(from)) + "$";

    const auto shown = [](QString text) {
        return "\"" + text.replace("\n", "\\n").replace("\t", "\\t") + "\"";
    };
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(memo);
    if (!m.hasMatch())
        return "memo holds " + shown(memo) + ", expected the layout " + shown(layout);
    QSet<QString> distinct;
    for (int i = 1; i <= ids; ++i)
        distinct.insert(m.captured(i));
    if (distinct.size() != ids)
        return "memo " + shown(memo) + " repeats an identifier";
    return {};
}

enum class Focus { New, About, Close, Memo };

} // namespace

Q_DECLARE_METATYPE(Focus)

// Each test starts the program itself, if it needs it on the desktop at all.
class MainWindowE2E : public DesktopSuite {
    Q_OBJECT

public:
    MainWindowE2E() : DesktopSuite({.launchEachTest = false}) {}

private:
    bool launch()
    {
        if (launchMainWindow())
            return true;
        qWarning("%s", qPrintable(desk_->lastError()));
        return false;
    }

    // Tab order is New, About, Close, memo; the window opens with New focused. The memo gets
    // the focus by a click, as a person would give it.
    bool moveFocusTo(Focus target)
    {
        switch (target) {
        case Focus::New:
            return true;
        case Focus::About:
            return desk_->key("Tab");
        case Focus::Close:
            return desk_->key({"Tab", "Tab"});
        case Focus::Memo:
            return desk_->click(memoPoint);
        }
        return false;
    }

    QString memoText()
    {
        const std::optional<QString> text = desk_->copyAllFrom(memoPoint);
        return text.value_or(QStringLiteral("<nothing copied from the memo>"));
    }

    QString exitDescription() const
    {
        return QStringLiteral("running: %1, exit status: %2, exit code: %3, stderr: %4")
            .arg(desk_->isProgramRunning())
            .arg(desk_->exitStatus() == QProcess::NormalExit ? "normal" : "crash")
            .arg(desk_->exitCode())
            .arg(QString::fromLocal8Bit(desk_->programStderr()));
    }

private slots:
    // --- New ------------------------------------------------------------------------------

    void clickOnNewAppendsOneIdentifier()
    {
        QVERIFY(launch());
        QVERIFY(desk_->click(newButtonPoint));
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, "{1}\n");
    }

    void everyRouteToNewAppendsOneIdentifier_data()
    {
        QTest::addColumn<Focus>("focus");
        QTest::addColumn<QStringList>("keys"); // empty: click the button

        QTest::newRow("mouse click") << Focus::New << QStringList{};
        QTest::newRow("Alt+N in the memo") << Focus::Memo << QStringList{"alt+n"};
        QTest::newRow("Alt+N on About") << Focus::About << QStringList{"alt+n"};
        QTest::newRow("Alt+N on Close") << Focus::Close << QStringList{"alt+n"};
        QTest::newRow("n on New") << Focus::New << QStringList{"n"};
        QTest::newRow("N on New") << Focus::New << QStringList{"N"};
        QTest::newRow("n on About") << Focus::About << QStringList{"n"};
        QTest::newRow("N on Close") << Focus::Close << QStringList{"N"};
        QTest::newRow("Return on New") << Focus::New << QStringList{"Return"};
        QTest::newRow("keypad Enter on New") << Focus::New << QStringList{"KP_Enter"};
    }

    void everyRouteToNewAppendsOneIdentifier()
    {
        QFETCH(Focus, focus);
        QFETCH(QStringList, keys);
        QVERIFY(launch());
        QVERIFY(moveFocusTo(focus));
        QVERIFY(keys.isEmpty() ? desk_->click(newButtonPoint) : desk_->key(keys));
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, "{1}\n");
        QVERIFY2(desk_->isProgramRunning(), qPrintable(exitDescription()));
    }

    void altNLeavesTheFocusInTheMemo()
    {
        QVERIFY(launch());
        QVERIFY(desk_->click(memoPoint));
        QVERIFY(desk_->key("alt+n"));
        // Still typing into the memo: the text lands after the new line, no 'n' anywhere.
        QVERIFY(desk_->key("ctrl+End"));
        QVERIFY(desk_->type("x"));
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, "{1}\nx");
    }

    void doubleClickOnNewAppendsTwoIdentifiers()
    {
        QVERIFY(launch());
        QVERIFY(desk_->doubleClick(newButtonPoint));
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, "{1}\n{2}\n");
    }

    void threeClicksGiveThreeLines()
    {
        QVERIFY(launch());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(desk_->click(newButtonPoint));
            QTest::qWait(500); // three separate clicks, not a double click
        }
        // For people to look at: the window as it is after three presses.
        const QString shot = desk_->screenshot("main-window-three-identifiers",
                                               desk_->frameGeometry().adjusted(-4, -4, 4, 4));
        QVERIFY(!shot.isEmpty());
        qInfo("screenshot: %s", qPrintable(shot));
        const QString memo = memoText();
        const QString layout = "{1}\n{2}\n{3}\n";
        VERIFY_MEMO_FITS(memo, layout);
    }

    void fiftyPressesGiveFiftyDistinctIdentifiers()
    {
        QVERIFY(launch());
        QVERIFY(desk_->keyRepeated("n", 50));
        QString layout;
        for (int i = 1; i <= 50; ++i)
            layout += QStringLiteral("{%1}\n").arg(i);
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, layout);
    }

    // How an identifier joins what is already in the memo. Steps, with the memo focused:
    // "new" presses Alt+N, "type:TEXT" types at the end of the memo ("\n" is Return),
    // "key:KEY" presses one key.
    void identifierJoinsTheMemoText_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("layout");

        QTest::newRow("empty memo") << QStringList{"new"} << "{1}\n";
        QTest::newRow("three into an empty memo")
            << QStringList{"new", "new", "new"} << "{1}\n{2}\n{3}\n";
        QTest::newRow("after a word") << QStringList{"type:word", "new"} << "word\n{1}";
        QTest::newRow("twice after a word")
            << QStringList{"type:word", "new", "new"} << "word\n{1}\n{2}";
        QTest::newRow("after a line break") << QStringList{"type:word\n", "new"} << "word\n{1}\n";
        QTest::newRow("after an empty line") << QStringList{"type:\n", "new"} << "\n{1}\n";
        QTest::newRow("after two lines") << QStringList{"type:one\ntwo", "new"} << "one\ntwo\n{1}";
        QTest::newRow("typed text after an identifier stays")
            << QStringList{"new", "type:note", "new"} << "{1}\nnote\n{2}";
        QTest::newRow("typed line after an identifier stays")
            << QStringList{"new", "type:note\n", "new"} << "{1}\nnote\n{2}\n";
        QTest::newRow("with the caret at the start")
            << QStringList{"type:word", "key:ctrl+Home", "new"} << "word\n{1}";
        QTest::newRow("with all text selected")
            << QStringList{"type:word", "key:ctrl+a", "new"} << "word\n{1}";
    }

    void identifierJoinsTheMemoText()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, layout);
        QVERIFY(launch());
        QVERIFY(desk_->click(memoPoint));
        for (const QString &step : steps) {
            if (step == "new") {
                QVERIFY(desk_->key("alt+n"));
            } else if (step.startsWith("type:")) {
                QVERIFY(desk_->key("ctrl+End"));
                QVERIFY(desk_->type(step.mid(5)));
            } else if (step.startsWith("key:")) {
                QVERIFY(desk_->key(step.mid(4)));
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, layout);
    }

    // --- Keys that belong to the buttons do nothing special in the memo --------------------

    void buttonKeysInTheMemoAreJustText_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("memo"); // after the keys and then "ok" typed

        QTest::newRow("Return") << QStringList{"Return"} << "\nok";
        QTest::newRow("keypad Enter") << QStringList{"KP_Enter"} << "\nok";
        QTest::newRow("Escape") << QStringList{"Escape"} << "ok";
        QTest::newRow("n") << QStringList{"n"} << "nok";
        QTest::newRow("N") << QStringList{"N"} << "Nok";
        QTest::newRow("c") << QStringList{"c"} << "cok";
        QTest::newRow("C") << QStringList{"C"} << "Cok";
    }

    void buttonKeysInTheMemoAreJustText()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, memo);
        QVERIFY(launch());
        QVERIFY(desk_->click(memoPoint));
        QVERIFY(desk_->key(keys));
        QVERIFY(desk_->type("ok"));
        QCOMPARE(memoText(), memo);
        QVERIFY2(desk_->isProgramRunning(), qPrintable(exitDescription()));
    }

    // --- Keyboard focus -------------------------------------------------------------------

    void focusMovesInTabOrder_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<Focus>("focus");

        const QString tab = "Tab";
        const QString back = "shift+Tab";
        QTest::newRow("at start") << QStringList{} << Focus::New;
        QTest::newRow("Tab") << QStringList{tab} << Focus::About;
        QTest::newRow("Tab x2") << QStringList{tab, tab} << Focus::Close;
        QTest::newRow("Tab x3") << QStringList{tab, tab, tab} << Focus::Memo;
        QTest::newRow("Tab x4 wraps") << QStringList{tab, tab, tab, tab} << Focus::New;
        QTest::newRow("Shift+Tab wraps") << QStringList{back} << Focus::Memo;
        QTest::newRow("Shift+Tab x2") << QStringList{back, back} << Focus::Close;
        QTest::newRow("Shift+Tab x3") << QStringList{back, back, back} << Focus::About;
        QTest::newRow("Shift+Tab x4") << QStringList{back, back, back, back} << Focus::New;
        QTest::newRow("Right") << QStringList{"Right"} << Focus::About;
        QTest::newRow("Down x2") << QStringList{"Down", "Down"} << Focus::Close;
        QTest::newRow("Right x3") << QStringList{"Right", "Right", "Right"} << Focus::Memo;
        QTest::newRow("Left wraps") << QStringList{"Left"} << Focus::Memo;
        QTest::newRow("Tab then Up") << QStringList{tab, "Up"} << Focus::New;
        QTest::newRow("arrows in the memo move the caret")
            << QStringList{tab, tab, tab, "Down", "Right", "Up", "Left"} << Focus::Memo;
    }

    void focusMovesInTabOrder()
    {
        QFETCH(QStringList, keys);
        QFETCH(Focus, focus);
        QVERIFY(launch());
        if (!keys.isEmpty())
            QVERIFY(desk_->key(keys));
        // Where the focus is shows in where it goes next: Tab from there on to the memo and type.
        // Only when the focus started where expected does the 'x' land in the memo.
        const QStringList tabsToMemo(int(Focus::Memo) - int(focus), "Tab");
        if (!tabsToMemo.isEmpty())
            QVERIFY(desk_->key(tabsToMemo));
        QVERIFY(desk_->type("x"));
        QCOMPARE(memoText(), QStringLiteral("x"));
    }

    // --- Closing --------------------------------------------------------------------------

    void everyRouteToCloseEndsTheProgram_data()
    {
        QTest::addColumn<Focus>("focus");
        QTest::addColumn<QStringList>("keys"); // empty: see "how"
        QTest::addColumn<QString>("how");

        QTest::newRow("click Close") << Focus::New << QStringList{} << "click";
        QTest::newRow("Alt+C in the memo") << Focus::Memo << QStringList{"alt+c"} << "keys";
        QTest::newRow("Alt+C on New") << Focus::New << QStringList{"alt+c"} << "keys";
        QTest::newRow("Escape on New") << Focus::New << QStringList{"Escape"} << "keys";
        QTest::newRow("Escape on Close") << Focus::Close << QStringList{"Escape"} << "keys";
        QTest::newRow("c on New") << Focus::New << QStringList{"c"} << "keys";
        QTest::newRow("C on About") << Focus::About << QStringList{"C"} << "keys";
        QTest::newRow("window manager close") << Focus::New << QStringList{} << "wm";
        QTest::newRow("Alt+F4 from the memo") << Focus::Memo << QStringList{"alt+F4"} << "keys";
    }

    void everyRouteToCloseEndsTheProgram()
    {
        QFETCH(Focus, focus);
        QFETCH(QStringList, keys);
        QFETCH(QString, how);
        QVERIFY(launch());
        QVERIFY(moveFocusTo(focus));
        if (how == "click")
            QVERIFY(desk_->click(closeButtonPoint));
        else if (how == "wm")
            QVERIFY(desk_->closeByWindowManager());
        else
            QVERIFY(desk_->key(keys));
        QVERIFY2(desk_->waitForProgramExit(programExitTimeoutMs), "the program is still running");
        QCOMPARE(desk_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(desk_->exitCode(), 0);
    }

    void escapeInTheMemoKeepsTheProgramRunning()
    {
        QVERIFY(launch());
        QVERIFY(desk_->click(memoPoint));
        QVERIFY(desk_->key("Escape"));
        QVERIFY2(!desk_->waitForProgramExit(1500), qPrintable(exitDescription()));
        QVERIFY(desk_->click(newButtonPoint));
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, "{1}\n");
    }

    // --- The window -----------------------------------------------------------------------

    void opensCentredWithItsTitle()
    {
        QVERIFY(launch());
        QCOMPARE(desk_->windowTitle(), mainTitle);

        const QRect client = desk_->clientGeometry();
        QVERIFY2(client.width() >= 345 && client.width() <= 370 && client.height() >= 98 &&
                     client.height() <= 120,
                 qPrintable(
                     QStringLiteral("client area %1x%2").arg(client.width()).arg(client.height())));

        // The window manager here places new windows at the top left, so a centred frame is
        // the program's doing.
        const QRect frame = desk_->frameGeometry();
        const QPoint screenCentre(desk_->screenSize().width() / 2,
                                  desk_->screenSize().height() / 2);
        const QPoint offset = frame.center() - screenCentre;
        QVERIFY2(qAbs(offset.x()) <= 3 && qAbs(offset.y()) <= 3,
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 is off the screen centre by %5,%6")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(offset.x())
                                .arg(offset.y())));
    }

    void maximisedWindowKeepsTheControlsTopLeft()
    {
        QVERIFY(launch());
        const QPoint background{4, 4}; // left of New, above it: bare window
        const std::optional<QRgb> windowColour = desk_->pixelAt(background);
        QVERIFY(windowColour.has_value());
        QVERIFY2(desk_->maximize(), qPrintable(desk_->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(desk_->clientGeometry().width() > 1000, 5000);
        // The memo keeps its size: right of it and below it there is only bare window.
        QTRY_VERIFY_WITH_TIMEOUT(desk_->pixelAt({600, 50}) == windowColour, 3000);
        QCOMPARE(desk_->pixelAt({200, 300}), windowColour);
        // New and the memo are where they always were.
        QVERIFY(desk_->click(newButtonPoint));
        const QString memo = memoText();
        VERIFY_MEMO_FITS(memo, "{1}\n");
    }

    void smallWindowShowsScrollBars()
    {
        QVERIFY(launch());
        QVERIFY2(desk_->resizeClient({250, 80}), qPrintable(desk_->lastError()));
        // Without scroll bars the memo would reach the right and bottom edges here; with them,
        // the strips along those edges are scroll bars and no longer the memo's background.
        const QPoint insideMemo{150, 30};
        const QPoint rightStrip{244, 30};
        const QPoint bottomStrip{150, 74};
        const std::optional<QRgb> memoColour = desk_->pixelAt(insideMemo);
        QVERIFY(memoColour.has_value());
        QTRY_VERIFY_WITH_TIMEOUT(desk_->pixelAt(rightStrip) != memoColour, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(desk_->pixelAt(bottomStrip) != memoColour, 3000);
    }

    // --- Starting without a desktop -------------------------------------------------------

    // What a program started outside a graphical session sees: no DISPLAY, WAYLAND_DISPLAY or
    // QT_QPA_PLATFORM.
    static QProcessEnvironment environmentWithoutDisplay()
    {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        env.insert("HOME", QDir::tempPath());
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(name, qEnvironmentVariable(name));
        }
        return env;
    }

    void startWithoutDisplayFailsWithOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named"); // what the line names as the display it tried
        QTest::newRow("no DISPLAY") << QStringList{} << "DISPLAY is not set";
        QTest::newRow("-display of no server") << QStringList{"-display", ":1999"} << ":1999";
    }

    void startWithoutDisplayFailsWithOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QProcess program;
        program.setProcessEnvironment(environmentWithoutDisplay());
        program.start(ProgramUnderTest(), arguments);
        QVERIFY(program.waitForStarted(5000));
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(2000);
            QFAIL("the program kept running without a display");
        }
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // A crash (abort, which a shell would report as 134) is not an orderly refusal.
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(err));
        QVERIFY2(program.exitCode() != 0 && program.exitCode() != 134, qPrintable(err));
        const QString line = err.trimmed();
        QVERIFY2(!line.isEmpty() && !line.contains('\n'), qPrintable("stderr: " + err));
        QVERIFY2(line.contains(named), qPrintable("stderr: " + err));
    }

    // Qt's own options reach Qt: -platform offscreen needs no display at all, and -display
    // puts the window on the display it names.
    void offscreenPlatformRunsWithoutDisplay()
    {
        QProcess program;
        program.setProcessEnvironment(environmentWithoutDisplay());
        program.start(ProgramUnderTest(), {"-platform", "offscreen"});
        QVERIFY(program.waitForStarted(5000));
        const bool ended = program.waitForFinished(3000);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        program.kill();
        program.waitForFinished(2000);
        QVERIFY2(!ended, qPrintable("the program ended; stderr: " + err));
    }

    void displayOptionChoosesTheDisplay()
    {
        QProcess program;
        program.setProcessEnvironment(environmentWithoutDisplay());
        program.start(ProgramUnderTest(), {"-display", desk_->display()});
        QVERIFY(program.waitForStarted(5000));
        const quint64 window = desk_->waitForWindow(program.processId(), mainTitle, 30000, [&] {
            return program.state() == QProcess::NotRunning;
        });
        const QString why = desk_->lastError();
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        program.kill();
        program.waitForFinished(2000);
        QVERIFY2(window != 0,
                 qPrintable("no window on " + desk_->display() + ": " + why + "; stderr: " + err));
    }
};

QTEST_GUILESS_MAIN(MainWindowE2E)
#include "tst_e2e_main.moc"
