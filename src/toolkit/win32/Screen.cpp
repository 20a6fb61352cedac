#include "toolkit/Screen.h"

#include "toolkit/win32/Peers.h"

namespace toolkit {

// The table starts with the system's hand under crHandPoint. The window asks the table for a
// control's cursor each time the mouse moves over it (WM_SETCURSOR), so a new entry shows at
// once.
TScreen::TScreen() : peer_(std::make_unique<TScreenPeer>())
{
    if (::HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649))) // IDC_HAND
        cursors_[crHandPoint] = std::make_shared<const TCursorPeer>(hand);
}

TScreen::~TScreen() = default;

// A control asks the table for its cursor each time the mouse moves over it: nothing to tell.
void TScreen::CursorChanged(int) {}

::HCURSOR CursorOf(int index)
{
    const HCURSOR cursor = Screen().Cursor(index);
    return cursor ? cursor->Handle() : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
}

} // namespace toolkit
