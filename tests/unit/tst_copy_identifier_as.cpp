// The memo's "Copy Identifier As" submenu: which line it reads (under the pointer, or at the
// caret from the keyboard), what it puts on the clipboard, that it leaves the memo alone, and
// that it stays disabled for a line without an identifier. And Ctrl+C with nothing selected:
// which identifier it takes, that a selection is still copied as such, and what a screen
// reader hears.
#include "StampwellMain.h"
#include "TestMain.h"
#include "toolkit/qt/StdCtrls.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBlock>
#include <memory>

namespace {

// The memo's lines: notes around identifiers written in several forms.
const QStringList memoLines{
    QStringLiteral("release notes"),
    QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"),
    QStringLiteral("  urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e\t"),
    QStringLiteral("DEFINE_GUID(CLSID_Stamp, 0x0F8FAD5B, 0xD9CB, 0x469F, 0xA1, 0x65, 0x70, 0x86, "
                   "0x77, 0x28, 0x95, 0x0E);"),
    QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E} and more"),
    QString(),
    QStringLiteral("0F8FAD5BD9CB469FA16570867728950E"),
    // Pasted from a web page and from code: no-break and ideographic spaces round a quoted
    // identifier; an initializer as an element of a list.
    QStringLiteral("\u00a0\"0f8fad5b-d9cb-469f-a165-70867728950e\"\u3000"),
    QStringLiteral("    { 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, "
                   "0x0e } },"),
    // A zero-width space is no blank, and no other character stands in for one.
    QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e\u200b"),
    QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e\u00e0"),
};

const QStringList captions{"&Registry Form", "&Plain",         "&Hex Digits",
                           "&URN",           "&C Initializer", "&DEFINE_GUID"};
const QStringList written{
    "{0F8FAD5B-D9CB-469F-A165-70867728950E}",
    "0f8fad5b-d9cb-469f-a165-70867728950e",
    "0f8fad5bd9cb469fa16570867728950e",
    "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
    "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } }",
    "DEFINE_GUID(<<name>>, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, "
    "0x95, 0x0e);",
};

} // namespace

class TestCopyIdentifierAs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmStampwellMain> form;
    toolkit::TMemoPeer *memo = nullptr;

    // The centre of a line of the memo, in the viewport's coordinates.
    QPoint LinePoint(int line) const
    {
        QTextCursor cursor(memo->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        const QRect end = memo->cursorRect(cursor);
        return QPoint(std::min(end.x(), 20), end.center().y());
    }

    // The popup open now, and its "Copy Identifier As" submenu.
    QMenu *OpenMenu() const { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }
    static QMenu *Submenu(QMenu *menu)
    {
        for (QAction *action : menu->actions())
            if (action->menu() && action->text() == QLatin1String("Copy Identifier &As"))
                return action->menu();
        return nullptr;
    }

    void RightClickLine(int line)
    {
        const QPoint at = LinePoint(line);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo->viewport(), &event);
    }

private slots:
    void init();
    void cleanup();
    void copiesTheLineUnderThePointer_data();
    void copiesTheLineUnderThePointer();
    void disabledForALineWithoutIdentifier_data();
    void disabledForALineWithoutIdentifier();
    void keyboardTakesTheLineAtTheCaret();
    void keepsTheStandardEditItems();
    void ctrlCWithoutSelectionCopiesTheNewestIdentifier_data();
    void ctrlCWithoutSelectionCopiesTheNewestIdentifier();
};

void TestCopyIdentifierAs::init()
{
    form = std::make_unique<TfrmStampwellMain>(nullptr);
    form->Peer()->resize(600, 300); // every line on one row of the memo
    form->Peer()->show();
    QVERIFY(QTest::qWaitForWindowActive(form->Peer()));
    memo = form->Memo1->Peer();
    memo->setPlainText(memoLines.join('\n'));
    memo->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
}

