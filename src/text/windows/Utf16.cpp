/*
 * Converts between UTF-8 and the wide strings Win32 takes, with the system's converter: each call
 * first asks for the output size, then converts into a buffer of that size.
 */
#include "text/windows/Utf16.h"

#include <climits>
#include <windows.h>

namespace text::windows {

std::wstring Utf16(std::string_view utf8)
{
    std::wstring wide;
    // Larger texts go over in pieces; no piece ends inside a UTF-8 sequence.
    while (!utf8.empty()) {
        std::size_t piece = std::min<std::size_t>(utf8.size(), INT_MAX / 2);
        // The cap keeps the length within the int the call takes; stepping back over continuation
        // bytes (10xxxxxx) makes the piece end just before a lead byte.
        while (piece < utf8.size() && (static_cast<unsigned char>(utf8[piece]) & 0xC0) == 0x80)
            --piece;
        const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(piece), nullptr, 0);
        const std::size_t at = wide.size();
        // The wide string grows by this piece's units, and the piece is converted in place behind
        // the text already there.
        wide.resize(at + std::size_t(units));
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(piece), wide.data() + at, units);
        utf8.remove_prefix(piece);
    }
    return wide;
}

std::string Utf8(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

} // namespace text::windows
