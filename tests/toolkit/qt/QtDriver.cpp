// The test driver on Qt: keys through QApplication's event delivery (so the windows' event
// filters see them as they see a user's), the error box answered through the toolkit's hook
// for modal windows.
#include "Driver.h"
#include "toolkit/Forms.h"
#include "toolkit/Menus.h"
#include "toolkit/qt/Application.h"
#include "toolkit/qt/Controls.h"
#include "toolkit/qt/Dialogs.h"
#include "toolkit/qt/Forms.h"
#include "toolkit/qt/Menus.h"
#include "toolkit/qt/Screen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <gtest/gtest.h>

namespace driver {

namespace {

Qt::KeyboardModifiers QtModifiers(unsigned modifiers)
{
    Qt::KeyboardModifiers qt;
    if (modifiers & Shift)
        qt |= Qt::ShiftModifier;
    if (modifiers & Ctrl)
        qt |= Qt::ControlModifier;
    if (modifiers & Alt)
        qt |= Qt::AltModifier;
    return qt;
}

// The window the keyboard's keys go to: an open menu, else the active window. Keys reach it
// as the platform delivers a user's (QWindowSystemInterface), so shortcuts, the Menu key and
// the windows' event filters all see them.
QWindow *KeyWindow()
{
    QWidget *window = QApplication::activePopupWidget();
    if (!window)
        window = QApplication::activeWindow();
    return window ? window->windowHandle() : nullptr;
}

class QtScheduled : public Scheduled {
public:
    QtScheduled(std::function<void()> action, std::chrono::milliseconds delay)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(action));
        timer_.start(delay);
    }

private:
    QTimer timer_;
};

class QtWaiting : public Scheduled {
public:
    QtWaiting(std::function<bool()> condition, std::function<void()> action,
              std::chrono::milliseconds deadline)
        : condition_(std::move(condition)), action_(std::move(action)), deadline_(deadline)
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Check(); });
        timer_.start(10ms);
    }

private:
    void Check()
    {
        if (condition_()) {
            timer_.stop();
            action_();
        } else if (deadline_.hasExpired()) {
            timer_.stop();
            ADD_FAILURE() << "waited in vain for a condition";
        }
    }

    QTimer timer_;
    std::function<bool()> condition_;
    std::function<void()> action_;
    QDeadlineTimer deadline_;
};

QWidget *WidgetOf(const toolkit::TControl &control)
{
    return control.ControlPeer()->Widget();
}

QAction *ActionOf(const toolkit::TMenuItem &item)
{
    return item.Peer()->Action();
}

MenuEntry EntryOf(QAction *action)
{
    MenuEntry entry;
    entry.Separator = action->isSeparator();
    entry.Enabled = action->isEnabled();
    entry.Caption = toolkit::FromQString(action->text());
    if (QMenu *submenu = action->menu())
        for (QAction *inner : submenu->actions())
            entry.Entries.push_back(EntryOf(inner));
    return entry;
}

// Closes the open menus as choosing an entry does, leaving them to be deleted by the event loop.
void HideMenus()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

void ActivateTheWindowBelow()
{
    if (QApplication::activeWindow() && QApplication::activeWindow()->isVisible())
        return;
    QWidget *below = QApplication::activeModalWidget();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (!below && window->isVisible() && toolkit::FormOf(window))
            below = window;
    if (below)
        below->activateWindow();
}

} // namespace

void Prepare()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

void Install()
{
    toolkit::SetModalAnswer([](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box)
            return; // one of the toolkit's windows: the test ends its showing
        ErrorBox shown{toolkit::FromQString(box->windowTitle()), toolkit::FromQString(box->text()),
                       box->icon() == QMessageBox::Critical, box->buttons().size() == 1};
        box->button(QMessageBox::Ok)->click();
        // What a window manager does once the box has gone (offscreen has none): the window
        // below it, a modal one first, takes the keyboard again.
        QTimer::singleShot(0, qApp, ActivateTheWindowBelow);
        if (ErrorBoxes *watch = ErrorBoxes::Current())
            watch->Record(std::move(shown));
        else
            ADD_FAILURE() << "an error box nobody expected: " << toolkit::ToUtf8(shown.Text);
    });
}

