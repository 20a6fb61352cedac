// The main window: what New puts into the memo, the keys, errors, scrolling and placement.
#include "IdentifierPattern.h"
#include "StampwellAbout.h"
#include "StampwellMain.h"
#include "TestMain.h"
#include "platform/Com.h"
#include "toolkit/Exceptions.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/qt/Application.h"

#include <QClipboard>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

using toolkit::TBitBtn;
using toolkit::TMemo;

namespace {

// Anchored at both ends, so a match means the whole string is one identifier: an identifier with
// anything before or after it fails.
const QRegularExpression identifier(QLatin1Char('^') + IdentifierPattern + QLatin1Char('$'));

// While it lives, ends every About window that opens, so a key that presses About
// returns.
struct AboutCloser {
    // The callback handed to ModalAnswer closes a window only when the form behind it is a
    // TfrmStampwellAbout; a window of any other form is left open.
    ModalAnswer answer{[](QWidget *window) {
        if (auto *about = dynamic_cast<TfrmStampwellAbout *>(toolkit::FormOf(window)))
            about->Close();
    }};
};

// Counts the clicks a button delivers to its handler, which still runs.
class ClickCount {
public:
    // Replaces the button's OnClick with a wrapper that keeps the previous handler by value, so
    // the button still does its own work. The wrapper captures this, so the counter must keep one
    // address while the button can be clicked; the fixture holds each one in a unique_ptr and
    // never copies it.
    explicit ClickCount(toolkit::TButton *button)
    {
        button->OnClick = [this, handler = button->OnClick](toolkit::TObject *Sender) {
            // Counted before the handler runs, so a click still counts when its handler closes the
            // window or throws.
            ++count_;
            // A button with no handler of its own is still counted.
            if (handler)
                handler(Sender);
        };
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

// Reports EIO on every call and never writes to the buffer.
int FailingEntropy(void *, std::size_t)
{
    return EIO;
}

// Interrupted far longer than anyone would wait, then a valid answer: a window that waits
// for it either hangs or shows an identifier.
int InterruptedEntropy(void *buffer, std::size_t size)
{
    // The counter is static, so it carries over between test rows and tests. Calls 1 to 999,999
    // return EINTR, call 1,000,000 succeeds, and the count then starts over for the next million.
    static int calls = 0;
    if (++calls % 1'000'000 != 0)
        return EINTR;
    // Every requested byte gets one fixed value, and 0 reports success.
    std::memset(buffer, 0x5A, size);
    return 0;
}

// Every allocation fails, while freeing passes through to std::free; paired below and installed
// with SetTaskAllocator to force the out-of-memory path.
void *FailingAlloc(std::size_t)
{
    return nullptr;
}
void PlainFree(void *block)
{
    std::free(block);
}
// Has static storage, so the pointer given to SetTaskAllocator stays valid for the whole run.
const platform::TaskAllocator failingAllocator{FailingAlloc, PlainFree};

// Processor time this process has used so far, in milliseconds.
double ProcessCpuMs()
{
    timespec now{};
    // This clock counts processor time used by the process, not elapsed time, so a thread that
    // sleeps in the event loop adds almost nothing.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds both become milliseconds: 2 s and 500,000,000 ns give 2500.0.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

// Each test slot gets a freshly shown window from init() and loses it in cleanup(); a slot ending
// in _data supplies the rows for the slot of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstNewLeavesOneLineAndCaretBelow();
    void newAppendsAsALineOfItsOwn_data();
    void newAppendsAsALineOfItsOwn();
    void newCannotBeUndone();
    void everyPressGivesANewIdentifier();
    void doubleClickAppendsTwo();
    void memoKeepsTheCaretInViewWithoutScrollBars();
    void longPastedLineLeavesTheWindowIdle_data();
    void longPastedLineLeavesTheWindowIdle();

    void keys_data();
    void keys();
    void windowOpensWithFocusOnNew();

    void declinedGeneratorChangesNothing_data();
    void declinedGeneratorChangesNothing();
    void textFormFailureIsShownAndMemoKept();

    void smallWindowScrollsLargeOneDoesNot_data();
    void smallWindowScrollsLargeOneDoesNot();
    void focusedControlIsScrolledIntoView();
    void opensCentredOnThePrimaryScreen();
    void opensWithItsStoredLayout();

private:
    // Owns the main window under test; it is destroyed in cleanup() only after the three click
    // counters.
    std::unique_ptr<TfrmStampwellMain> form;
    // Counts the clicks reaching the New button's handler.
    std::unique_ptr<ClickCount> newSpy;
    std::unique_ptr<ClickCount> aboutSpy;
    std::unique_ptr<ClickCount> closeSpy;
    // Looks a control up by object name among the window's widgets, as the keys rows name them
    // ("BtnNew", "Memo1"); gives null when no child has that name.
    QWidget *Control(const QString &name) const { return form->Peer()->findChild<QWidget *>(name); }
};

void TestMainWindow::init()
{
    // Any warning about a missing slot or signal during the test becomes a failure, so a broken
    // connection cannot pass unnoticed.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No such (slot|signal)")));
    form = std::make_unique<TfrmStampwellMain>(nullptr);
    form->Peer()->show();
    // The focus tests need an active window; without this wait, focusWidget() can still be null.
    QVERIFY(QTest::qWaitForWindowActive(form->Peer()));
    // Counters are fitted after the window is shown, so only clicks made by the test itself are
    // counted.
    newSpy = std::make_unique<ClickCount>(form->BtnNew);
    aboutSpy = std::make_unique<ClickCount>(form->BtnAbout);
    closeSpy = std::make_unique<ClickCount>(form->BtnClose);
}

void TestMainWindow::cleanup()
{
    newSpy.reset();
    aboutSpy.reset();
    closeSpy.reset();
    form.reset();
    // A failing check returns from the test early, so the entropy source and allocator a test
    // installed are reset here; otherwise they would leak into the next test.
    platform::SetEntropySource(nullptr);
    platform::SetTaskAllocator(nullptr);
}

void TestMainWindow::firstNewLeavesOneLineAndCaretBelow()
{
    form->BtnNew->Peer()->click();
    const QString text = form->Memo1->Peer()->toPlainText();
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    // The single line break must be the trailing one, which puts the caret on an empty second
    // block, block number 1.
    QCOMPARE(text.count(QLatin1Char('\n')), 1);
    QVERIFY2(identifier.match(text.chopped(1)).hasMatch(), qPrintable(text));
    const QTextCursor caret = form->Memo1->Peer()->textCursor();
    QCOMPARE(caret.blockNumber(), 1);
    QCOMPARE(caret.positionInBlock(), 0);
    QVERIFY(!caret.hasSelection());
}

void TestMainWindow::newAppendsAsALineOfItsOwn_data()
{
    // "#" in the expected text stands for each new identifier, in order.
    QTest::addColumn<QString>("before");
    // Start and end of the selection made before pressing New; equal values give a bare caret.
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("after");

    QTest::newRow("empty memo") << "" << 0 << 0 << 2 << "#\n#\n";
    // When the text does not end in a line break, New puts one before the identifier and none
    // after it; in the empty memo, each identifier is followed by a break instead.
    QTest::newRow("typed word, no Enter") << "word" << 4 << 4 << 1 << "word\n#";
    QTest::newRow("typed word, then twice") << "word" << 4 << 4 << 2 << "word\n#\n#";
    QTest::newRow("ends with a line break") << "word\n" << 0 << 0 << 1 << "word\n#\n";
    QTest::newRow("empty line in the middle stays empty") << "a\n\nb" << 2 << 2 << 1 << "a\n\nb\n#";
    QTest::newRow("only a line break") << "\n" << 0 << 0 << 1 << "\n#\n";
    // Positions 1 to 6 select "bc\nde", yet nothing is replaced: the identifier still goes to the
    // end.
    QTest::newRow("selection collapses, text stays") << "abc\ndef" << 1 << 6 << 1 << "abc\ndef\n#";
}

void TestMainWindow::newAppendsAsALineOfItsOwn()
{
    QFETCH(QString, before);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(int, presses);
    QFETCH(QString, after);

    form->Memo1->Peer()->setPlainText(before);
    QTextCursor selection = form->Memo1->Peer()->textCursor();
    selection.setPosition(selectionStart);
    // KeepAnchor leaves the anchor at selectionStart, so the selection spans start to end.
    selection.setPosition(selectionEnd, QTextCursor::KeepAnchor);
    form->Memo1->Peer()->setTextCursor(selection);

    for (int i = 0; i < presses; ++i)
        form->BtnNew->Peer()->click();

    const QString text = form->Memo1->Peer()->toPlainText();
    // Escaping makes the expected text match only itself, and turns each "#" into "\#".
    QString pattern = QRegularExpression::escape(after);
    // Each escaped "#" becomes a group for braces round 36 hex digits and hyphens; every captured
    // group is then checked in full against the identifier pattern.
    pattern.replace(QStringLiteral("\\#"), QStringLiteral("(\\{[0-9A-F-]{36}\\})"));
    const QRegularExpressionMatch match =
        QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    for (int i = 1; i <= match.lastCapturedIndex(); ++i)
        QVERIFY(identifier.match(match.captured(i)).hasMatch());
    QVERIFY(!form->Memo1->Peer()->textCursor().hasSelection());
    // The caret ends after the whole text: "word" with one press gives 4 + 1 + 38 = 43.
    QCOMPARE(form->Memo1->Peer()->textCursor().position(), text.size());
}

void TestMainWindow::newCannotBeUndone()
{
    form->Memo1->Peer()->setFocus();
    QTest::keyClicks(form->Memo1->Peer(), QStringLiteral("abc"));
    form->BtnNew->Peer()->click();
    const QString text = form->Memo1->Peer()->toPlainText();
    // Comparing with the whole text also covers the typed "abc": Ctrl+Z must change nothing at
    // all, not even undo the typing before New.
    QTest::keyClick(form->Memo1->Peer(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->Memo1->Peer()->toPlainText(), text);
}

void TestMainWindow::everyPressGivesANewIdentifier()
{
    for (int i = 0; i < 200; ++i)
        form->BtnNew->Peer()->click();
    const QStringList lines =
        form->Memo1->Peer()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 200);
    // The set keeps one copy of each line, so a size of 200 means no identifier repeats.
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), 200);
}

void TestMainWindow::doubleClickAppendsTwo()
{
    const QPoint centre = form->BtnNew->Peer()->rect().center();
    QTest::mouseClick(form->BtnNew->Peer(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(form->BtnNew->Peer(), Qt::LeftButton, {}, centre);
    // A real double click is press, release, double-click press, release.
    QTest::mouseRelease(form->BtnNew->Peer(), Qt::LeftButton, {}, centre);
    // One click from mouseClick and one from the double click; the memo shows the same two through
    // its two line breaks.
    QCOMPARE(newSpy->count(), 2);
    QCOMPARE(form->Memo1->Peer()->toPlainText().count(QLatin1Char('\n')), 2);
}

void TestMainWindow::memoKeepsTheCaretInViewWithoutScrollBars()
{
    for (int i = 0; i < 30; ++i)
        form->BtnNew->Peer()->click();
    // After 30 lines the caret's rectangle must still lie inside the visible part of the memo.
    QVERIFY(form->Memo1->Peer()->viewport()->rect().contains(form->Memo1->Peer()->cursorRect()));
    // The memo has to keep the caret in view by scrolling its text, since neither scroll bar may
    // show.
    QVERIFY(!form->Memo1->Peer()->verticalScrollBar()->isVisible());
    QVERIFY(!form->Memo1->Peer()->horizontalScrollBar()->isVisible());
    // The last identifier, in view, stands on one line.
    QCOMPARE(form->Memo1->Peer()->textCursor().block().previous().layout()->lineCount(), 1);
}

void TestMainWindow::longPastedLineLeavesTheWindowIdle_data()
{
    QTest::addColumn<QString>("before"); // the memo's text, the caret at its end
    QTest::addColumn<QString>("pasted");

    // 512 × 1024 = 524,288 blanks on each side, so the first row pastes 2 × 524,288 + 38 =
    // 1,048,614 characters on one line.
    const QString blanks(512 * 1024, QLatin1Char(' '));
    const QString id = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}");
    QTest::newRow("blanks round an identifier") << id << blanks + id + blanks;
    // Six characters repeated 163,840 times: 983,040 characters with spaces where the line can
    // wrap.
    QTest::newRow("words") << id << QStringLiteral(" words").repeated(160 * 1024);
    // Here the text ends with a line break, so the pasted line starts a block of its own below two
    // identifiers.
    QTest::newRow("after lines of identifiers") << id + '\n' + id + '\n' << blanks + id + blanks;
}

// A long line goes into the memo at once; after that the window, left alone with the caret
// blinking in that line, does no more than it did with a short one. Laying the line out
// again at each blink took tens of milliseconds each time.
void TestMainWindow::longPastedLineLeavesTheWindowIdle()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);