void TestCopyIdentifierAs::cleanup()
{
    if (QMenu *menu = OpenMenu())
        menu->close();
    form.reset();
}

void TestCopyIdentifierAs::copiesTheLineUnderThePointer_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("item");
    for (int line : {1, 2, 3, 6, 7, 8})
        for (int item = 0; item < captions.size(); ++item)
            QTest::addRow("line %d, %s", line, qPrintable(captions[item])) << line << item;
}

void TestCopyIdentifierAs::copiesTheLineUnderThePointer()
{
    QFETCH(int, line);
    QFETCH(int, item);
    // A selection elsewhere, with the caret at its end: both must stay as they are.
    QTextCursor selection(memo->document()->findBlockByNumber(0));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    memo->setTextCursor(selection);
    const QString text = memo->toPlainText();

    RightClickLine(line);
    QMenu *menu = OpenMenu();
    QVERIFY(menu);
    QMenu *submenu = Submenu(menu);
    QVERIFY(submenu);
    QVERIFY(submenu->isEnabled());
    const QList<QAction *> actions = submenu->actions();
    QCOMPARE(actions.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(actions[i]->text(), captions[i]);
    actions[item]->trigger();
    menu->close();

    QCOMPARE(QGuiApplication::clipboard()->text(), written[item]);
    QCOMPARE(memo->toPlainText(), text);
    QCOMPARE(memo->textCursor().anchor(), selection.anchor());
    QCOMPARE(memo->textCursor().position(), selection.position());
}

void TestCopyIdentifierAs::disabledForALineWithoutIdentifier_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("notes") << 0;
    QTest::newRow("identifier and more text") << 4;
    QTest::newRow("empty line") << 5;
    QTest::newRow("zero-width space after") << 9;
    QTest::newRow("letter with accent after") << 10;
}

void TestCopyIdentifierAs::disabledForALineWithoutIdentifier()
{
    QFETCH(int, line);
    RightClickLine(line);
    QMenu *menu = OpenMenu();
    QVERIFY(menu);
    QMenu *submenu = Submenu(menu);
    QVERIFY(submenu);
    QVERIFY(!submenu->isEnabled());
    QVERIFY(!submenu->menuAction()->isEnabled());
}

void TestCopyIdentifierAs::keyboardTakesTheLineAtTheCaret()
{
    // The pointer rests over the notes; the caret stands in the URN's line.
    QTest::mouseMove(memo->viewport(), LinePoint(0));
    QTextCursor caret(memo->document()->findBlockByNumber(2));
    caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
    memo->setTextCursor(caret);

    QTest::keyClick(memo, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = OpenMenu();
    QVERIFY(menu);
    QMenu *submenu = Submenu(menu);
    QVERIFY(submenu && submenu->isEnabled());
    submenu->actions().at(4)->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), written[4]);
    QCOMPARE(memo->textCursor().position(), caret.position());
    QVERIFY(!memo->textCursor().hasSelection());
}

void TestCopyIdentifierAs::keepsTheStandardEditItems()
{
    RightClickLine(1);
    QMenu *menu = OpenMenu();
    QVERIFY(menu);
    QStringList names;
    for (QAction *action : menu->actions())
        names << action->objectName();
    for (const char *standard : {"edit-undo", "edit-cut", "edit-copy", "edit-paste", "select-all"})
        QVERIFY2(names.contains(QLatin1String(standard)), standard);
}