void Press(Key key, unsigned modifiers)
{
    static constexpr Qt::Key keys[] = {Qt::Key_Tab,   Qt::Key_Return, Qt::Key_Escape, Qt::Key_Left,
                                       Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Home,
                                       Qt::Key_End,   Qt::Key_F10,    Qt::Key_Menu};
    Qt::Key qt = keys[static_cast<int>(key)];
    if (qt == Qt::Key_Tab && (modifiers & Shift))
        qt = Qt::Key_Backtab; // what Qt's keyboard gives for Shift+Tab
    QWindow *window = KeyWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    QTest::keyClick(window, qt, QtModifiers(modifiers));
    if (key == Key::Menu) {
        // The platform turns the Menu key into a context menu request for the focused widget
        // (Qt's xcb plugin does, the offscreen one has no keyboard of its own): as it does.
        if (QWidget *focus = QApplication::focusWidget()) {
            const QPoint centre = focus->rect().center();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, centre,
                                      focus->mapToGlobal(centre), QtModifiers(modifiers));
            QApplication::sendEvent(focus, &request);
        }
    }
    QApplication::processEvents();
}

void Press(char16_t character, unsigned modifiers)
{
    ASSERT_LT(character, 0x80) << "a key of the keyboard";
    QWindow *window = KeyWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    const char key =
        static_cast<char>((modifiers & Shift) ? QChar(character).toUpper().unicode() : character);
    QTest::keyClick(window, key, QtModifiers(modifiers));
    QApplication::processEvents();
}

void Type(std::u16string_view text)
{
    for (const char16_t character : text) {
        if (character == u'\n')
            Press(Key::Enter);
        else
            Press(character, QChar(character).isUpper() ? Shift : NoModifier);
    }
}

bool RunUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline)
{
    QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

std::unique_ptr<Scheduled> When(std::function<bool()> condition, std::function<void()> action,
                                std::chrono::milliseconds deadline)
{
    auto waiting = std::make_unique<QtWaiting>(std::move(condition), std::move(action), deadline);
    return waiting;
}

std::unique_ptr<Scheduled> Later(std::function<void()> action, std::chrono::milliseconds delay)
{
    return std::make_unique<QtScheduled>(std::move(action), delay);
}

bool Show(toolkit::TForm &form)
{
    QWidget *window = form.Peer();
    window->show();
    window->activateWindow();
    return RunUntil([window] { return window->isActiveWindow(); });
}

void Hide(toolkit::TForm &form)
{
    form.Peer()->hide();
}

bool Visible(const toolkit::TForm &form)
{
    return form.Peer()->isVisible();
}

bool Enabled(const toolkit::TForm &form)
{
    QWidget *window = form.Peer();
    const QWidget *modal = QApplication::activeModalWidget();
    return window->isEnabled() && (!modal || modal == window);
}

bool Active(const toolkit::TForm &form)
{
    return form.Peer()->isActiveWindow();
}

void PressCloseBox(toolkit::TForm &form)
{
    form.Peer()->close(); // the close event the window manager's close box sends
}

Rect Bounds(const toolkit::TControl &control)
{
    const QRect bounds = WidgetOf(control)->geometry();
    return {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
}

toolkit::TControl *Parent(const toolkit::TControl &control)
{
    return toolkit::ControlOf(WidgetOf(control)->parentWidget());
}

toolkit::TControl *FocusedControl()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? toolkit::ControlOf(focus) : nullptr;
}

bool ShowsCursor(const toolkit::TControl &control, const toolkit::HCURSOR &cursor)
{
    const QCursor shown = WidgetOf(control)->cursor();
    return cursor ? shown == static_cast<const QCursor &>(*cursor)
                  : shown.shape() == Qt::ArrowCursor;
}

std::vector<MenuEntry> Entries(const toolkit::TMenuItem &menu)
{
    std::vector<MenuEntry> entries;
    if (QAction *action = ActionOf(menu); action && action->menu())
        return EntryOf(action).Entries;
    if (QMenu *own = menu.Peer()->ExistingSubmenu())
        for (QAction *action : own->actions())
            entries.push_back(EntryOf(action));
    return entries;
}

bool MenuOpen()
{
    return QApplication::activePopupWidget() != nullptr;
}

void Choose(toolkit::TMenuItem &item)
{
    QAction *action = ActionOf(item);
    ASSERT_NE(action, nullptr) << "a menu, not an entry";
    ASSERT_TRUE(MenuOpen()) << "no menu is showing";
    const QMenu *menu = item.Peer()->Menu();
    const bool reachable = menu && menu->isEnabled(); // a disabled submenu does not open
    HideMenus();
    if (reachable)
        action->trigger(); // does nothing for a disabled entry, as a click on it does
    QApplication::processEvents();
}

void CloseMenus()
{
    HideMenus();
    QApplication::processEvents();
}

} // namespace driver