    form->Memo1->Peer()->setPlainText(before);
    form->Memo1->Peer()->moveCursor(QTextCursor::End);
    form->Memo1->Peer()->setFocus();
    // The caret blinks only in the focused widget, so the baseline waits until the memo really has
    // focus.
    QTRY_COMPARE(QApplication::focusWidget(), form->Memo1->Peer());
    // The caret blinks twice a second: three seconds of idling see it blink six times.
    const auto idling = [] {
        // Half a second first lets any work still pending finish outside the measured span.
        QTest::qWait(500);
        const double start = ProcessCpuMs();
        QTest::qWait(3000);
        return ProcessCpuMs() - start;
    };
    const double withShortText = idling();

    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(form->Memo1->Peer(), Qt::Key_V, Qt::ControlModifier);
    // Confirms the whole text arrived, so the second measurement really runs with the long line in
    // place.
    QCOMPARE(form->Memo1->Peer()->toPlainText(), before + pasted);
    const double withLongLine = idling();
    // The allowance is twice the baseline plus 30 ms: a baseline of 10 ms allows less than 50 ms.
    QVERIFY2(withLongLine < 2 * withShortText + 30,
             qPrintable(QStringLiteral("idling for 3 s took %1 ms of processor time after the "
                                       "paste, %2 ms before it")
                            .arg(withLongLine, 0, 'f', 0)
                            .arg(withShortText, 0, 'f', 0)));
    // Focus must still be in the memo, or the caret did not blink during the second measurement.
    QVERIFY(form->Memo1->Peer()->hasFocus());
}

