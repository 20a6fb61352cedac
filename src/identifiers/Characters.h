// The characters written identifiers are made of and stand between: hex digits, ASCII case,
// the characters of a word, and the blanks. Every reader of identifiers in the program, the
// window's included, takes them from here.
#pragma once

#include <cstddef>
#include <string_view>

namespace identifiers {

inline constexpr std::string_view lowerHexDigits = "0123456789abcdef";
inline constexpr std::string_view upperHexDigits = "0123456789ABCDEF";

// c with an ASCII capital letter made small; every other byte as it is.
constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a hex digit in either case, or -1.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiLower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// An ASCII letter, digit or underscore: what a C identifier is made of, and what makes a word
// for the search of identifiers in text (as grep -w has it).
constexpr bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length in bytes of the blank that starts at text[at] (UTF-8), or 0 when none does.
// The blanks: ASCII space, tab, line feed, vertical tab, form feed and carriage return, and the
// Unicode spaces that text pasted from web pages and word processors brings: the no-break
// space U+00A0, U+1680, the typographic spaces U+2000 to U+200A, U+202F, U+205F, the
// ideographic space U+3000, and U+FEFF (a byte order mark at the start of a file). The other
// zero-width characters (U+200B to U+200D, U+2060) are not blanks.
constexpr std::size_t BlankAt(std::string_view text, std::size_t at)
{
    const std::size_t left = text.size() - at;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    switch (byte(0)) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return 1;
    case 0xC2: // U+00A0
        return left >= 2 && byte(1) == 0xA0 ? 2 : 0;
    case 0xE1: // U+1680
        return left >= 3 && byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
    case 0xE2: // U+2000 to U+200A, U+202F, U+205F
        if (left < 3)
            return 0;
        if (byte(1) == 0x80 && (byte(2) <= 0x8A || byte(2) == 0xAF))
            return byte(2) >= 0x80 ? 3 : 0;
        return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;
    case 0xE3: // U+3000
        return left >= 3 && byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
    case 0xEF: // U+FEFF
        return left >= 3 && byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0;
    default:
        return 0;
    }
}

} // namespace identifiers
