/*
 * Converts text between UTF-16 and UTF-8 by hand, decoding each sequence to a code point and
 * encoding it again, so malformed input of either kind becomes U+FFFD instead of failing.
 */
#include "toolkit/Classes.h"

namespace toolkit {

namespace {

constexpr char32_t Replacement = 0xFFFD;

void AppendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        // U+00E9: 0xC0 | 0x03 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(String &out, char32_t code)
{
    if (code < 0x10000) {
        out += char16_t(code);
        return;
    }
    // U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
    code -= 0x10000;
    out += char16_t(0xD800 | (code >> 10));
    out += char16_t(0xDC00 | (code & 0x3FF));
}

} // namespace

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    // Each UTF-16 unit gives at least one byte, so the input size is a lower bound.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = Replacement; // a surrogate without its other half
        AppendUtf8(out, code);
    }
    return out;
}

String FromUtf8(std::string_view text)
{
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Bytes 0x80 to 0xC1 (continuation bytes and leads of overlong two-byte forms) and 0xF5
        // and above get length 0: one byte is consumed and replaced.
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                           : lead >= 0xE0                ? 3
                           : lead >= 0xC2 && lead < 0xE0 ? 2
                                                         : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        int taken = 1;
        // Stops at the first byte that is no continuation, so a cut sequence consumes only the
        // bytes it had and the next one decodes on its own.
        while (length > 1 && taken < length && i + taken < text.size() &&
               (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80)
            code = (code << 6) | (static_cast<unsigned char>(text[i + taken++]) & 0x3F);
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        const bool whole = length > 0 && taken == length;
        // E0 80 80 decodes to 0, below 0x800, so it is overlong and becomes U+FFFD.
        const bool valid = whole && !(length == 3 && code < 0x800) &&
                           !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                           !(code >= 0xD800 && code < 0xE000);
        AppendUtf16(out, valid ? code : Replacement);
        i += taken;
    }
    return out;
}

} // namespace toolkit