void TestMainWindow::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Names the button whose handler should run once; empty means no handler runs.
    QTest::addColumn<QString>("clicked"); // "New", "About", "Close" or ""
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<QString>("typed"); // the memo's text when New was not clicked

    // Stored as int because the column is int; keys() turns them back into Qt::KeyboardModifiers.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    // clang-format off
    QTest::newRow("Tab New->About")          << "BtnNew"   << int(Qt::Key_Tab)     << none  << "" << "BtnAbout" << "";
    // The rows give the focus order New, About, Close, Memo1 and back to New, for Tab and the
    // arrow keys alike.
    QTest::newRow("Tab Close->Memo")         << "BtnClose" << int(Qt::Key_Tab)     << none  << "" << "Memo1"    << "";
    QTest::newRow("Tab Memo->New wraps")     << "Memo1"    << int(Qt::Key_Tab)     << none  << "" << "BtnNew"   << "";
    QTest::newRow("Shift+Tab New->Memo")     << "BtnNew"   << int(Qt::Key_Backtab) << shift << "" << "Memo1"    << "";
    QTest::newRow("Shift+Tab Memo->Close")   << "Memo1"    << int(Qt::Key_Backtab) << shift << "" << "BtnClose" << "";
    QTest::newRow("Ctrl+Tab stays")          << "BtnNew"   << int(Qt::Key_Tab)     << ctrl  << "" << "BtnNew"   << "";
    QTest::newRow("Ctrl+Tab in memo stays")  << "Memo1"    << int(Qt::Key_Tab)     << ctrl  << "" << "Memo1"    << "";
    QTest::newRow("Right New->About")        << "BtnNew"   << int(Qt::Key_Right)   << none  << "" << "BtnAbout" << "";
    QTest::newRow("Down Close->Memo")        << "BtnClose" << int(Qt::Key_Down)    << none  << "" << "Memo1"    << "";
    QTest::newRow("Left New->Memo wraps")    << "BtnNew"   << int(Qt::Key_Left)    << none  << "" << "Memo1"    << "";
    QTest::newRow("Up About->New")           << "BtnAbout" << int(Qt::Key_Up)      << none  << "" << "BtnNew"   << "";
    QTest::newRow("Left in memo stays")      << "Memo1"    << int(Qt::Key_Left)    << none  << "" << "Memo1"    << "";
    QTest::newRow("Enter on New")            << "BtnNew"   << int(Qt::Key_Return)  << none  << "New"   << "BtnNew"   << "";
    QTest::newRow("keypad Enter on New")     << "BtnNew"   << int(Qt::Key_Enter)   << none  << "New"   << "BtnNew"   << "";
    QTest::newRow("Enter on About")          << "BtnAbout" << int(Qt::Key_Return)  << none  << "About" << "BtnAbout" << "";
    QTest::newRow("Enter on Close")          << "BtnClose" << int(Qt::Key_Return)  << none  << "Close" << "BtnClose" << "";
    // Enter on a button clicks it and keeps focus there, but in the memo it types a line break.
    QTest::newRow("Enter in memo breaks")    << "Memo1"    << int(Qt::Key_Return)  << none  << ""      << "Memo1"    << "\n";
    QTest::newRow("Shift+Enter on New")      << "BtnNew"   << int(Qt::Key_Return)  << shift << ""      << "BtnNew"   << "";
    // Escape on a button runs Close's handler, while in the memo it does nothing.
    QTest::newRow("Esc on New closes")       << "BtnNew"   << int(Qt::Key_Escape)  << none  << "Close" << "BtnNew"   << "";
    QTest::newRow("Esc on About closes")     << "BtnAbout" << int(Qt::Key_Escape)  << none  << "Close" << "BtnAbout" << "";
    QTest::newRow("Esc in memo stays")       << "Memo1"    << int(Qt::Key_Escape)  << none  << ""      << "Memo1"    << "";
    QTest::newRow("Shift+Esc on New")        << "BtnNew"   << int(Qt::Key_Escape)  << shift << ""      << "BtnNew"   << "";
    // Alt with a letter reaches a button even from the memo, with or without Shift.
    QTest::newRow("Alt+N in memo")           << "Memo1"    << int(Qt::Key_N)       << alt   << "New"   << "Memo1"    << "";
    QTest::newRow("Alt+Shift+N in memo")     << "Memo1"    << int(Qt::Key_N)       << (alt | shift) << "New" << "Memo1" << "";
    QTest::newRow("Alt+A on Close")          << "BtnClose" << int(Qt::Key_A)       << alt   << "About" << "BtnClose" << "";
    QTest::newRow("Alt+C in memo")           << "Memo1"    << int(Qt::Key_C)       << alt   << "Close" << "Memo1"    << "";
    // On a button a bare letter works like its Alt form, but in the memo it is typed.
    QTest::newRow("n on About")              << "BtnAbout" << int(Qt::Key_N)       << none  << "New"   << "BtnAbout" << "";
    QTest::newRow("N on Close")              << "BtnClose" << int(Qt::Key_N)       << shift << "New"   << "BtnClose" << "";
    QTest::newRow("a on New")                << "BtnNew"   << int(Qt::Key_A)       << none  << "About" << "BtnNew"   << "";
    QTest::newRow("c on New")                << "BtnNew"   << int(Qt::Key_C)       << none  << "Close" << "BtnNew"   << "";
    QTest::newRow("n in memo is typed")      << "Memo1"    << int(Qt::Key_N)       << none  << ""      << "Memo1"    << "n";
    QTest::newRow("c in memo is typed")      << "Memo1"    << int(Qt::Key_C)       << none  << ""      << "Memo1"    << "c";
    QTest::newRow("x on New does nothing")   << "BtnNew"   << int(Qt::Key_X)       << none  << ""      << "BtnNew"   << "";
    QTest::newRow("Ctrl+N on New")           << "BtnNew"   << int(Qt::Key_N)       << ctrl  << ""      << "BtnNew"   << "";
    // Ctrl+C on a button runs no handler and leaves the memo empty.
    QTest::newRow("Ctrl+C on New copies only") << "BtnNew" << int(Qt::Key_C)       << ctrl  << ""      << "BtnNew"   << "";
    QTest::newRow("Ctrl+C in memo types nothing") << "Memo1" << int(Qt::Key_C)     << ctrl  << ""      << "Memo1"    << "";
    // clang-format on
}

