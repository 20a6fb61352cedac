// The controls that the windows' descriptions place: buttons with and without a glyph,
// the memo and labels. Each delivers its events through the toolkit, so an error in a handler
// ends up in the error box and goes no further.
#pragma once

#include "toolkit/Classes.h"
#include "toolkit/Controls.h"
#include "toolkit/Menus.h"

namespace toolkit {

class TForm;
class TButtonPeer;
class TBitBtnPeer;
class TMemoPeer;
class TLabelPeer;

// A push button. Default: Enter clicks it when the focus is on a control that is not a
// button; Cancel: Esc clicks it. ModalResult is handed to its window before OnClick.
class TButton : public TControl {
public:
    // A new button on Owner, made with new: the window owns it.
    explicit TButton(TForm *Owner);
    // The button peer shows.
    explicit TButton(TButtonPeer *peer);

    void SetCaption(const String &caption);
    bool Cancel() const;
    void SetCancel(bool cancel);
    int ModalResult() const;
    void SetModalResult(int result);

    // The letter after "&" in the caption, upper case; 0 when there is none.
    char16_t Accelerator() const;

    // Presses the button, as a click with the mouse does.
    void Click();

    TNotifyEvent OnClick;

    TButtonPeer *Peer() const;
};

// A button with a 16x16 glyph left of its caption; the glyph's pixels of the colour of
// its bottom-left pixel are drawn transparent. Glyph names a picture of the executable.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TBitBtnPeer *peer);

    TBitBtnPeer *Peer() const;
};

// The memo's context menu is about to open: Menu holds the standard edit items, LineText is
// the line under the mouse pointer, or at the caret when the menu was asked for from the
// keyboard (Menu key, Shift+F10). Handlers may add items to Menu.
using TContextPopupEvent =
    std::function<void(TObject *Sender, TMenuItem *Menu, const String &LineText)>;

// The multi-line edit box: wraps at its width, never scrolls sideways, shows no scroll
// bars but keeps the caret in view, takes Enter for a line break and leaves Tab to the
// window.
class TMemo : public TControl {
public:
    // A new memo on Owner, made with new: the window owns it.
    explicit TMemo(TForm *Owner);
    explicit TMemo(TMemoPeer *peer);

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

    // The whole text, lines separated by "\n".
    String Text() const;
    void SetText(const String &text);

    TContextPopupEvent OnContextPopup;

    TMemoPeer *Peer() const;
};

// A line of text, or a word-wrapped paragraph, with a transparent background. With
// AutoSize it takes the size of its text: a right-aligned label keeps its right edge, a
// word-wrapped one its width. Clicking it raises OnClick.
class TLabel : public TControl {
public:
    explicit TLabel(TLabelPeer *peer);

    // Shows text, resizing to it under AutoSize.
    void SetCaption(const String &text);
    String Caption() const;

    // Raises OnClick, as a click with the mouse does; Clickable tells whether anything
    // handles it.
    void Click();
    bool Clickable() const;

    TNotifyEvent OnClick;

    TLabelPeer *Peer() const;
};

} // namespace toolkit
