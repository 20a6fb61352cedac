// The screen's cursor table, the same on every system; the cursors in it, and how controls
// follow a change, are the system's (qt/Screen.cpp, win32/Screen.cpp).
#include "toolkit/Screen.h"

#include <utility>

namespace toolkit {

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
    CursorChanged(index);
}

TScreen &Screen()
{
    static TScreen screen;
    return screen;
}

} // namespace toolkit
