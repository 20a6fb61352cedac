// Menus: a context menu and its items, as a handler of OnContextPopup sees them. Items belong
// to their menu and live as long as it does.
#pragma once

#include "toolkit/Classes.h"

#include <memory>
#include <vector>

namespace toolkit {

class TMenuItemPeer;

// An entry of a menu, and a submenu once entries are added to it. Choosing it raises OnClick
// (after the menu has closed).
class TMenuItem : public TObject {
public:
    // Used by the toolkit's implementation: an item shown by peer.
    explicit TMenuItem(std::unique_ptr<TMenuItemPeer> peer);
    ~TMenuItem() override;

    // Appends an entry with caption ("&" before its key letter); the item becomes a submenu.
    TMenuItem *Add(const String &caption);
    // Appends a separating line.
    void AddSeparator();
    // A disabled item cannot be chosen; a disabled submenu does not open.
    void SetEnabled(bool enabled);

    TNotifyEvent OnClick;

    TMenuItemPeer *Peer() const { return peer_.get(); }

private:
    std::unique_ptr<TMenuItemPeer> peer_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

} // namespace toolkit
