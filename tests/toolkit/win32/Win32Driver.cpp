// The test driver on Win32: key messages posted to the focused window and taken through the
// application's own dispatch (the window's keys, then the dialog manager, TranslateMessage,
// the control), with the thread's keyboard state holding the modifiers as a keyboard would;
// the error box found by a CBT hook as it activates, read and answered with OK; menus read
// from their HMENU and chosen with the mouse, as the menu's own loop takes clicks.
#include "Driver.h"
#include "toolkit/win32/Peers.h"

#include <gtest/gtest.h>
#include <map>

namespace driver {

namespace {

using Clock = std::chrono::steady_clock;

// One message loop step of the application: what TApplication::Run does with a message.
void DispatchPending()
{
    // Drains the queue without waiting; RunUntil calls it again when it needs more.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A WM_QUIT found here is dropped, so it ends no loop.
        if (message.message == WM_QUIT)
            continue;
        // Through the application's own dispatch where there is one, so form keys and the dialog
        // manager act as they do in TApplication::Run; plain translate and dispatch otherwise.
        if (toolkit::Application && toolkit::Application->Peer()) {
            toolkit::Application->Peer()->Dispatch(message);
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// Sets the high bit, the down flag, in the thread's key table for both the generic and the
// left-hand key of each modifier, and clears it for modifiers not asked for, so GetKeyState in
// handlers sees what a held key would give.
void SetModifiers(unsigned modifiers)
{
    BYTE state[256];
    GetKeyboardState(state);
    const auto set = [&state](std::initializer_list<int> keys, bool down) {
        for (const int key : keys)
            state[key] = down ? 0x80 : 0;
    };
    set({VK_SHIFT, VK_LSHIFT}, modifiers & Shift);
    set({VK_CONTROL, VK_LCONTROL}, modifiers & Ctrl);
    set({VK_MENU, VK_LMENU}, modifiers & Alt);
    SetKeyboardState(state);
}

// Keys the keyboard sends with the extended flag, bit 24 of lParam.
bool IsExtended(UINT key)
{
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

// Down and up, as the keyboard sends them: with Alt (and F10) the system's keys.
void Stroke(UINT key, unsigned modifiers)
{
    // The focused window, or the active one when none has focus.
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    ASSERT_NE(target, nullptr) << "no window has the keyboard";
    // Alt and F10 go as WM_SYSKEYDOWN/UP, as Windows sends them, so menus and accelerators react.
    const bool system = (modifiers & Alt) || key == VK_F10;
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // Repeat count 1, the scan code in bits 16–23, the extended flag in bit 24 and, with Alt, the
    // context flag in bit 29.
    LPARAM lParam = 1 | (LPARAM(scan) << 16) | (IsExtended(key) ? LPARAM(1) << 24 : 0) |
                    ((modifiers & Alt) ? LPARAM(1) << 29 : 0);
    SetModifiers(modifiers);
    PostMessageW(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lParam);
    DispatchPending();
    // Bits 30 and 31 mark the key as previously down and now being released, as a key-up carries.
    lParam |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    // The key-down may have moved focus (Tab, a click that focuses), so the key-up goes where the
    // keyboard now is.
    if (HWND now = GetFocus())
        target = now;
    PostMessageW(target, system ? WM_SYSKEYUP : WM_KEYUP, key, lParam);
    DispatchPending();
    // Cleared after each stroke so a modifier never leaks into the next one.
    SetModifiers(NoModifier);
}

// Timers of the thread, each carrying one scheduled action.
class Win32Scheduled : public Scheduled {
public:
    // A thread timer with no window: its id alone finds this object again in Tick.
    Win32Scheduled(std::function<bool()> condition, std::function<void()> action,
                   std::chrono::milliseconds every, Clock::time_point deadline)
        : condition_(std::move(condition)), action_(std::move(action)), deadline_(deadline)
    {
        // SetTimer gets at least 1 ms, so a zero delay still makes a running timer.
        id_ = SetTimer(nullptr, 0, UINT(std::max<std::int64_t>(every.count(), 1)), Tick);
        timers()[id_] = this;
    }
    ~Win32Scheduled() override { Stop(); }

private:
    // Every live timer by id; an entry is removed when its timer is killed.
    static std::map<UINT_PTR, Win32Scheduled *> &timers()
    {
        static std::map<UINT_PTR, Win32Scheduled *> all;
        return all;
    }

    // A WM_TIMER already queued for a stopped timer finds no entry and is ignored.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        const auto found = timers().find(id);
        if (found != timers().end())
            found->second->Check();
    }

    // With no condition the action runs on the first tick, which is how Later fires once. Stop
    // comes before the action, so an action that runs a message loop or schedules again is not
    // entered a second time by this timer.
    void Check()
    {
        if (!condition_ || condition_()) {
            Stop();
            action_();
        } else if (Clock::now() > deadline_) {
            Stop();
            ADD_FAILURE() << "waited in vain for a condition";
        }
    }

    void Stop()
    {
        if (!id_)
            return;
        KillTimer(nullptr, id_);
        timers().erase(id_);
        id_ = 0;
    }

    std::function<bool()> condition_;
    std::function<void()> action_;
    Clock::time_point deadline_;
    // Zero once stopped, which makes Stop and the destructor do nothing a second time.
    UINT_PTR id_ = 0;
};

HWND FormHandle(const toolkit::TForm &form)
{
    return form.Peer()->Handle();
}

toolkit::TControlPeer *PeerOf(const toolkit::TControl &control)
{
    return control.ControlPeer();
}

// The error box: a dialog of the system's class with the message's text in the control 0xFFFF.
HHOOK errorBoxHook = nullptr;

// lParam points to a pair: the box being filled and the count of visible buttons.
BOOL CALLBACK ReadBoxControl(HWND child, LPARAM lParam)
{
    auto &box = *reinterpret_cast<std::pair<ErrorBox *, int *> *>(lParam);
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (lstrcmpiW(className, L"Button") == 0 && (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE))
        ++*box.second;
    // An icon control sets StopIcon when its icon is the system's hand icon.
    if (lstrcmpiW(className, L"Static") == 0 &&
        (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        box.first->StopIcon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) ==
                              LoadIconW(nullptr, MAKEINTRESOURCEW(32513)); // IDI_HAND
    return TRUE;
}

String WindowText(HWND window)
{
    // One extra character for the terminator; the string is cut to what GetWindowTextW actually
    // copied.
    const int length = GetWindowTextLengthW(window);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), length + 1)));
    return toolkit::FromWide(text.data(), text.size());
}

LRESULT CALLBACK WatchForErrorBoxes(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_ACTIVATE comes as the box is about to be activated, before its own message loop runs.
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        HWND text = GetDlgItem(window, 0xFFFF);
        // Only a dialog of the system's class that has a text control with the id 0xFFFF counts as
        // an error box.
        if (lstrcmpW(className, L"#32770") == 0 && text) {
            ErrorBox box{WindowText(window), WindowText(text)};
            int buttons = 0;
            std::pair<ErrorBox *, int *> reading{&box, &buttons};
            EnumChildWindows(window, ReadBoxControl, reinterpret_cast<LPARAM>(&reading));
            // OK only: exactly one visible button, and it is the IDOK button.
            box.OkOnly = buttons == 1 && GetDlgItem(window, IDOK);
            // Posted, not sent, so the click is handled by the box's own loop once it runs, and
            // the modal call that showed it returns.
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
            if (ErrorBoxes *watch = ErrorBoxes::Current())
                watch->Record(std::move(box));
            else
                ADD_FAILURE() << "an error box nobody expected: " << toolkit::ToUtf8(box.Text);
        }
    }
    // Passes every CBT notification on, whether or not it was an error box.
    return CallNextHookEx(errorBoxHook, code, wParam, lParam);
}

