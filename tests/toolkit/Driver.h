// What the toolkit's behaviour tests need beyond the toolkit's own interface: pressing keys
// through the system's own event path, running the event loop until something has happened,
// reading what a window shows, and reading and answering the error box instead of leaving it
// to a user. One implementation per system (qt/QtDriver.cpp, ...); the suite uses nothing else.
#pragma once

#include "toolkit/Classes.h"
#include "toolkit/Screen.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace toolkit {
class TControl;
class TForm;
class TMenuItem;
} // namespace toolkit

namespace driver {

using toolkit::String;
using namespace std::chrono_literals;

// Readies the system for the tests (with Qt: the offscreen platform unless another is asked
// for); called before the application object is made.
void Prepare();
// Takes over what a test must never wait for (an error box nobody expected is answered and
// fails the test); called once the application object exists.
void Install();

// Keys that are no character.
enum class Key { Tab, Enter, Escape, Left, Right, Up, Down, Home, End, F10, Menu };
enum Modifiers : unsigned { NoModifier = 0, Shift = 1, Ctrl = 2, Alt = 4 };

// Pressed and released at the focused control of the active window, as the keyboard delivers
// them: the window's own key handling sees them as it sees a user's.
void Press(Key key, unsigned modifiers = NoModifier);
// A letter or digit key; with no modifier but Shift it types the character.
void Press(char16_t character, unsigned modifiers = NoModifier);
// Types text, a key for each character.
void Type(std::u16string_view text);

// Dispatches events until condition holds or deadline has passed; returns the condition.
constexpr std::chrono::milliseconds Deadline = 5000ms;
bool RunUntil(const std::function<bool()> &condition,
              std::chrono::milliseconds deadline = Deadline);

// An action that the event loop running after delay carries out (a modal window's nested loop
// too); it is cancelled when the handle goes first.
class Scheduled {
public:
    virtual ~Scheduled() = default;
};
[[nodiscard]] std::unique_ptr<Scheduled> Later(std::function<void()> action,
                                               std::chrono::milliseconds delay = 0ms);

// Carries action out once condition holds, checked from the event loop every few milliseconds
// (from a modal window's or an open menu's loop too, without dispatching anything itself); a
// condition that does not come true by deadline fails the test.
[[nodiscard]] std::unique_ptr<Scheduled> When(std::function<bool()> condition,
                                              std::function<void()> action,
                                              std::chrono::milliseconds deadline = Deadline);

// Shows form as an ordinary window and waits until it is the active one.
bool Show(toolkit::TForm &form);
void Hide(toolkit::TForm &form);
bool Visible(const toolkit::TForm &form);
// Whether the window takes input (a modal window disables the others).
bool Enabled(const toolkit::TForm &form);
bool Active(const toolkit::TForm &form);
// Closes form as its close box does.
void PressCloseBox(toolkit::TForm &form);

struct Rect {
    int Left, Top, Width, Height;
    friend bool operator==(const Rect &, const Rect &) = default;
};
// Where control sits on the control or window it sits on.
Rect Bounds(const toolkit::TControl &control);
// The control that control sits on; null when it sits on its window.
toolkit::TControl *Parent(const toolkit::TControl &control);
// The control that has the focus in the active window; null when none of the toolkit's has.
toolkit::TControl *FocusedControl();
// Whether control shows cursor; a null cursor stands for the system's arrow.
bool ShowsCursor(const toolkit::TControl &control, const toolkit::HCURSOR &cursor);

// An entry of a menu as the menu shows it.
struct MenuEntry {
    String Caption; // with its "&"; empty for a separator
    bool Separator = false;
    bool Enabled = true;
    std::vector<MenuEntry> Entries; // a submenu's
};
std::vector<MenuEntry> Entries(const toolkit::TMenuItem &menu);
// Whether a context menu is showing.
bool MenuOpen();
// Chooses item of the showing menu as a user does (the menu closes and then the item is
// chosen); a disabled item is not chosen, and the menu closes all the same.
void Choose(toolkit::TMenuItem &item);
void CloseMenus();

// The error box as it was shown.
struct ErrorBox {
    String Caption;
    String Text;
    bool StopIcon = false;
    bool OkOnly = false; // one button, OK
};
// While it lives, every error box is read and answered with OK instead of waiting for a user.
class ErrorBoxes {
public:
    ErrorBoxes();
    ~ErrorBoxes();
    ErrorBoxes(const ErrorBoxes &) = delete;
    ErrorBoxes &operator=(const ErrorBoxes &) = delete;

    const std::vector<ErrorBox> &Shown() const { return shown_; }
    void Record(ErrorBox box) { shown_.push_back(std::move(box)); }

    // The watch that lives now; null when none does.
    static ErrorBoxes *Current();

private:
    std::vector<ErrorBox> shown_;
    ErrorBoxes *previous_;
};

} // namespace driver
