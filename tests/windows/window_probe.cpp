// Another Windows program looking at a program's windows, for the window's end-to-end tests:
//   window_probe TITLE   one JSON object: the screen's size, the total physical memory the
//                        system reports (GlobalMemoryStatusEx), and every visible top-level window
//                        titled exactly TITLE, as the system sees it: its class, its X window
//                        (under Wine), outer rectangle, client rectangle (screen coordinates),
//                        whether it takes input, its owner's title, and its child windows in Z
//                        order (class, text, rectangle, style, whether it has the focus), and
//                        whether its thread answered (when not, the texts it did not give are
//                        null)
//   window_probe TITLE --find-text TEXT FACE PIXELS
//                        where TEXT, drawn in the font FACE PIXELS high in the window text
//                        colour, shows on the window's face (the button face colour) in the
//                        client area of the window titled TITLE, as the screen shows it now:
//                        {"found": [[x, y], ...]}, the client coordinates of each place where
//                        every pixel of the text and of a blank margin round it matches. For
//                        text a window paints itself, which no child window holds.
// The texts are read with WM_GETTEXT, as another process reads an edit control's text.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::string Utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::string Json(const std::wstring &text)
{
    std::string out = "\"";
    for (const char c : Utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Json(const RECT &r)
{
    char text[96];
    std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return text;
}

// The window's text as its own window procedure gives it, or nothing when the window's thread
// does not answer within a second (busy starting, or hung): the probe never waits long.
std::optional<std::wstring> TextOf(HWND window)
{
    constexpr UINT limitMs = 1000;
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, limitMs, &length))
        return std::nullopt;
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, limitMs, &copied))
        return std::nullopt;
    text.resize(copied);
    return text;
}

// A top-level window's caption as the system keeps it, without asking the window.
std::wstring CaptionOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

struct Search {
    std::wstring title;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context)
{
    auto *search = reinterpret_cast<Search *>(context);
    if (IsWindowVisible(window) && CaptionOf(window) == search->title)
        search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM context)
{
    reinterpret_cast<std::vector<HWND> *>(context)->push_back(window);
    return TRUE;
}

std::string Describe(HWND window)
{
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    const HWND owner = GetWindow(window, GW_OWNER);

    // Wine's X11 driver keeps the X window that shows a top-level window as a property of it,
    // which tells whose window it is on the X side (_NET_WM_PID).
    const auto x11 =
        reinterpret_cast<unsigned long long>(GetPropW(window, L"__wine_x11_whole_window"));
    std::string out = "{\"class\": " + Json(ClassOf(window)) + ", \"x11\": " + std::to_string(x11) +
                      ", \"outer\": " + Json(outer) + ", \"client\": " + Json(client) +
                      ", \"enabled\": " + (IsWindowEnabled(window) ? "true" : "false") +
                      ", \"active\": " + (thread.hwndActive == window ? "true" : "false") +
                      ", \"owner\": " + (owner ? Json(CaptionOf(owner)) : "null") +
                      ", \"children\": [";
    std::vector<HWND> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    bool answered = true; // once the window's thread has not answered, it is not asked again
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::optional<std::wstring> text = answered ? TextOf(children[i]) : std::nullopt;
        answered = answered && text;
        RECT r{};
        GetWindowRect(children[i], &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&r), 2);
        char style[32];
        std::snprintf(style, sizeof style, "%lu", GetWindowLongW(children[i], GWL_STYLE));
        out += std::string(i ? ", " : "") + "{\"class\": " + Json(ClassOf(children[i])) +
               ", \"text\": " + (text ? Json(*text) : "null") + ", \"rect\": " + Json(r) +
               ", \"style\": " + style +
               ", \"visible\": " + (IsWindowVisible(children[i]) ? "true" : "false") +
               ", \"focused\": " + (thread.hwndFocus == children[i] ? "true" : "false") + "}";
    }
    return out + "], \"answered\": " + (answered ? "true" : "false") + "}";
}

// A 32-bit top-down bitmap, and its pixels.
struct Pixels {
    HBITMAP bitmap = nullptr;
    const DWORD *bits = nullptr;
    int width = 0;
    int height = 0;
    DWORD at(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
};

Pixels MakePixels(HDC dc, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    Pixels pixels;
    pixels.bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels.bits = static_cast<const DWORD *>(bits);
    pixels.width = width;
    pixels.height = height;
    return pixels;
}

int FindText(HWND window, const std::wstring &text, const std::wstring &face, int pixelHeight)
{
    constexpr int margin = 3;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);

    // The text as the window would draw it: transparent, on the face colour.
    const HFONT font = CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    SelectObject(dc, font);
    RECT extent{};
    DrawTextW(dc, text.c_str(), int(text.size()), &extent,
              DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    const Pixels sample = MakePixels(screen, extent.right + 2 * margin, extent.bottom + 2 * margin);
    SelectObject(dc, sample.bitmap);
    RECT all{0, 0, sample.width, sample.height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT place{margin, margin, margin + extent.right, margin + extent.bottom};
    DrawTextW(dc, text.c_str(), int(text.size()), &place, DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
    GdiFlush();

    // The client area as the screen shows it.
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    const Pixels shown = MakePixels(screen, client.right - client.left, client.bottom - client.top);
    SelectObject(dc, shown.bitmap);
    BitBlt(dc, 0, 0, shown.width, shown.height, screen, client.left, client.top, SRCCOPY);
    GdiFlush();

    std::printf("{\"found\": [");
    int found = 0;
    for (int y = 0; y + sample.height <= shown.height; ++y) {
        for (int x = 0; x + sample.width <= shown.width; ++x) {
            bool same = true;
            for (int j = 0; same && j < sample.height; ++j)
                for (int i = 0; same && i < sample.width; ++i)
                    same = shown.at(x + i, y + j) == sample.at(i, j);
            if (same)
                std::printf("%s[%d, %d]", found++ ? ", " : "", x + margin, y + margin);
        }
    }
    std::printf("]}\n");
    DeleteDC(dc);
    DeleteObject(sample.bitmap);
    DeleteObject(shown.bitmap);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    const bool findText = argc == 6 && std::wstring(argv[2]) == L"--find-text";
    if (argc != 2 && !findText) {
        std::fputs("usage: window_probe TITLE [--find-text TEXT FACE PIXELS]\n", stderr);
        return 2;
    }
    Search search{argv[1], {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    if (findText) {
        if (search.found.size() != 1) {
            std::fprintf(stderr, "window_probe: %zu windows of that title\n", search.found.size());
            return 1;
        }
        return FindText(search.found[0], argv[3], argv[4], _wtoi(argv[5]));
    }
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    std::printf("{\"screen\": [%d, %d], \"total_physical_bytes\": %llu, \"windows\": [",
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                static_cast<unsigned long long>(memory.ullTotalPhys));
    for (std::size_t i = 0; i < search.found.size(); ++i)
        std::printf("%s%s", i ? ", " : "", Describe(search.found[i]).c_str());
    std::printf("]}\n");
    return 0;
}
