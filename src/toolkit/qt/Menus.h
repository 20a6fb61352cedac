// How a menu item is shown by Qt: an action of a menu, and the menu of its entries once it
// has any.
#pragma once

#include "toolkit/Menus.h"

#include <QPointer>

class QAction;
class QMenu;

namespace toolkit {

class TMenuItemPeer {
public:
    // The item that menu stands for: a context menu itself, with no action of its own.
    explicit TMenuItemPeer(QMenu *menu);
    // An entry of menu.
    TMenuItemPeer(QMenu *menu, QAction *action);

    QMenu *Menu() const { return menu_; }
    QAction *Action() const { return action_; }
    // The menu of the item's entries, made when the first is added.
    QMenu *Submenu();
    QMenu *ExistingSubmenu() const { return submenu_; }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
    QPointer<QMenu> submenu_;
};

// Wraps menu (a context menu about to open) as a menu item that lives as long as menu does.
TMenuItem *MenuItemOf(QMenu *menu);

} // namespace toolkit
