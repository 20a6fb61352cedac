#include "toolkit/Application.h"

#include "platform/Com.h"
#include "toolkit/win32/Peers.h"

#include <algorithm>
#include <commctrl.h>

namespace toolkit {

TApplication *Application = nullptr;

namespace {

const wchar_t ApplicationClass[] = L"NuveltStampwellApplication";

// The start-up show command of step "Run": the one in the process's start-up information
// when it carries one, SW_SHOWDEFAULT otherwise.
int StartupShowCommand()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    const int given =
        (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    switch (given) {
    case SW_SHOWMAXIMIZED:
        return SW_SHOWMAXIMIZED;
    case SW_SHOWMINNOACTIVE:
        // A task-bar button only; restoring it shows the window in its normal state.
        return SW_SHOWMINNOACTIVE;
    default:
        return SW_SHOWNORMAL;
    }
}

bool IsKeyMessage(UINT message)
{
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

} // namespace

// The application's own window: invisible (message-only), the owner of what the program puts on
// the clipboard.
TApplicationPeer::TApplicationPeer()
{
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = ApplicationClass;
    RegisterClassExW(&windowClass);
    handle_ = CreateWindowExW(0, ApplicationClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
}

TApplicationPeer::~TApplicationPeer()
{
    if (handle_)
        DestroyWindow(handle_);
}

void TApplicationPeer::Forget(TFormPeer *form)
{
    std::erase(forms, form);
    if (mainForm == form)
        mainForm = nullptr;
}

// The system's dialog manager does the keys of a dialog (IsDialogMessage); the window's own keys
// come first (TFormPeer::OwnKey).
void TApplicationPeer::Dispatch(MSG &message)
{
    if (HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr) {
        if (TFormPeer *form = TFormPeer::FromHandle(root)) {
            if (IsKeyMessage(message.message) && form->OwnKey(message))
                return;
            if (IsDialogMessageW(root, &message))
                return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

TApplication::TApplication(const char *) : peer_(std::make_unique<TApplicationPeer>())
{
    Application = this;
}

// Windows has no options of the toolkit's own on the command line.
TApplication::TApplication(int &, char **) : TApplication("NuveltStampwell") {}

TApplication::~TApplication()
{
    // Windows go first, then the identifier services of this thread.
    const std::vector<TFormPeer *> forms = peer_->forms;
    for (TFormPeer *form : forms)
        if (std::find(peer_->forms.begin(), peer_->forms.end(), form) != peer_->forms.end())
            delete form->Form();
    if (comInitialized_)
        platform::CoUninitialize();
    peer_.reset();
    Application = nullptr;
}

// Windows knows a program by its executable: its version information names it, the icon group
// is a resource of it, and shortcuts and the task bar go by its path.
void TApplication::SetName(const String &) {}
void TApplication::SetVersion(const String &) {}
void TApplication::SetDesktopId(const String &) {}

void TApplication::SetIcon(const char *name)
{
    peer_->iconName = name ? name : "";
}

void TApplication::Own(TForm *form)
{
    peer_->forms.push_back(form->Peer());
}

TForm *TApplication::MainForm() const
{
    return peer_->mainForm ? peer_->mainForm->Form() : nullptr;
}

void TApplication::MakeMainForm(TForm *form)
{
    peer_->mainForm = form->Peer(); // its window exists from its making on, still hidden
}

int TApplication::Run()
{
    if (!peer_->mainForm)
        return 0;
    peer_->mainForm->Show(StartupShowCommand());
    MSG message{};
    while (!terminated_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0)
            break;
        peer_->Dispatch(message);
    }
    return 0;
}

void TApplication::Terminate()
{
    if (!terminated_)
        PostQuitMessage(0);
    terminated_ = true;
}

// A stop icon and one OK button (flags 0x10), over the active window.
void TApplication::ShowException(const String &message)
{
    MessageBoxW(GetActiveWindow(), Wide(ErrorBoxText(message)), Wide(title_), MB_ICONSTOP | MB_OK);
}

} // namespace toolkit
