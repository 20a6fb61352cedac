// How the controls of toolkit/StdCtrls.h are shown by Qt: a widget for each (its peer), which
// delivers the control's events through the toolkit, so an error in a handler ends up in the
// error box and never unwinds through Qt.
#pragma once

#include "toolkit/StdCtrls.h"
#include "toolkit/qt/Controls.h"

#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

namespace toolkit {

// A push button. Default: Enter clicks it when the focus is on a control that is not a
// button; Cancel: Esc clicks it. ModalResult is handed to its window before OnClick.
class TButtonPeer : public QPushButton, public TControlPeer {
    Q_OBJECT
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
public:
    explicit TButtonPeer(QWidget *parent = nullptr);

    bool Cancel() const { return cancel_; }
    void SetCancel(bool cancel) { cancel_ = cancel; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // The letter after "&" in the caption, upper case; a null character when there is none.
    QChar Accelerator() const;

    QWidget *Widget() override { return this; }

private:
    void DeliverClick();

    bool cancel_ = false;
    int modalResult_ = 0;
};

// A button with a 16x16 glyph left of its caption; the glyph's pixels of the colour of
// its bottom-left pixel are drawn transparent. Glyph names a picture of the executable.
class TBitBtnPeer : public TButtonPeer {
    Q_OBJECT
    Q_PROPERTY(QString Glyph READ Glyph WRITE SetGlyph)
public:
    explicit TBitBtnPeer(QWidget *parent = nullptr);

    QString Glyph() const { return glyph_; }
    void SetGlyph(const QString &name);

private:
    QString glyph_;
};

// The multi-line edit box: wraps at its width, never scrolls sideways, shows no scroll
// bars but keeps the caret in view, takes Enter for a line break and leaves Tab to the
// window.
class TMemoPeer : public QPlainTextEdit, public TControlPeer {
    Q_OBJECT
public:
    explicit TMemoPeer(QWidget *parent = nullptr);

    // Appends text as a line of its own at the very end: a line break follows it when the
    // memo is empty or ends with one, and precedes it otherwise. Any selection collapses,
    // the caret stands after the insertion, and the insertion cannot be undone. Costs the
    // same however long the memo is. A screen reader announces the line.
    void AddLine(const String &text);

    // The memo's lines as typed (a line that wraps on screen is still one line), and the line
    // the caret stands in.
    int LineCount() const;
    String Line(int index) const;
    int CaretLine() const;

    QWidget *Widget() override { return this; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Shift+F10 opens the context menu at the caret, as the Menu key does.
    void keyPressEvent(QKeyEvent *event) override;

    void changeEvent(QEvent *event) override;

private:
    // Each time the caret blinks or moves, Qt works out where it stands in its paragraph. Two
    // steps of that run over the whole paragraph unless told otherwise: laying it out again,
    // because Qt drops a paragraph's layout once it has been drawn, and finding its reading
    // direction from its first letter. Long paragraphs keep their layout, and every paragraph
    // reads in the memo's direction, so an idle memo stays idle whatever was pasted into it.
    void KeepLongParagraphLayouts(int position, int charsRemoved, int charsAdded);
    void ReadInLayoutDirection();
};

// A line of text, or a word-wrapped paragraph, with a transparent background. With
// AutoSize it takes the size of its text: a right-aligned label keeps its right edge, a
// word-wrapped one its width. Clicking it raises OnClick.
class TLabelPeer : public QLabel, public TControlPeer {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TLabelPeer(QWidget *parent = nullptr);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // Shows text, resizing to it under AutoSize.
    void SetCaption(const String &text);
    void AdjustBounds();

    // Raises OnClick, as a click with the mouse does; Clickable tells whether anything
    // handles it.
    void Click();
    bool Clickable() const;

    QWidget *Widget() override { return this; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool autoSize_ = true;
};

} // namespace toolkit
