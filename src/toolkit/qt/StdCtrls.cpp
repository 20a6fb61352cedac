/*
 * Qt widgets behind the toolkit's button, bitmap button, memo and label. Each toolkit class
 * forwards its calls to its peer through ControlPeer, and the peers pass user events to the
 * toolkit handlers through Deliver. A button click first sets its window's modal result. Memos
 * append lines outside the undo history and keep long paragraphs' layouts cached. They also open
 * their context menu by mouse or Shift+F10. Labels with auto-size resize to their text whenever
 * the caption or the setting changes.
 */
#include "toolkit/qt/StdCtrls.h"

#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/qt/Application.h"
#include "toolkit/qt/Forms.h"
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

TButtonPeer::TButtonPeer(QWidget *parent) : QPushButton(parent)
{
    // Every click, whether by mouse, by key or by click() from DialogKey or TButton::Click, passes
    // through DeliverClick.
    connect(this, &QAbstractButton::clicked, this, &TButtonPeer::DeliverClick);
}

QChar TButtonPeer::Accelerator() const
{
    // "&Save" gives Qt::Key_S, which is the code of 'S'. DialogKey builds its letter from the same
    // uppercase key codes, so the two sides compare equal.
    const QKeySequence mnemonic = QKeySequence::mnemonic(text());
    return mnemonic.isEmpty() ? QChar() : QChar(mnemonic[0].key());
}

void TButtonPeer::DeliverClick()
{
    // The result goes to the window before OnClick is delivered. A non-zero result ends a running
    // ShowModal, and zero leaves it running.
    if (modalResult_ != 0) {
        if (auto *form = qobject_cast<TFormPeer *>(window()))
            form->SetModalResult(modalResult_);
    }
    // Control() is null for a peer that no toolkit control has claimed. In that case no handler is
    // called.
    auto *button = static_cast<TButton *>(Control());
    if (button && button->OnClick)
        Deliver([button] { button->OnClick(button); });
}

TBitBtnPeer::TBitBtnPeer(QWidget *parent) : TButtonPeer(parent) {}

void TBitBtnPeer::SetGlyph(const QString &name)
{
    glyph_ = name;
    // The name is kept even when no picture is found. A null pixmap yields an empty icon, and the
    // icon size is left as it was.
    const QPixmap glyph = LoadPicture(name);
    setIcon(QIcon(WithTransparentColor(glyph)));
    // A double-size picture of 32×32 pixels at ratio 2 sets a 16×16 icon size.
    if (!glyph.isNull())
        setIconSize(glyph.deviceIndependentSize().toSize());
}

QPixmap WithTransparentColor(const QPixmap &picture)
{
    if (picture.isNull())
        return picture;
    // The colour of the bottom-left pixel marks the background. Every pixel of exactly that colour
    // becomes transparent.
    const QColor transparent = picture.toImage().pixelColor(0, picture.height() - 1);
    QPixmap result = picture;
    result.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    return result;
}

TMemoPeer::TMemoPeer(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves the focus rather than typing, which matches the window's key handling giving Tab
    // and Backtab to itself.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ReadInLayoutDirection();
    // After each edit, only the blocks the edit touched are checked for length.
    connect(document(), &QTextDocument::contentsChange, this, &TMemoPeer::KeepLongParagraphLayouts);
}

void TMemoPeer::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        ReadInLayoutDirection();
}

void TMemoPeer::ReadInLayoutDirection()
{
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    document()->setDefaultTextOption(option);
}

void TMemoPeer::KeepLongParagraphLayouts(int position, int, int charsAdded)
{
    const QTextDocument *document = this->document();
    // The walk runs from the block holding position through the block holding the end of the
    // inserted text. Pasting one 5000-character paragraph therefore caches that block alone.
    const QTextBlock last = document->findBlock(position + charsAdded);
    for (QTextBlock block = document->findBlock(position); block.isValid(); block = block.next()) {
        // Length counts the block's separator too. Caching is only switched on here, never off, so
        // a paragraph that later shrinks stays cached.
        if (block.length() >= longParagraph)
            block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
}

void TMemoPeer::AddLine(const String &line)
{
    const QString text = ToQString(line);
    QTextDocument *document = this->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // The last block is empty exactly when the text is empty or ends with a line break.
    const bool atLineStart = document->lastBlock().length() <= 1;
    const bool undoable = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    // With "a\n" the last block is empty (length 1), so text plus a break is appended. With "a" it
    // has length 2, so a break comes first. Starting from an empty memo, one line leaves "x\n",
    // which is two blocks.
    cursor.insertText(atLineStart ? text + QLatin1Char('\n') : QLatin1Char('\n') + text);
    // The insertion makes no undo step; the previous setting is restored afterwards.
    document->setUndoRedoEnabled(undoable);
    setTextCursor(cursor);
    ensureCursorVisible();
    Announce(line);
}

int TMemoPeer::LineCount() const
{
    return document()->blockCount();
}

String TMemoPeer::Line(int index) const
{
    // An index out of range finds an invalid block, whose text is empty.
    return FromQString(document()->findBlockByNumber(index).text());
}

int TMemoPeer::CaretLine() const
{
    return textCursor().blockNumber();
}

void TMemoPeer::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    // The menu deletes itself once closed, and the items MenuItemOf hangs on it go with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // By mouse, the line under the pointer is used; by keyboard, the caret's line.
    const QTextCursor line = event->reason() == QContextMenuEvent::Mouse
                                 ? cursorForPosition(event->pos())
                                 : textCursor();
    const String lineText = FromQString(line.block().text());
    auto *memo = static_cast<TMemo *>(Control());
    if (memo && memo->OnContextPopup)
        Deliver([&] { memo->OnContextPopup(memo, MenuItemOf(menu), lineText); });
    menu->popup(event->globalPos());
}

