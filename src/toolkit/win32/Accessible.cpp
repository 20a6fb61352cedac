// Screen readers on Windows: the system's own support of its standard controls (MSAA and UI
// Automation's proxies for BUTTON and EDIT, the dialog's focus) needs nothing from the program.
// What it does not cover is saying a new identifier without moving the focus: UI Automation's
// notification event (Windows 10 1709 and later), which Narrator and NVDA speak. It is looked
// up at run time, so the program still starts where uiautomationcore.dll or the call is missing.
//
// Wine 8.0's uiautomationcore.dll has UiaHostProviderFromHwnd and UiaClientsAreListening but no
// UiaRaiseNotificationEvent, so under Wine nothing is raised; the event itself can only be
// heard on Windows.
#include "toolkit/Accessible.h"

#include "toolkit/win32/Peers.h"

#include <oleauto.h> // BSTR and IUnknown; oleaut32 itself is loaded at run time

namespace toolkit {

namespace {

using HostProviderFromHwnd = HRESULT(WINAPI *)(HWND, IUnknown **);
using RaiseNotificationEvent = HRESULT(WINAPI *)(IUnknown *, int kind, int processing, BSTR text,
                                                 BSTR activity);
using ClientsAreListening = BOOL(WINAPI *)();
using AllocString = BSTR(WINAPI *)(const OLECHAR *);
using FreeString = void(WINAPI *)(BSTR);

constexpr int NotificationKindActionCompleted = 2;
constexpr int NotificationProcessingMostRecent = 3;

// The calls, looked up on the first announcement: nothing of UI Automation is loaded before.
struct UiAutomation {
    HostProviderFromHwnd hostProvider = nullptr;
    RaiseNotificationEvent raiseNotification = nullptr;
    ClientsAreListening listening = nullptr;
    AllocString allocString = nullptr;
    FreeString freeString = nullptr;

    UiAutomation()
    {
        HMODULE automation =
            LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        HMODULE strings = LoadLibraryExW(L"oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!automation || !strings)
            return;
        const auto find = []<class Function>(HMODULE library, Function &function,
                                             const char *name) {
            function = reinterpret_cast<Function>(
                reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
        };
        find(automation, hostProvider, "UiaHostProviderFromHwnd");
        find(automation, raiseNotification, "UiaRaiseNotificationEvent");
        find(automation, listening, "UiaClientsAreListening");
        find(strings, allocString, "SysAllocString");
        find(strings, freeString, "SysFreeString");
    }

    bool Usable() const { return hostProvider && raiseNotification && allocString && freeString; }
};

} // namespace

void InstallAccessibleInterfaces() {}

// The system tells readers where the focus is whenever they connect.
void AnnounceTheFocusOnConnecting() {}

void Announce(const String &text)
{
    static const UiAutomation automation;
    if (!automation.Usable())
        return;
    if (automation.listening && !automation.listening())
        return;
    HWND window = GetFocus();
    if (!window)
        window = GetActiveWindow();
    IUnknown *provider = nullptr;
    if (!window || FAILED(automation.hostProvider(window, &provider)) || !provider)
        return;
    BSTR spoken = automation.allocString(Wide(text));
    BSTR activity = automation.allocString(L"NuveltStampwell.Announcement");
    automation.raiseNotification(provider, NotificationKindActionCompleted,
                                 NotificationProcessingMostRecent, spoken, activity);
    automation.freeString(spoken);
    automation.freeString(activity);
    provider->Release();
}

} // namespace toolkit
