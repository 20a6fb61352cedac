/*
 * Implements the buttons, memo and labels on Qt widgets: a click goes through DeliverClick or
 * Click to the handler by way of Deliver, glyphs and images share WithTransparentColor, and the
 * memo appends lines without undo, keeps the layouts of long paragraphs and raises OnContextPopup
 * before its menu shows.
 */
#include "toolkit/StdCtrls.h"

#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/Forms.h"
#include "toolkit/qt/Application.h"
#include "toolkit/qt/Menus.h"
#include "toolkit/qt/Resources.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace toolkit {

namespace {

// From this length on a paragraph keeps its layout: below it, working the layout out again
// at a blink costs well under a millisecond, and keeping it would hold some forty bytes per
// character for nothing.
constexpr int longParagraph = 4096;

} // namespace

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &TButton::DeliverClick);
}

QChar TButton::Accelerator() const
{
    // QKeySequence::mnemonic reads the key after "&": "&New" gives N; a caption without "&" gives
    // a null character.
    const QKeySequence mnemonic = QKeySequence::mnemonic(text());
    return mnemonic.isEmpty() ? QChar() : QChar(mnemonic[0].key());
}

void TButton::DeliverClick()
{
    // A zero result hands nothing, nor does a button whose window is not a TForm; the result is
    // set before OnClick runs.
    if (modalResult_ != 0) {
        if (auto *form = qobject_cast<TForm *>(window()))
            form->SetModalResult(modalResult_);
    }
    if (OnClick)
        Deliver([this] { OnClick(this); });
}

TBitBtn::TBitBtn(QWidget *parent) : TButton(parent) {}

void TBitBtn::SetGlyph(const QString &name)
{
    glyph_ = name;
    const QPixmap glyph = LoadPicture(name);
    // A null glyph leaves an empty icon and the previous icon size.
    setIcon(QIcon(WithTransparentColor(glyph)));
    if (!glyph.isNull())
        setIconSize(glyph.deviceIndependentSize().toSize());
}

QPixmap WithTransparentColor(const QPixmap &picture)
{
    if (picture.isNull())
        return picture;
    // The bottom-left pixel, (0, 15) for a 16x16 glyph; MaskInColor hides every pixel of exactly
    // that colour.
    const QColor transparent = picture.toImage().pixelColor(0, picture.height() - 1);
    QPixmap result = picture;
    result.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    return result;
}

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Read now and again at each LayoutDirectionChange in changeEvent, so the text direction
    // follows the widget's.
    ReadInLayoutDirection();
    connect(document(), &QTextDocument::contentsChange, this, &TMemo::KeepLongParagraphLayouts);
}

void TMemo::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        ReadInLayoutDirection();
}

void TMemo::ReadInLayoutDirection()
{
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    document()->setDefaultTextOption(option);
}

void TMemo::KeepLongParagraphLayouts(int position, int, int charsAdded)
{
    const QTextDocument *document = this->document();
    // contentsChange gives the changed range; the walk covers each block from position through the
    // block holding position + charsAdded, and only ever turns caching on, so a block that shrinks
    // below the limit keeps it.
    const QTextBlock last = document->findBlock(position + charsAdded);
    for (QTextBlock block = document->findBlock(position); block.isValid(); block = block.next()) {
        if (block.length() >= longParagraph)
            block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
}

void TMemo::AddLine(const String &line)
{
    const QString text = ToQString(line);
    QTextDocument *document = this->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // The last block is empty exactly when the text is empty or ends with a line break.
    const bool atLineStart = document->lastBlock().length() <= 1;
    // Undo is switched off only for the insertion and then restored to what it was.
    const bool undoable = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    // With text "a" the insertion is "\nline", giving "a\nline"; with "a\n" it is "line\n", giving
    // "a\nline\n".
    cursor.insertText(atLineStart ? text + QLatin1Char('\n') : QLatin1Char('\n') + text);
    document->setUndoRedoEnabled(undoable);
    setTextCursor(cursor);
    ensureCursorVisible();
    Announce(line);
}

int TMemo::LineCount() const
{
    // Counts the empty last block too: "a\n" has 2 lines.
    return document()->blockCount();
}

String TMemo::Line(int index) const
{
    // An index out of range finds an invalid block, whose text is empty.
    return FromQString(document()->findBlockByNumber(index).text());
}

int TMemo::CaretLine() const
{
    return textCursor().blockNumber();
}

void TMemo::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    // The menu deletes itself when it closes, since popup returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Mouse: the line under the pointer; keyboard (the Menu key, or Shift+F10 below): the caret's
    // line.
    const QTextCursor line = event->reason() == QContextMenuEvent::Mouse
                                 ? cursorForPosition(event->pos())
                                 : textCursor();
    const String lineText = FromQString(line.block().text());
    if (OnContextPopup)
        Deliver([&] { OnContextPopup(this, MenuItemOf(menu), lineText); });
    menu->popup(event->globalPos());
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    // Only Shift+F10 is taken over; every other key, Shift+Ctrl+F10 included, goes to the edit
    // box.
    if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::ShiftModifier)
        return QPlainTextEdit::keyPressEvent(event);
    // The caret's centre in viewport coordinates serves as the event's position and, mapped, as
    // its global one.
    const QPoint caret = cursorRect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, caret, viewport()->mapToGlobal(caret));
    contextMenuEvent(&menuEvent);
}

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // an address in angle brackets is text, not markup
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::SetCaption(const String &text)
{
    setText(ToQString(text));
    AdjustBounds();
}

void TLabel::SetHint(const String &hint)
{
    setToolTip(ToQString(hint));
}

void TLabel::AdjustBounds()
{
    // Without AutoSize the bounds stay as set; turning AutoSize on runs this again.
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font());
    QSize size;
    if (wordWrap()) {
        // Word-wrapped: the width stays and the height is that of the text wrapped to it.
        size = QSize(width(), metrics
                                  .boundingRect(QRect(0, 0, width(), 0x7FFF),
                                                Qt::TextWordWrap | int(alignment()), text())
                                  .height());
    } else {
        const QStringList lines = text().split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // Otherwise the widest line by the number of lines: "ab\nc" is two lines high.
        size = QSize(widest, metrics.height() * int(lines.size()));
    }
    const int right = x() + width();
    // A right-aligned label keeps its right edge: x 100, width 50 and a new width of 30 give x
    // 120.
    setGeometry((alignment() & Qt::AlignRight) ? right - size.width() : x(), y(), size.width(),
                size.height());
}

void TLabel::Click()
{
    if (OnClick)
        Deliver([this] { OnClick(this); });
}

bool TLabel::Clickable() const
{
    return static_cast<bool>(OnClick);
}

void TLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A left-button release inside the label clicks; pressing inside and releasing outside does
    // not.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

} // namespace toolkit
