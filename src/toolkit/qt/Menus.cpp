/*
 * Builds menu items on Qt menus. Each TMenuItem holds a peer naming the menu it sits in and its
 * action, and keeps its own entries in items_. Adding the first entry to an item swaps its action
 * for a submenu in the same place. A context menu's root item belongs to a child object of that
 * menu, so the whole tree is deleted with the menu. Clicks reach OnClick through Deliver.
 */
#include "toolkit/qt/Menus.h"

#include "toolkit/Application.h"

#include <QAction>
#include <QMenu>

namespace toolkit {

// A root item: submenu_ is the menu itself and action_ stays null, so Submenu hands back the menu
// unchanged and SetEnabled only touches the menu.
TMenuItemPeer::TMenuItemPeer(QMenu *menu) : menu_(menu), submenu_(menu) {}

TMenuItemPeer::TMenuItemPeer(QMenu *menu, QAction *action) : menu_(menu), action_(action) {}

QMenu *TMenuItemPeer::Submenu()
{
    // Only an entry that has no submenu yet is converted. A root already has submenu_, and an item
    // whose action is gone is left as it is.
    if (!submenu_ && action_) {
        // The entry becomes the submenu's own action, in the entry's place.
        submenu_ = new QMenu(action_->text(), menu_);
        submenu_->setEnabled(action_->isEnabled());
        // The submenu's action is inserted before the old action and only then is the old one
        // removed, so the entry keeps its position among its siblings.
        menu_->insertMenu(action_, submenu_);
        menu_->removeAction(action_);
        delete action_;
        action_ = submenu_->menuAction();
    }
    return submenu_;
}

TMenuItem::TMenuItem(std::unique_ptr<TMenuItemPeer> peer) : peer_(std::move(peer)) {}

TMenuItem::~TMenuItem() = default;

TMenuItem *TMenuItem::Add(const String &caption)
{
    QMenu *menu = peer_->Submenu();
    QAction *action = menu->addAction(QString::fromStdU16String(caption));
    auto item = std::make_unique<TMenuItem>(std::make_unique<TMenuItemPeer>(menu, action));
    TMenuItem *added = item.get();
    QObject::connect(action, &QAction::triggered, action, [added] {
        if (added->OnClick)
            Deliver([added] { added->OnClick(added); });
    });
    items_.push_back(std::move(item));
    return added;
}

void TMenuItem::AddSeparator()
{
    peer_->Submenu()->addSeparator();
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (QMenu *submenu = peer_->ExistingSubmenu())
        submenu->setEnabled(enabled);
    if (QAction *action = peer_->Action())
        action->setEnabled(enabled);
}

TMenuItem *MenuItemOf(QMenu *menu)
{
    // The items go with the menu: a child object of it owns them.
    struct Holder : QObject {
        Holder(QMenu *menu) : QObject(menu), item(std::make_unique<TMenuItemPeer>(menu)) {}
        TMenuItem item;
    };
    // The Holder is parented to menu, so deleting the menu deletes the item and every item added
    // under it.
    return &(new Holder(menu))->item;
}

} // namespace toolkit