void TestMainWindow::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, clicked);
    QFETCH(QString, focusAfter);
    QFETCH(QString, typed);

    // Lives for the whole test, so a key that opens About returns once the About window is closed.
    AboutCloser aboutCloser;
    QWidget *target = Control(focus);
    target->setFocus();
    // setFocus can take effect later, so the key is sent only once focus has really arrived.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Exactly the named button's counter reads 1; an empty name needs all three at 0.
    QCOMPARE(newSpy->count(), clicked == QLatin1String("New") ? 1 : 0);
    QCOMPARE(aboutSpy->count(), clicked == QLatin1String("About") ? 1 : 0);
    QCOMPARE(closeSpy->count(), clicked == QLatin1String("Close") ? 1 : 0);
    // Close hides the window, so there is no focus to check afterwards.
    if (clicked == QLatin1String("Close"))
        QVERIFY(form->Peer()->isHidden());
    else // after About, once the main window is active again
        QTRY_COMPARE(QApplication::focusWidget(), Control(focusAfter));
    const QString text = form->Memo1->Peer()->toPlainText();
    if (clicked == QLatin1String("New"))
        QVERIFY2(identifier.match(text.chopped(1)).hasMatch(), qPrintable(text));
    else
        QCOMPARE(text, typed);
}

void TestMainWindow::windowOpensWithFocusOnNew()
{
    // Checked straight after init(), before any key or click.
    QCOMPARE(QApplication::focusWidget(), form->BtnNew->Peer());
}

