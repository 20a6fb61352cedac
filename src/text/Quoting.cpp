#include "text/Quoting.h"

#include <algorithm>
#include <cstdint>

namespace text {

namespace {

// The code point of the UTF-8 sequence at the start of text and its length; length 0 when
// the sequence is invalid, overlong, a surrogate or beyond U+10FFFF.
struct Decoded {
    std::uint32_t point = 0;
    std::size_t length = 0;
};
Decoded Decode(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    Decoded decoded;
    if (lead < 0x80)
        return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF)
        decoded = {lead & 0x1Fu, 2};
    else if (lead >= 0xE0 && lead <= 0xEF)
        decoded = {lead & 0x0Fu, 3};
    else if (lead >= 0xF0 && lead <= 0xF4)
        decoded = {lead & 0x07u, 4};
    else
        return {};
    if (decoded.length > text.size())
        return {};
    for (std::size_t i = 1; i < decoded.length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return {};
        decoded.point = (decoded.point << 6) | (byte(i) & 0x3Fu);
    }
    const std::uint32_t point = decoded.point;
    if ((decoded.length == 3 && point < 0x800) || (decoded.length == 4 && point < 0x10000) ||
        point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return {};
    return decoded;
}

// The length of the character at text[at] when a terminal may be shown it as it is, else 0:
// control characters, bytes that are no UTF-8, C1 controls (U+0080 to U+009F, which some
// terminals obey like ESC [), the line and paragraph separators, and the direction marks,
// overrides and isolates that make text read differently from what it is.
std::size_t SafeSequence(std::string_view text, std::size_t at)
{
    const Decoded decoded = Decode(text.substr(at));
    const std::uint32_t point = decoded.point;
    const bool unsafe = point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F) ||
                        point == 0x2028 || point == 0x2029 ||
                        (point >= 0x202A && point <= 0x202E) ||
                        (point >= 0x2066 && point <= 0x2069) || point == 0x200E ||
                        point == 0x200F || point == 0xFEFF;
    return unsafe ? 0 : decoded.length;
}

// Where to cut text so that at most limit bytes remain, without splitting a character. A byte
// that is no UTF-8 is a character of its own here, as it is shown escaped, so what follows it
// is shown as well.
std::size_t CutAt(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t cut = 0;
    while (cut < text.size()) {
        const std::size_t length = std::max<std::size_t>(Decode(text.substr(cut)).length, 1);
        if (cut + length > limit)
            break;
        cut += length;
    }
    return cut;
}

void AppendEscaped(std::string &out, std::uint8_t byte)
{
    switch (byte) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\v':
        out += "\\v";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\'':
        out += "\\'";
        return;
    default:
        out += '\\';
        out += char('0' + ((byte >> 6) & 7));
        out += char('0' + ((byte >> 3) & 7));
        out += char('0' + (byte & 7));
    }
}

} // namespace

bool IsPrintable(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SafeSequence(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::size_t Utf8Length(std::string_view text)
{
    return text.empty() ? 0 : Decode(text).length;
}

std::string Quoted(std::string_view text, std::size_t limit)
{
    const std::size_t cut = CutAt(text, limit);
    const std::string_view shown = text.substr(0, cut);
    std::string out;
    out.reserve(shown.size() + 8);
    if (IsPrintable(shown) && shown.find('\'') == std::string_view::npos) {
        out += '\'';
        out += shown;
        out += '\'';
    } else {
        out += "$'";
        for (std::size_t at = 0; at < shown.size();) {
            const std::size_t length = SafeSequence(shown, at);
            if (length == 0 || shown[at] == '\\' || shown[at] == '\'') {
                AppendEscaped(out, static_cast<std::uint8_t>(shown[at]));
                ++at;
            } else {
                out += shown.substr(at, length);
                at += length;
            }
        }
        out += '\'';
    }
    if (cut < text.size())
        out += "...";
    return out;
}

} // namespace text