HWND OpenMenuWindow()
{
    // FindWindowW returns only the first window of the popup-menu class, and that window may exist
    // hidden, hence the visibility check.
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

MenuEntry EntryOf(HMENU menu, int position)
{
    wchar_t caption[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    // cch goes in as the buffer's room less one and comes back as the length of the caption
    // copied.
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = caption;
    info.cch = 255;
    GetMenuItemInfoW(menu, UINT(position), TRUE, &info);
    MenuEntry entry;
    entry.Separator = (info.fType & MFT_SEPARATOR) != 0;
    entry.Enabled = !(info.fState & MFS_DISABLED);
    // Separators keep an empty caption; submenus are read whole, depth first.
    if (!entry.Separator)
        entry.Caption = toolkit::FromWide(caption, info.cch);
    if (info.hSubMenu)
        for (int i = 0; i < GetMenuItemCount(info.hSubMenu); ++i)
            entry.Entries.push_back(EntryOf(info.hSubMenu, i));
    return entry;
}

void ClickAt(POINT screen)
{
    // Absolute coordinates run from 0 to 65535 across the virtual desktop: with a desktop 1920
    // wide, width is 1919 and x 960 gives 960 × 65535 / 1919 = 32784.
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1;
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1;
    INPUT inputs[3] = {};
    for (INPUT &input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = LONG(screen.x * 65535 / std::max(width, 1));
        input.mi.dy = LONG(screen.y * 65535 / std::max(height, 1));
        input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    }
    // Move, then press, then release, sent as one batch so no other input falls between them.
    inputs[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
    inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    SendInput(3, inputs, sizeof(INPUT));
}

// The entry's place on screen: the menu it is in shows by then.
bool EntryCentre(HMENU menu, int position, POINT &centre)
{
    // GetMenuItemRect fails while the menu holding the entry does not show, which is what the When
    // in ClickThrough waits on.
    RECT rect{};
    if (!GetMenuItemRect(nullptr, menu, UINT(position), &rect))
        return false;
    // The midpoint: a rectangle from (10, 40) to (110, 60) gives (60, 50).
    centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    return true;
}

// The chain of clicks that chooses an entry: its submenus' entries first, one click each
// once the menu it is in shows; what is still open afterwards (a disabled entry) is closed.
std::vector<std::unique_ptr<Scheduled>> choosing;

// Takes the first step and schedules the rest from inside its action, so each click waits until
// the menu it targets is on screen; clicking a submenu's entry opens that submenu for the next
// step.
void ClickThrough(std::vector<std::pair<HMENU, int>> path)
{
    if (path.empty()) {
        // After the last click a menu can still show, as when a disabled entry was clicked; it is
        // ended 300 ms later.
        choosing.push_back(Later([] { CloseMenus(); }, 300ms));
        return;
    }
    const auto [menu, position] = path.front();
    path.erase(path.begin());
    choosing.push_back(When(
        [menu, position] {
            POINT centre;
            return OpenMenuWindow() && EntryCentre(menu, position, centre);
        },
        [menu, position, rest = std::move(path)] {
            POINT centre{};
            EntryCentre(menu, position, centre);
            ClickAt(centre);
            ClickThrough(rest);
        }));
}

// Where the entry at position of menu sits among root's submenus: the entries to click.
bool PathTo(HMENU root, HMENU menu, int position, std::vector<std::pair<HMENU, int>> &path)
{
    if (root == menu) {
        path.push_back({menu, position});
        return true;
    }
    for (int i = 0; i < GetMenuItemCount(root); ++i) {
        HMENU sub = GetSubMenu(root, i);
        if (!sub)
            continue;
        path.push_back({root, i});
        if (PathTo(sub, menu, position, path))
            return true;
        // This submenu did not hold the entry, so its step comes off the path before the next one
        // is tried.
        path.pop_back();
    }
    return false;
}

} // namespace

void Prepare() {}

void Install()
{
    // On this thread only; every box a test shows on its own thread passes through
    // WatchForErrorBoxes.
    errorBoxHook = SetWindowsHookExW(WH_CBT, WatchForErrorBoxes, nullptr, GetCurrentThreadId());
}

void Press(Key key, unsigned modifiers)
{
    // Indexed by the Key's numeric value, so each position here is the virtual key sent for that
    // value.
    static constexpr UINT keys[] = {VK_TAB,  VK_RETURN, VK_ESCAPE, VK_LEFT, VK_RIGHT, VK_UP,
                                    VK_DOWN, VK_HOME,   VK_END,    VK_F10,  VK_APPS};
    Stroke(keys[static_cast<int>(key)], modifiers);
}

void Press(char16_t character, unsigned modifiers)
{
    // The low byte is the virtual key; -1 means no key on the current layout types the character.
    // The shift state in the high byte is not used: the caller gives the modifiers.
    const SHORT scanned = VkKeyScanW(wchar_t(character));
    ASSERT_NE(scanned, -1) << "no key types " << int(character);
    Stroke(UINT(scanned & 0xFF), modifiers);
}

void Type(std::u16string_view text)
{
    for (const char16_t character : text) {
        // A line break is typed as Enter.
        if (character == u'\n') {
            Press(Key::Enter);
            continue;
        }
        const SHORT scanned = VkKeyScanW(wchar_t(character));
        ASSERT_NE(scanned, -1) << "no key types " << int(character);
        // Bit 0x100 of the scan result asks for Shift, so "A" goes as Shift+A; no other modifier
        // is pressed.
        Stroke(UINT(scanned & 0xFF), (scanned & 0x100) ? Shift : NoModifier);
    }
}

bool RunUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline)
{
    const Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        // Dispatching comes before the check, so a condition already true returns at once, and a
        // true result wins even past the deadline.
        DispatchPending();
        if (condition())
            return true;
        if (Clock::now() > end)
            return false;
        // Sleeps up to 10 ms or until input or a posted message arrives, so timers and the
        // driver's own posts wake it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::unique_ptr<Scheduled> Later(std::function<void()> action, std::chrono::milliseconds delay)
{
    // No condition, the delay as the period and a deadline that is never reached: the action runs
    // once, on the first tick.
    return std::make_unique<Win32Scheduled>(nullptr, std::move(action), delay,
                                            Clock::time_point::max());
}

std::unique_ptr<Scheduled> When(std::function<bool()> condition, std::function<void()> action,
                                std::chrono::milliseconds deadline)
{
    // The condition is polled every 10 ms until it holds or the deadline passes.
    return std::make_unique<Win32Scheduled>(std::move(condition), std::move(action), 10ms,
                                            Clock::now() + deadline);
}

bool Show(toolkit::TForm &form)
{
    // The form must also be brought to the front, since Show counts only once it is the active
    // window.
    form.Peer()->Show(SW_SHOWNORMAL);
    SetForegroundWindow(FormHandle(form));
    return RunUntil([&form] { return Active(form); });
}

void Hide(toolkit::TForm &form)
{
    ShowWindow(FormHandle(form), SW_HIDE);
    // Dispatches the messages the hiding produced before returning.
    DispatchPending();
}

bool Visible(const toolkit::TForm &form)
{
    return IsWindowVisible(FormHandle(form));
}

bool Enabled(const toolkit::TForm &form)
{
    return IsWindowEnabled(FormHandle(form));
}

bool Active(const toolkit::TForm &form)
{
    return GetActiveWindow() == FormHandle(form);
}

void PressCloseBox(toolkit::TForm &form)
{
    // Posted as the close box would send it; it is handled by the next dispatch, not before this
    // returns.
    PostMessageW(FormHandle(form), WM_SYSCOMMAND, SC_CLOSE, 0);
}

Rect Bounds(const toolkit::TControl &control)
{
    const toolkit::TControlPeer *peer = PeerOf(control);
    // The peer's own bounds, kept as they are for a control that has no window.
    RECT bounds = peer->Bounds();
    if (HWND window = peer->Handle()) {
        // Where the system shows it, on the window it is a child of.
        GetWindowRect(window, &bounds);
        // The window's screen rectangle is mapped into its parent's client area: (300, 200)–(440,
        // 290) under a client origin at (212, 192) becomes (88, 8)–(228, 98), or Rect{88, 8, 140,
        // 90}.
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT *>(&bounds), 2);
        const POINT origin = peer->Form()->ScrollOrigin();
        // A control placed straight on the form has the form's scroll origin taken off.
        if (!peer->Parent())
            OffsetRect(&bounds, -origin.x, -origin.y);
    }
    return {int(bounds.left), int(bounds.top), int(bounds.right - bounds.left),
            int(bounds.bottom - bounds.top)};
}

toolkit::TControl *Parent(const toolkit::TControl &control)
{
    const toolkit::TControlPeer *peer = PeerOf(control);
    toolkit::TControlPeer *parent = peer->Parent();
    if (HWND window = peer->Handle()) {
        // A windowed control must be a child of its parent's surface, or of the form's window when
        // it has no parent.
        HWND surface = parent ? parent->Surface() : peer->Form()->Handle();
        EXPECT_EQ(GetParent(window), surface) << "a child of another window than its parent's";
    }
    return parent ? parent->Control() : nullptr;
}

toolkit::TControl *FocusedControl()
{
    HWND focus = GetFocus();
    // Focus outside every toolkit form answers null.
    if (!focus || !toolkit::TFormPeer::FromHandle(GetAncestor(focus, GA_ROOT)))
        return nullptr;
    // The peer pointer is kept in GWLP_USERDATA; it counts only when that peer's window is the
    // focused one, otherwise the answer is null.
    auto *peer = reinterpret_cast<toolkit::TControlPeer *>(GetWindowLongPtrW(focus, GWLP_USERDATA));
    return peer && peer->Handle() == focus ? peer->Control() : nullptr;
}

bool ShowsCursor(const toolkit::TControl &control, const toolkit::HCURSOR &cursor)
{
    // The mouse over the control's middle, and the window asked what to show there.
    const toolkit::TControlPeer *peer = PeerOf(control);
    // A windowless control is asked through the surface it draws on, and its bounds are in that
    // surface's coordinates; a windowed control uses its own client area, from (0, 0).
    HWND surface = peer->Handle() ? peer->Handle() : peer->Surface();
    const Rect bounds = Bounds(control);
    POINT middle{bounds.Left + bounds.Width / 2, bounds.Top + bounds.Height / 2};
    if (peer->Handle())
        middle = {bounds.Width / 2, bounds.Height / 2};
    ClientToScreen(surface, &middle);
    SetCursorPos(middle.x, middle.y);
    // Clearing the cursor first means a cursor left from before cannot pass for the answer.
    SetCursor(nullptr);
    SendMessageW(surface, WM_SETCURSOR, reinterpret_cast<WPARAM>(surface),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ::HCURSOR shown = GetCursor();
    ::HCURSOR wanted = cursor ? cursor->Handle() : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // With no cursor wanted, both the system cursor loaded here and no cursor at all count as a
    // match.
    return shown == wanted || (!cursor && shown == nullptr);
}

std::vector<MenuEntry> Entries(const toolkit::TMenuItem &menu)
{
    std::vector<MenuEntry> entries;
    HMENU handle = menu.Peer()->submenu;
    // An item without a submenu has no entries.
    if (!handle)
        return entries;
    for (int i = 0; i < GetMenuItemCount(handle); ++i)
        entries.push_back(EntryOf(handle, i));
    return entries;
}

bool MenuOpen()
{
    return OpenMenuWindow() != nullptr;
}

void Choose(toolkit::TMenuItem &item)
{
    const toolkit::TMenuItemPeer *peer = item.Peer();
    // An id of 0 marks an item that holds a submenu, not one that can be chosen.
    ASSERT_NE(peer->id, 0u) << "a menu, not an entry";
    ASSERT_TRUE(MenuOpen()) << "no menu is showing";
    // Dropping the last chain's schedules kills any timer of it still running.
    choosing.clear(); // the chain of the last choice has run
    std::vector<std::pair<HMENU, int>> path;
    // The path is looked for from the root menu of the item's session.
    ASSERT_TRUE(PathTo(peer->session->Menu(), peer->menu, peer->position, path));
    ClickThrough(std::move(path));
}

void CloseMenus()
{
    // EndMenu only when a menu shows; with none open this does nothing.
    if (MenuOpen())
        EndMenu();
}

} // namespace driver
