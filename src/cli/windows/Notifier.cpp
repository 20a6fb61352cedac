#include "cli/windows/Notifier.h"

#include "StampwellVersion.h"
#include "cli/windows/SystemLibrary.h"
#include "notification/CopiedText.h"
#include "text/windows/CommandLine.h"
#include "text/windows/Utf16.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace cli::windows {

namespace {

// How long the notifier waits for Windows to say the balloon has ended, then removes it.
constexpr UINT timeLimitMs = 10'000;
constexpr UINT timeLimitTimer = 1;
// The message the notification area sends our window about the icon and its balloon.
constexpr UINT iconMessage = WM_APP + 1;
// The icon resource the executable carries (resources/version/windows/stampwell.rc.in).
constexpr WORD programIcon = 1;

// What the notifier uses of user32.dll and shell32.dll.
struct User32 : SystemLibrary {
    User32() : SystemLibrary(L"user32.dll") {}
#define STAMPWELL_USER32(name) decltype(&::name) name = Get<decltype(::name)>(#name)
    STAMPWELL_USER32(RegisterClassExW);
    STAMPWELL_USER32(CreateWindowExW);
    STAMPWELL_USER32(DestroyWindow);
    STAMPWELL_USER32(DefWindowProcW);
    STAMPWELL_USER32(GetMessageW);
    STAMPWELL_USER32(DispatchMessageW);
    STAMPWELL_USER32(PostQuitMessage);
    STAMPWELL_USER32(SetTimer);
    STAMPWELL_USER32(LoadImageW);
    STAMPWELL_USER32(GetSystemMetrics);
    STAMPWELL_USER32(DestroyIcon);
#undef STAMPWELL_USER32
    bool Loaded() const
    {
        return RegisterClassExW && CreateWindowExW && DestroyWindow && DefWindowProcW &&
               GetMessageW && DispatchMessageW && PostQuitMessage && SetTimer && LoadImageW &&
               GetSystemMetrics && DestroyIcon;
    }
};

struct Shell32 : SystemLibrary {
    Shell32() : SystemLibrary(L"shell32.dll") {}
    decltype(&::Shell_NotifyIconW) Shell_NotifyIconW =
        Get<decltype(::Shell_NotifyIconW)>("Shell_NotifyIconW");
};

// The window procedure has no place for a pointer of ours but a global: one notifier per
// process.
const User32 *user32 = nullptr;
int outcome = notifierTimeLimit;

LRESULT CALLBACK NotifierWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == iconMessage) {
        // The event is lParam, or its low word with NOTIFYICON_VERSION_4.
        switch (LOWORD(lParam)) {
        case NIN_BALLOONTIMEOUT:
        case NIN_BALLOONUSERCLICK:
        case NIN_BALLOONHIDE:
            outcome = notifierDone;
            user32->PostQuitMessage(0);
            return 0;
        default:
            return 0;
        }
    }
    if (message == WM_TIMER && wParam == timeLimitTimer) {
        outcome = notifierTimeLimit;
        user32->PostQuitMessage(0);
        return 0;
    }
    return user32->DefWindowProcW(window, message, wParam, lParam);
}

// text in a fixed field of capacity characters, NUL included: cut short with an ellipsis
// when it does not fit, never between the halves of a surrogate pair.
template <std::size_t capacity> void Fill(wchar_t (&field)[capacity], std::wstring_view text)
{
    if (text.size() >= capacity) {
        std::size_t keep = capacity - 2;
        if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
            --keep;
        const std::wstring cut = std::wstring(text.substr(0, keep)) + L'\u2026';
        return Fill(field, cut);
    }
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = L'\0';
}

// The path of this executable; empty when it cannot be had.
std::wstring ThisExecutable()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

} // namespace

bool StartCopiedNotification(std::string_view copied)
{
    const std::wstring executable = ThisExecutable();
    if (executable.empty())
        return false;
    // The fields the balloon has room for bound what goes on the command line.
    NOTIFYICONDATAW fields{};
    Fill(fields.szInfoTitle, text::windows::Utf16(notification::SummaryOfLines(copied)));
    Fill(fields.szInfo, text::windows::Utf16(notification::BodyOfLines(copied)));
    // The program's own path is argument 0, read up to its closing quote, which no path holds.
    std::wstring commandLine = L"\"" + executable + L"\" " + std::wstring(notifierArgument) + L" " +
                               text::windows::QuotedArgument(fields.szInfoTitle) + L" " +
                               text::windows::QuotedArgument(fields.szInfo);
    // In the system's folder, so that the notifier holds no folder of the user's; without a
    // console (DETACHED_PROCESS: CREATE_NO_WINDOW would be ignored beside it) and inheriting no
    // handle, so that nothing waiting for our output waits for the notifier too.
    wchar_t folder[MAX_PATH + 1];
    const bool haveFolder = ::GetSystemDirectoryW(folder, MAX_PATH + 1) != 0;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          DETACHED_PROCESS, nullptr, haveFolder ? folder : nullptr, &startup,
                          &started))
        return false;
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

int ShowNotification(const wchar_t *summary, const wchar_t *body)
{
    static const User32 loadedUser32;
    const Shell32 shell32;
    if (!loadedUser32.Loaded() || !shell32.Shell_NotifyIconW)
        return notifierNoIcon;
    user32 = &loadedUser32;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = NotifierWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"StampwellNotifier";
    if (!user32->RegisterClassExW(&windowClass))
        return notifierNoIcon;
    // Never shown: it receives what the notification area says of the icon.
    const HWND window =
        user32->CreateWindowExW(0, windowClass.lpszClassName, L"stampwell", WS_OVERLAPPED, 0, 0, 0,
                                0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return notifierNoIcon;

    const auto icon = [&](int width, int height) {
        return static_cast<HICON>(user32->LoadImageW(instance, MAKEINTRESOURCEW(programIcon),
                                                     IMAGE_ICON, user32->GetSystemMetrics(width),
                                                     user32->GetSystemMetrics(height), 0));
    };
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    data.uCallbackMessage = iconMessage;
    data.hIcon = icon(SM_CXSMICON, SM_CYSMICON);
    data.hBalloonIcon = icon(SM_CXICON, SM_CYICON);
    Fill(data.szTip, text::windows::Utf16(stampwell::version::ProductTitle));
    Fill(data.szInfoTitle, summary);
    Fill(data.szInfo, body);
    // The program's icon in the balloon too (the large one where Windows shows one).
    data.dwInfoFlags = data.hBalloonIcon ? NIIF_USER | NIIF_LARGE_ICON : NIIF_INFO;

    int status = notifierNoIcon;
    if (shell32.Shell_NotifyIconW(NIM_ADD, &data)) {
        outcome = notifierTimeLimit;
        if (user32->SetTimer(window, timeLimitTimer, timeLimitMs, nullptr) != 0) {
            MSG message;
            while (user32->GetMessageW(&message, nullptr, 0, 0) > 0)
                user32->DispatchMessageW(&message);
        }
        status = outcome;
        shell32.Shell_NotifyIconW(NIM_DELETE, &data);
    }
    user32->DestroyWindow(window);
    for (const HICON each : {data.hIcon, data.hBalloonIcon})
        if (each)
            user32->DestroyIcon(each);
    return status;
}

} // namespace cli::windows
