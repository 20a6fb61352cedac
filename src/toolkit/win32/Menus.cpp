/*
 * Builds a context menu's entries as a tree of items on Win32 popup menus. A TMenuSession owns the
 * top popup menu and a root item whose peer has id 0 and stands for that menu itself. Adding to an
 * item turns its entry into a submenu, takes a fresh id from the session and registers it, so that
 * Item finds the item for the id the shown menu returns.
 */
#include "toolkit/win32/Peers.h"

namespace toolkit {

TMenuItemPeer::TMenuItemPeer(TMenuSession *session, HMENU menu, UINT id, int position)
    : session(session), menu(menu), id(id), position(position), submenu(id == 0 ? menu : nullptr)
{
}

TMenuSession::TMenuSession()
    : menu_(CreatePopupMenu()), root_(std::make_unique<TMenuItemPeer>(this, menu_, 0, -1))
{
}

TMenuSession::~TMenuSession()
{
    DestroyMenu(menu_); // and every submenu in it
}

// Searches the registered pairs in order. It gives nullptr for any id that no Add handed out.
TMenuItem *TMenuSession::Item(UINT id) const
{
    for (const auto &[itemId, item] : items_)
        if (itemId == id)
            return item;
    return nullptr;
}

TMenuItem::TMenuItem(std::unique_ptr<TMenuItemPeer> peer) : peer_(std::move(peer)) {}

TMenuItem::~TMenuItem() = default;

namespace {

// The menu of item's entries: an entry that gets entries becomes a submenu in its place.
HMENU Submenu(TMenuItemPeer &item)
{
    if (item.submenu)
        return item.submenu;
    item.submenu = CreatePopupMenu();
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_SUBMENU;
    info.hSubMenu = item.submenu;
    SetMenuItemInfoW(item.menu, UINT(item.position), TRUE, &info);
    return item.submenu;
}

} // namespace

TMenuItem *TMenuItem::Add(const String &caption)
{
    HMENU menu = Submenu(*peer_);
    const UINT id = peer_->session->NextId();
    // The count is taken before appending, so it is the new entry's index. With two entries
    // already there, the new one is at position 2.
    const int position = GetMenuItemCount(menu);
    AppendMenuW(menu, MF_STRING, id, Wide(caption));
    items_.push_back(std::make_unique<TMenuItem>(
        std::make_unique<TMenuItemPeer>(peer_->session, menu, id, position)));
    peer_->session->Register(id, items_.back().get());
    return items_.back().get();
}

void TMenuItem::AddSeparator()
{
    AppendMenuW(Submenu(*peer_), MF_SEPARATOR, 0, nullptr);
}

// The root is the menu itself, not an entry of one, so there is nothing to grey for it.
void TMenuItem::SetEnabled(bool enabled)
{
    if (peer_->id != 0)
        EnableMenuItem(peer_->menu, UINT(peer_->position),
                       MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
}

} // namespace toolkit
