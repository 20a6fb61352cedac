// The screen's cursor table: which cursor each cursor number shows. Controls name a cursor
// number in their description ("Cursor"); replacing a table entry changes what every such
// control shows from then on.
#pragma once

#include <map>
#include <memory>

namespace toolkit {

// A cursor as the system shows it.
class TCursorPeer;
class TScreenPeer;

// A loaded cursor. The table keeps it alive while it is stored there.
using HCURSOR = std::shared_ptr<const TCursorPeer>;

constexpr int crHandPoint = -21;

class TScreen {
public:
    TScreen();
    TScreen(const TScreen &) = delete;
    TScreen &operator=(const TScreen &) = delete;
    ~TScreen();

    // The cursor stored under index; null when there is none (controls show the arrow).
    HCURSOR Cursor(int index) const;

    // Stores cursor under index and releases the one stored there before, unless it is
    // that very cursor. A null cursor stores nothing: the entry is removed.
    void SetCursor(int index, HCURSOR cursor);

    TScreenPeer *Peer() const { return peer_.get(); }

private:
    // Lets the controls that show the cursor number index follow a change of its entry; each
    // system's toolkit defines it (the table itself is the same on every system).
    void CursorChanged(int index);

    std::map<int, HCURSOR> cursors_;
    std::unique_ptr<TScreenPeer> peer_;
};

// The screen of this process, made on first use.
TScreen &Screen();

} // namespace toolkit
