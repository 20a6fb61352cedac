// A window built from its stored description (resources/forms, turned into its controls by
// make_form), with the behaviour the description cannot carry: placement, scaling to the
// screen, scrolling when too small, the dialog keys and modal showing.
#pragma once

#include "toolkit/Classes.h"
#include "toolkit/Controls.h"

#include <memory>
#include <vector>

namespace toolkit {

class TApplication;
class TFormPeer;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// The description's properties that the toolkit reads:
//   Position       "poScreenCenter" centres the window's frame on the primary screen when
//                  it is first shown; anything else keeps the stored place.
//   AutoScroll     true: scroll bars appear when the window is smaller than its controls.
//   PixelsPerInch  the pixels per inch the description was laid out at (96 when missing);
//                  its point sizes stand for pixel heights at that density.
//   TextHeight     the height of "0" in the window's font there (13 at 96 for 8 pt).
// and of its controls:
//   TabOrder       the place in the order of Tab and the arrow keys, from 0.
//   TabStop        false: Tab passes the control by; the arrow keys still reach it.
//   Cursor         a cursor number of the screen's cursor table (see Screen.h).
class TForm : public TObject {
public:
    // A window owned by the application object (or by nobody, for a null owner).
    explicit TForm(TApplication *Owner);
    ~TForm() override;

    void SetModalResult(int result);

    // Shows the window, as a dialog of the active window, with every other window disabled
    // and runs a nested event loop until its modal result is set (mrCancel when the
    // application terminates meanwhile); then hides it and activates the window that was
    // active before. Returns the modal result.
    int ShowModal();

    // Closes the window: a modal one ends its showing with mrCancel; the main window ends
    // the application.
    void Close();

    void SetBounds(int left, int top, int width, int height);

    // The window is built: raised once, by Loaded().
    TNotifyEvent OnCreate;
    // The copy key (Ctrl+C) was pressed where there is nothing selected to copy: on a button,
    // or in a memo without a selection. Sender is the focused control. While nothing handles
    // it, the key does what it always did.
    TNotifyEvent OnCopyNothingSelected;

    TFormPeer *Peer() const { return peer_.get(); }

    // Keeps control with the window: it goes when the window goes. Returns control.
    template <class Control> Control *Adopt(Control *control)
    {
        controls_.emplace_back(control);
        return control;
    }

protected:
    // Finishes building once the controls are made: fonts and positions for this screen,
    // scrolling, keyboard handling; then OnCreate. Derived windows call it last in their
    // constructor.
    void Loaded();

private:
    // Declared first, destroyed last: the controls' peers go with the window's.
    std::vector<std::unique_ptr<TControl>> controls_;
    std::unique_ptr<TFormPeer> peer_;
};

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

} // namespace toolkit
