/* The reference for the start-up benchmark under Wine: a bare Win32 window with the main
   window's four controls at their places (three buttons and a multi-line edit control, in the
   system's GUI font), a message loop through the dialog manager, and nothing else. */
#include <windows.h>

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static void AddControl(HWND parent, const wchar_t *cls, const wchar_t *text, DWORD style, int x,
                       int y, int width, int height)
{
    HWND control = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y,
                                   width, height, parent, NULL, GetModuleHandleW(NULL), NULL);
    SendMessageW(control, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    WNDCLASSW cls = {0};
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    cls.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    cls.lpszClassName = L"BareWindow";
    RegisterClassW(&cls);
    HWND window =
        CreateWindowExW(0, L"BareWindow", L"Bare window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 362, 132, NULL, NULL, instance, NULL);
    AddControl(window, L"BUTTON", L"&New", BS_DEFPUSHBUTTON, 8, 8, 75, 25);
    AddControl(window, L"BUTTON", L"&About", BS_PUSHBUTTON, 8, 40, 75, 25);
    AddControl(window, L"BUTTON", L"&Close", BS_PUSHBUTTON, 8, 72, 75, 25);
    AddControl(window, L"EDIT", L"", WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 88,
               8, 257, 90);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return (int)message.wParam;
}
