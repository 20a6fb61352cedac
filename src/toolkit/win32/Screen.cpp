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

HCURSOR TScreen::Cursor(int index) const
{
    const auto entry = cursors_.find(index);
    return entry != cursors_.end() ? entry->second : nullptr;
}

void TScreen::SetCursor(int index, HCURSOR cursor)
{
    const auto entry = cursors_.find(index);
    if (entry != cursors_.end() && entry->second == cursor)
        return;
    if (cursor)
        cursors_[index] = std::move(cursor);
    else if (entry != cursors_.end())
        cursors_.erase(entry);
}

::HCURSOR CursorOf(int index)
{
    const HCURSOR cursor = Screen().Cursor(index);
    return cursor ? cursor->Handle() : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
}

TScreen &Screen()
{
    static TScreen screen;
    return screen;
}

} // namespace toolkit