void TestMainWindow::declinedGeneratorChangesNothing_data()
{
    QTest::addColumn<platform::EntropySource>("source");
    QTest::newRow("failing") << platform::EntropySource(FailingEntropy);
    QTest::newRow("interrupted for ever") << platform::EntropySource(InterruptedEntropy);
}

void TestMainWindow::declinedGeneratorChangesNothing()
{
    QFETCH(platform::EntropySource, source);
    form->Memo1->Peer()->setPlainText(QStringLiteral("kept"));
    // cleanup() puts the default source back, even when a check here fails.
    platform::SetEntropySource(source);
    AnsweredBox box;
    form->BtnNew->Peer()->click(); // an error box would be shown and answered before it returns
    // Neither row may show a box or touch the memo; for the interrupted row this also means the
    // press returns without waiting for the millionth call to succeed.
    QVERIFY(!box.shown);
    QCOMPARE(form->Memo1->Peer()->toPlainText(), QStringLiteral("kept"));
}

void TestMainWindow::textFormFailureIsShownAndMemoKept()
{
    form->Memo1->Peer()->setPlainText(QStringLiteral("kept"));
    platform::SetTaskAllocator(&failingAllocator);
    AnsweredBox box;
    // The allocator refuses every request, so the press reaches its error path.
    form->BtnNew->Peer()->click(); // returns once the box is answered
    QVERIFY(box.shown);
    QCOMPARE(box.caption, QStringLiteral("NuveltStampwell"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // One button only: the box can do nothing but report.
    QCOMPARE(box.buttons, 1);
    const QString message = toolkit::ToQString(toolkit::SysErrorMessage(platform::E_OUTOFMEMORY));
    // Guards the expectation itself: the system text has no period of its own and is not the
    // generic fallback, so the single period at the end of the box text must come from the window.
    QVERIFY2(!message.endsWith(QLatin1Char('.')) && !message.startsWith(QLatin1String("OLE error")),
             qPrintable(message));
    QCOMPARE(box.text, message + QLatin1Char('.'));
    QCOMPARE(form->Memo1->Peer()->toPlainText(), QStringLiteral("kept"));

    // The program goes on: the next press works again.
    platform::SetTaskAllocator(nullptr);
    form->BtnNew->Peer()->click();
    QVERIFY(identifier.match(form->Memo1->Peer()->toPlainText().section(QLatin1Char('\n'), 1))
                .hasMatch());
}

void TestMainWindow::smallWindowScrollsLargeOneDoesNot_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("stored size") << QSize(354, 105) << false << false;
    // The controls reach x = 88 + 257 = 345 (memo's right edge) and y = 8 + 90 = 98 (its bottom),
    // so this size just fits them.
    QTest::newRow("exactly the controls") << QSize(345, 98) << false << false;
    QTest::newRow("large") << QSize(900, 700) << false << false;
    // 300 is less than 345 and needs a horizontal bar; in the next row, 80 is less than 98 and
    // needs a vertical one.
    QTest::newRow("narrow") << QSize(300, 200) << true << false;
    QTest::newRow("low") << QSize(500, 80) << false << true;
    QTest::newRow("small") << QSize(200, 60) << true << true;
}

void TestMainWindow::smallWindowScrollsLargeOneDoesNot()
{
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    // Sets the window's size; the scroll area inside it shows bars only where the controls no
    // longer fit.
    form->Peer()->resize(client);
    auto *box = form->Peer()->findChild<QScrollArea *>();
    QVERIFY(box);
    // Scroll bars appear after the resize is processed, so the check retries until it holds.
    QTRY_COMPARE(box->horizontalScrollBar()->isVisible(), horizontal);
    QTRY_COMPARE(box->verticalScrollBar()->isVisible(), vertical);
    // No control is anchored: each keeps its place in the scrolled area.
    QCOMPARE(form->Memo1->Peer()->geometry(), QRect(88, 8, 257, 90));
    QCOMPARE(form->BtnClose->Peer()->geometry(), QRect(8, 72, 75, 25));
    QCOMPARE(form->BtnNew->Peer()->mapTo(form->Peer(), QPoint()), QPoint(8, 8));
}

// At 120 × 60 the controls do not fit, so focus moves must scroll the area.
void TestMainWindow::focusedControlIsScrolledIntoView()
{
    form->Peer()->resize(120, 60);
    auto *box = form->Peer()->findChild<QScrollArea *>();
    QTRY_VERIFY(box->horizontalScrollBar()->isVisible());
    form->Memo1->Peer()->setFocus(Qt::TabFocusReason);
    const QRect visible = box->viewport()->rect();
    // A point 4 pixels inside the memo must fall in the viewport once the memo has focus.
    QTRY_VERIFY(visible.contains(form->Memo1->Peer()->mapTo(box->viewport(), QPoint(4, 4))));
    // Tab from the memo wraps to New, so the area has to scroll back to the left.
    QTest::keyClick(form->Memo1->Peer(), Qt::Key_Tab);
    QTRY_VERIFY(visible.contains(form->BtnNew->Peer()->mapTo(box->viewport(), QPoint(4, 4))));
}

void TestMainWindow::opensCentredOnThePrimaryScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = form->Peer()->frameGeometry();
    // Integer halves of the free space, floored at 0 when the frame is larger than the screen: a
    // 370 × 140 frame on a 1920 × 1080 screen gives left 775 and top 470.
    QCOMPARE(frame.left(), std::max(0, (screen.width() - frame.width()) / 2));
    QCOMPARE(frame.top(), std::max(0, (screen.height() - frame.height()) / 2));
}

