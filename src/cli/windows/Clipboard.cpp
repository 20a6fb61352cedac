// HandToClipboard (ClipboardHandOver.h) for Windows: the Win32 clipboard, which keeps the text
// after the program ends, so nothing of ours stays behind (but, with --notify, the notifier
// that shows the balloon for a few seconds: Notifier.h). The clipboard is opened with a
// window of ours as its owner (a message-only window is enough), which SetClipboardData needs.
// user32.dll, which has the clipboard and the windows, is loaded only here: a run without
// --copy does not pay for setting up the window system (much of a start under Wine).
#include "cli/ClipboardHandOver.h"
#include "cli/windows/Notifier.h"
#include "cli/windows/SystemLibrary.h"
#include "text/windows/SystemErrors.h"
#include "text/windows/Utf16.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <windows.h>

namespace cli {

namespace {

// How long another program may hold the clipboard open before we give up.
constexpr auto busyLimit = std::chrono::seconds(5);
constexpr auto busyPause = std::chrono::milliseconds(20);

std::string SystemWords(DWORD code)
{
    const std::string words = text::windows::SystemErrorWords(code);
    return words.empty() ? "system error " + std::to_string(code) : words;
}

// What we use of user32.dll.
struct User32 : windows::SystemLibrary {
    User32() : SystemLibrary(L"user32.dll") {}
    decltype(&::CreateWindowExW) CreateWindowExW =
        Get<decltype(::CreateWindowExW)>("CreateWindowExW");
    decltype(&::DestroyWindow) DestroyWindow = Get<decltype(::DestroyWindow)>("DestroyWindow");
    decltype(&::OpenClipboard) OpenClipboard = Get<decltype(::OpenClipboard)>("OpenClipboard");
    decltype(&::EmptyClipboard) EmptyClipboard = Get<decltype(::EmptyClipboard)>("EmptyClipboard");
    decltype(&::SetClipboardData) SetClipboardData =
        Get<decltype(::SetClipboardData)>("SetClipboardData");
    decltype(&::CloseClipboard) CloseClipboard = Get<decltype(::CloseClipboard)>("CloseClipboard");

    bool Loaded() const
    {
        return CreateWindowExW && DestroyWindow && OpenClipboard && EmptyClipboard &&
               SetClipboardData && CloseClipboard;
    }
};

// The owner the clipboard is opened with, destroyed at the end of the scope.
class OwnerWindow {
public:
    explicit OwnerWindow(const User32 &user32)
        : user32_(user32),
          window_(user32.CreateWindowExW(0, L"STATIC", L"stampwell", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, ::GetModuleHandleW(nullptr), nullptr))
    {
    }
    ~OwnerWindow()
    {
        if (window_)
            user32_.DestroyWindow(window_);
    }
    OwnerWindow(const OwnerWindow &) = delete;
    OwnerWindow &operator=(const OwnerWindow &) = delete;
    HWND Handle() const { return window_; }

private:
    const User32 &user32_;
    HWND window_;
};

// The text as CF_UNICODETEXT wants it: UTF-16 in movable global memory, NUL-terminated.
HGLOBAL UnicodeText(std::string_view text)
{
    const std::wstring wide = text::windows::Utf16(text);
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr)
        return nullptr;
    auto *at = static_cast<wchar_t *>(::GlobalLock(memory));
    std::memcpy(at, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    return memory;
}

} // namespace

int HandToClipboard(std::string_view text, bool notify, const Messenger &messenger)
{
    const User32 user32;
    if (!user32.Loaded()) {
        messenger.Say("no clipboard to reach: user32.dll: " + SystemWords(::GetLastError()));
        return 1;
    }
    const OwnerWindow owner(user32);
    if (owner.Handle() == nullptr) {
        messenger.Say("no clipboard to reach: " + SystemWords(::GetLastError()));
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + busyLimit;
    while (!user32.OpenClipboard(owner.Handle())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            messenger.Say("the clipboard is held open by another program (for " +
                          std::to_string(busyLimit.count()) +
                          " seconds): " + SystemWords(::GetLastError()));
            return 1;
        }
        std::this_thread::sleep_for(busyPause);
    }
    const HGLOBAL memory = UnicodeText(text);
    DWORD failure = memory == nullptr ? ::GetLastError() : 0;
    if (memory != nullptr &&
        (!user32.EmptyClipboard() || !user32.SetClipboardData(CF_UNICODETEXT, memory))) {
        failure = ::GetLastError();
        ::GlobalFree(memory); // still ours: the clipboard did not take it
    }
    user32.CloseClipboard();
    if (failure != 0 || memory == nullptr) {
        messenger.Say("cannot put the text on the clipboard: " + SystemWords(failure));
        return 1;
    }
    // A notification is a courtesy: when it cannot be shown, the copy has still been made.
    if (notify)
        windows::StartCopiedNotification(text);
    return 0;
}

} // namespace cli