void TestCopyIdentifierAs::ctrlCWithoutSelectionCopiesTheNewestIdentifier_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("focus");   // "memo", or the object name of a button
    QTest::addColumn<int>("caretLine");   // in the memo, at the line's end
    QTest::addColumn<bool>("selectLine"); // the caret's line selected
    QTest::addColumn<QString>("copied");  // "before": nothing was copied

    const QString define = memoLines[3];
    const QString initializer = memoLines[8].trimmed().chopped(1);
    // clang-format off
    QTest::newRow("New: the memo's last")       << memoLines << "BtnNew"   << 0 << false << initializer;
    QTest::newRow("Close: the memo's last")     << memoLines << "BtnClose" << 0 << false << initializer;
    QTest::newRow("memo, caret on it")          << memoLines << "memo"     << 6 << false << memoLines[6];
    QTest::newRow("memo, without its quotes")   << memoLines << "memo"     << 7 << false
                                                << "0f8fad5b-d9cb-469f-a165-70867728950e";
    QTest::newRow("memo, skips a line with more") << memoLines << "memo"   << 5 << false << define;
    QTest::newRow("memo, blanks left out")      << memoLines << "memo"     << 2 << false
                                                << "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e";
    QTest::newRow("memo, none above the caret") << memoLines << "memo"     << 0 << false << "before";
    QTest::newRow("memo, a selection as such")  << memoLines << "memo"     << 0 << true  << memoLines[0];
    QTest::newRow("New, no identifier at all")  << QStringList{"notes", ""} << "BtnNew" << 0 << false << "before";
    QTest::newRow("New, empty memo")            << QStringList{} << "BtnNew" << 0 << false << "before";
    // Everyday pastes: what the reader takes for the list's or the statement's stays behind,
    // and the reader's place on the line holds after blanks of three bytes in UTF-8.
    QTest::newRow("JSON array element")         << QStringList{"\t\"0f8fad5b-d9cb-469f-a165-70867728950e\","} << "memo" << 0 << false
                                                << "0f8fad5b-d9cb-469f-a165-70867728950e";
    QTest::newRow("SQL list, quoted, semicolon") << QStringList{"'{0F8FAD5B-D9CB-469F-A165-70867728950E}';"} << "memo" << 0 << false
                                                << "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
    QTest::newRow("eleven numbers in a list")   << QStringList{"{0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e},"} << "memo" << 0 << false
                                                << "{0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e}";
    QTest::newRow("ideographic spaces, urn in braces") << QStringList{"\u3000\u3000urn:uuid:{0F8FAD5B-D9CB-469F-A165-70867728950E}\u00a0;"} << "memo" << 0 << false
                                                << "urn:uuid:{0F8FAD5B-D9CB-469F-A165-70867728950E}";
    QTest::newRow("byte order mark before")     << QStringList{"\ufeff0f8fad5bd9cb469fa16570867728950e"} << "memo" << 0 << false
                                                << "0f8fad5bd9cb469fa16570867728950e";
    QTest::newRow("an emoji before: not alone") << QStringList{"\U0001F600 0f8fad5b-d9cb-469f-a165-70867728950e"} << "memo" << 0 << false
                                                << "before";
    // clang-format on
}

void TestCopyIdentifierAs::ctrlCWithoutSelectionCopiesTheNewestIdentifier()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, focus);
    QFETCH(int, caretLine);
    QFETCH(bool, selectLine);
    QFETCH(QString, copied);

    memo->setPlainText(lines.join('\n'));
    QTextCursor caret(memo->document()->findBlockByNumber(caretLine));
    caret.movePosition(QTextCursor::EndOfBlock,
                       selectLine ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    memo->setTextCursor(caret);
    QWidget *target =
        focus == "memo" ? static_cast<QWidget *>(memo) : form->Peer()->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    const QString text = memo->toPlainText();
    const QStringList noticesBefore = NoticesOf(form->Peer());

    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    const bool announced = copied != "before" && !selectLine;
    QCOMPARE(NoticesOf(form->Peer()), announced ? QStringList{"Copied " + copied} : noticesBefore);
    QCOMPARE(memo->toPlainText(), text);
    QCOMPARE(memo->textCursor().anchor(), caret.anchor());
    QCOMPARE(memo->textCursor().position(), caret.position());
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(form->Peer()->isVisible()); // C is Close's letter: Ctrl+C must not press it
}

STAMPWELL_TEST_MAIN(TestCopyIdentifierAs)
#include "tst_copy_identifier_as.moc"
