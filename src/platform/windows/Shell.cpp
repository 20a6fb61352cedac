// Windows: shell32's ShellExecuteA, for mailto: links only.
#include "platform/Shell.h"

#include <string>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace platform {

namespace {

constexpr char mailScheme[] = "mailto:";

// URI schemes are compared without regard to case.
bool IsMailLink(const char *url)
{
    for (std::size_t i = 0; i + 1 < sizeof mailScheme; ++i) {
        const char c = url[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != mailScheme[i])
            return false;
    }
    return true;
}

// The link as the ANSI call reads it: bytes beyond ASCII (our text is UTF-8) and control
// characters become %XX escapes, which is how a mailto: link carries them, so that no code
// page reinterprets them on the way to the mail program.
std::string Escaped(const char *url)
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::string link;
    for (const char *c = url; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte >= 0x7F) {
            link += '%';
            link += digits[byte >> 4];
            link += digits[byte & 0x0F];
        } else {
            link += *c;
        }
    }
    return link;
}

} // namespace

bool ShellExecuteA(const char *url)
{
    if (url == nullptr || !IsMailLink(url))
        return false;
    const std::string link = Escaped(url);
    // The window the user is working in owns whatever the shell shows, a message that no mail
    // program is set up for example.
    const HINSTANCE result =
        ::ShellExecuteA(::GetActiveWindow(), "open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success; the type is a handle only for compatibility.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace platform