void TestMainWindow::opensWithItsStoredLayout()
{
    QCOMPARE(form->Peer()->windowTitle(), QStringLiteral("NuveltStampwell"));
    // The size checked by the "stored size" scroll row, where no bar shows.
    QCOMPARE(form->Peer()->size(), QSize(354, 105));
    QCOMPARE(form->BtnNew->Peer()->geometry(), QRect(8, 8, 75, 25));
    QCOMPARE(form->BtnAbout->Peer()->geometry(), QRect(8, 40, 75, 25));
    QCOMPARE(form->BtnClose->Peer()->geometry(), QRect(8, 72, 75, 25));
    QCOMPARE(form->Memo1->Peer()->geometry(), QRect(88, 8, 257, 90));
    QCOMPARE(form->Peer()->font().pixelSize(), 11);
    // Only New carries an icon, and About has none.
    QVERIFY(!form->BtnNew->Peer()->icon().isNull());
    QVERIFY(form->BtnAbout->Peer()->icon().isNull());
    // An identifier fits on one line of the memo.
    form->BtnNew->Peer()->click();
    // At the memo's width of 257 pixels, one identifier needs no wrapping.
    QCOMPARE(form->Memo1->Peer()->document()->firstBlock().layout()->lineCount(), 1);
}

STAMPWELL_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
