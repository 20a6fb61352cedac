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

#include <oleauto.h>

namespace toolkit {

namespace {

using HostProviderFromHwnd = HRESULT(WINAPI *)(HWND, IUnknown **);
using RaiseNotificationEvent = HRESULT(WINAPI *)(IUnknown *, int kind, int processing, BSTR text,
                                                 BSTR activity);
using ClientsAreListening = BOOL(WINAPI *)();

constexpr int NotificationKindActionCompleted = 2;
constexpr int NotificationProcessingMostRecent = 3;

struct UiAutomation {
    HostProviderFromHwnd hostProvider = nullptr;
    RaiseNotificationEvent raise = nullptr;
    ClientsAreListening listening = nullptr;

    UiAutomation()
    {
        HMODULE library =
            LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library)
            return;
        const auto find = [library]<class Function>(Function &function, const char *name) {
            function = reinterpret_cast<Function>(
                reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
        };
        find(hostProvider, "UiaHostProviderFromHwnd");
        find(raise, "UiaRaiseNotificationEvent");
        find(listening, "UiaClientsAreListening");
    }
};

} // namespace

void InstallAccessibleInterfaces() {}

// The system tells readers where the focus is whenever they connect.
void AnnounceTheFocusOnConnecting() {}

void Announce(const String &text)
{
    static const UiAutomation automation;
    if (!automation.hostProvider || !automation.raise)
        return;
    if (automation.listening && !automation.listening())
        return;
    HWND window = GetFocus();
    if (!window)
        window = GetActiveWindow();
    IUnknown *provider = nullptr;
    if (!window || FAILED(automation.hostProvider(window, &provider)) || !provider)
        return;
    BSTR spoken = SysAllocString(Wide(text));
    BSTR activity = SysAllocString(L"NuveltStampwell.Announcement");
    automation.raise(provider, NotificationKindActionCompleted, NotificationProcessingMostRecent,
                     spoken, activity);
    SysFreeString(spoken);
    SysFreeString(activity);
    provider->Release();
}

} // namespace toolkit