void TMemoPeer::keyPressEvent(QKeyEvent *event)
{
    // Only Shift+F10 with no other modifier is taken; every other key goes to the editor as usual.
    if (event->key() != Qt::Key_F10 || event->modifiers() != Qt::ShiftModifier)
        return QPlainTextEdit::keyPressEvent(event);
    // The caret's centre in viewport coordinates places the menu at the caret, as a right-click
    // there would.
    const QPoint caret = cursorRect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, caret, viewport()->mapToGlobal(caret));
    contextMenuEvent(&menuEvent);
}

TLabelPeer::TLabelPeer(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // an address in angle brackets is text, not markup
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabelPeer::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabelPeer::SetCaption(const String &text)
{
    setText(ToQString(text));
    AdjustBounds();
}

void TLabelPeer::AdjustBounds()
{
    // Without auto-size, the bounds stay as set.
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font());
    QSize size;
    if (wordWrap()) {
        // With word wrap the width is kept and only the height follows the wrapped text. 0x7FFF
        // only limits how tall the measuring rectangle may grow.
        size = QSize(width(), metrics
                                  .boundingRect(QRect(0, 0, width(), 0x7FFF),
                                                Qt::TextWordWrap | int(alignment()), text())
                                  .height());
    } else {
        const QStringList lines = text().split(QLatin1Char('\n'));
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // Each line is measured on its own: "a\nbb" is as wide as "bb" and two line heights tall.
        size = QSize(widest, metrics.height() * int(lines.size()));
    }
    // Right-aligned labels keep their right edge. At x 100 and width 50, a new width of 30 moves x
    // to 120.
    const int right = x() + width();
    setGeometry((alignment() & Qt::AlignRight) ? right - size.width() : x(), y(), size.width(),
                size.height());
}

void TLabelPeer::Click()
{
    if (Clickable()) {
        auto *label = static_cast<TLabel *>(Control());
        Deliver([label] { label->OnClick(label); });
    }
}

bool TLabelPeer::Clickable() const
{
    const auto *label = static_cast<const TLabel *>(Control());
    // A label counts as clickable only when it has a toolkit control with an OnClick handler.
    return label && label->OnClick;
}

void TLabelPeer::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A left press released outside the label does not click, so dragging off it cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

TButton::TButton(TForm *Owner) : TControl(new TButtonPeer(Owner->Peer()))
{
    // The peer is made as a child of the owner window's widget before Adopt is called.
    Owner->Adopt(this);
}

// Wraps a peer made elsewhere, with no owner to adopt it.
TButton::TButton(TButtonPeer *peer) : TControl(peer) {}

TButtonPeer *TButton::Peer() const
{
    return static_cast<TButtonPeer *>(ControlPeer());
}

void TButton::SetCaption(const String &caption)
{
    Peer()->setText(ToQString(caption));
}

bool TButton::Cancel() const
{
    return Peer()->Cancel();
}

void TButton::SetCancel(bool cancel)
{
    Peer()->SetCancel(cancel);
}

int TButton::ModalResult() const
{
    return Peer()->ModalResult();
}

void TButton::SetModalResult(int result)
{
    Peer()->SetModalResult(result);
}

char16_t TButton::Accelerator() const
{
    return Peer()->Accelerator().unicode();
}

void TButton::Click()
{
    Peer()->click();
}

TBitBtn::TBitBtn(TBitBtnPeer *peer) : TButton(peer) {}

TBitBtnPeer *TBitBtn::Peer() const
{
    return static_cast<TBitBtnPeer *>(ControlPeer());
}

TMemo::TMemo(TForm *Owner) : TControl(new TMemoPeer(Owner->Peer()))
{
    Owner->Adopt(this);
}

TMemo::TMemo(TMemoPeer *peer) : TControl(peer) {}

TMemoPeer *TMemo::Peer() const
{
    return static_cast<TMemoPeer *>(ControlPeer());
}

void TMemo::AddLine(const String &text)
{
    Peer()->AddLine(text);
}

int TMemo::LineCount() const
{
    return Peer()->LineCount();
}

String TMemo::Line(int index) const
{
    return Peer()->Line(index);
}

int TMemo::CaretLine() const
{
    return Peer()->CaretLine();
}

String TMemo::Text() const
{
    return FromQString(Peer()->toPlainText());
}

void TMemo::SetText(const String &text)
{
    Peer()->setPlainText(ToQString(text));
}

TLabel::TLabel(TLabelPeer *peer) : TControl(peer) {}

TLabelPeer *TLabel::Peer() const
{
    return static_cast<TLabelPeer *>(ControlPeer());
}

void TLabel::SetCaption(const String &text)
{
    Peer()->SetCaption(text);
}

String TLabel::Caption() const
{
    return FromQString(Peer()->text());
}

void TLabel::Click()
{
    Peer()->Click();
}

bool TLabel::Clickable() const
{
    return Peer()->Clickable();
}

} // namespace toolkit
