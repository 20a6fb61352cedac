// The clipboard as Unicode text (CF_UNICODETEXT), opened with the application's window as its
// owner; under Wine that is what makes the text reach the X11 clipboard.
#include "toolkit/Clipboard.h"

#include "toolkit/win32/Peers.h"

#include <cstring>

namespace toolkit {

namespace {

// Another program may hold the clipboard for a moment: a few tries, a few milliseconds apart.
bool OpenTheClipboard(HWND owner)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(5);
    }
    return false;
}

} // namespace

void TClipboard::SetAsText(const String &text)
{
    HWND owner = Application && Application->Peer() ? Application->Peer()->Handle() : nullptr;
    if (!OpenTheClipboard(owner))
        return;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

String TClipboard::AsText() const
{
    if (!OpenTheClipboard(nullptr))
        return {};
    String text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *units = static_cast<const char16_t *>(GlobalLock(data))) {
            const std::size_t capacity = GlobalSize(data) / sizeof(char16_t);
            std::size_t length = 0;
            while (length < capacity && units[length] != u'\0')
                ++length;
            text.assign(units, length);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TClipboard *Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}

} // namespace toolkit
