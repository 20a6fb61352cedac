/*
 * Writes an identifier's sixteen octets in the forms of GuidForms.h into buffers the caller has
 * already sized. Each Put helper returns the end of what it wrote, so calls chain or nest, and a
 * constant table gives each octet's two digits in one copy. GuidTextLength must count exactly what
 * WriteGuid writes, because GuidText sizes its string by it and bulk callers size their buffers by
 * it. WriteGuidLines chooses the form once for the whole batch rather than once per identifier.
 */
#include "identifiers/GuidForms.h"

#include "identifiers/Characters.h"

#include <algorithm>
#include <cstring>

namespace identifiers {

namespace {

// Two digits for every octet value in each case, so that writing an octet is one copy: bulk
// output writes millions of identifiers a second through here.
struct HexPairs {
    // Indexed as [upper][octet value]: 0xA5 gives "a5" in row 0 and "A5" in row 1.
    char pairs[2][256][2];
    constexpr HexPairs() : pairs{}
    {
        constexpr std::string_view digits[2] = {lowerHexDigits, upperHexDigits};
        for (int upper = 0; upper < 2; ++upper)
            for (int value = 0; value < 256; ++value) {
                // The high nibble comes first, so 0x5B becomes '5' then 'b'.
                pairs[upper][value][0] = digits[upper][value >> 4];
                pairs[upper][value][1] = digits[upper][value & 0xF];
            }
    }
};
constexpr HexPairs hexPairs;

// Around a C initializer that is given a name.
constexpr std::string_view declarationPrefix = "static const GUID ";
constexpr std::string_view declarationAssignment = " = ";

// Returns the position just past the copied text, which is what lets calls nest, as in
// Put(Put(out, a), b).
char *Put(char *out, std::string_view text)
{
    return std::copy(text.begin(), text.end(), out);
}

// Writes 2 * count characters and no terminator.
char *PutOctets(char *out, const std::uint8_t *octets, int count, const char (*pairs)[2])
{
    for (int i = 0; i < count; ++i, out += 2)
        std::memcpy(out, pairs[octets[i]], 2);
    return out;
}

// Writes octets 0-3, 4-5, 6-7, 8-9 and 10-15 as 8-4-4-4-12 digit groups joined by dashes, 36
// characters in all.
char *PutPlain(char *out, const std::uint8_t *octets, const char (*pairs)[2])
{
    out = PutOctets(out, octets, 4, pairs);
    *out++ = '-';
    out = PutOctets(out, octets + 4, 2, pairs);
    *out++ = '-';
    out = PutOctets(out, octets + 6, 2, pairs);
    *out++ = '-';
    out = PutOctets(out, octets + 8, 2, pairs);
    *out++ = '-';
    return PutOctets(out, octets + 10, 6, pairs);
}

char *PutRegistry(char *out, const std::uint8_t *octets, const char (*pairs)[2])
{
    *out++ = '{';
    out = PutPlain(out, octets, pairs);
    *out++ = '}';
    return out;
}

// count identifiers, each followed by a line end, written by put(out, octets).
template <class Put>
char *PutLines(char *out, const std::uint8_t *octets, std::size_t count, const Put &put)
{
    // Identifiers lie back to back, 16 octets each; when count is 0 nothing is written and out is
    // returned as it was.
    for (const std::uint8_t *end = octets + 16 * count; octets != end; octets += 16) {
        out = put(out, octets);
        *out++ = '\n';
    }
    return out;
}

// The C forms: Data1, Data2, Data3 as 0x-numbers, then the eight octets of Data4, each
// separated by ", "; the initializer groups Data4 in braces of its own.
char *PutCNumbers(char *out, const std::uint8_t *octets, const char (*pairs)[2], bool braced)
{
    // With braces this writes 78 characters: 10 for Data1, 8 each for Data2 and Data3, 4 for ", {
    // ", 4 for the first Data4 octet, 42 for the other seven, and 2 for " }". Without braces it
    // writes 74.
    out = Put(out, "0x");
    out = PutOctets(out, octets, 4, pairs);
    out = Put(out, ", 0x");
    out = PutOctets(out, octets + 4, 2, pairs);
    out = Put(out, ", 0x");
    out = PutOctets(out, octets + 6, 2, pairs);
    out = Put(out, braced ? ", { " : ", ");
    for (int i = 8; i < 16; ++i) {
        out = Put(out, i == 8 ? "0x" : ", 0x");
        out = PutOctets(out, octets + i, 1, pairs);
    }
    return braced ? Put(out, " }") : out;
}

// The name DEFINE_GUID declares in style.
std::string_view DefineName(const GuidStyle &style)
{
    return style.name.empty() ? defaultDefineName : style.name;
}

} // namespace

std::string_view GuidFormName(GuidForm form)
{
    switch (form) {
    case GuidForm::Registry:
        return "registry";
    case GuidForm::Plain:
        return "plain";
    case GuidForm::Hex:
        return "hex";
    case GuidForm::Urn:
        return "urn";
    case GuidForm::C:
        return "c";
    case GuidForm::Define:
        return "define";
    }
    return {};
}

std::optional<GuidForm> GuidFormNamed(std::string_view name)
{
    // Only the typed character is folded to lower case, and that works because every form name is
    // lower case; so "Plain" and "PLAIN" match "plain".
    const auto sameLetter = [](char typed, char own) {
        return typed == own || (typed >= 'A' && typed <= 'Z' && typed - 'A' + 'a' == own);
    };
    for (GuidForm form : allGuidForms)
        if (std::ranges::equal(name, GuidFormName(form), sameLetter))
            return form;
    return std::nullopt;
}

bool IsCIdentifier(std::string_view name)
{
    // A leading digit is rejected first; after that, every character must be a letter, digit or
    // underscore.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), &IsWordChar);
}

std::size_t GuidTextLength(const GuidStyle &style)
{
    switch (style.form) {
    case GuidForm::Registry:
        return 38;
    case GuidForm::Plain:
        return 36;
    case GuidForm::Hex:
        return 32;
    case GuidForm::Urn:
        return urnPrefix.size() + 36;
    case GuidForm::C:
        // 82 is "{ " plus 78 plus " }". A name adds the prefix, the name, " = " and the closing
        // ";" (the + 1); for a five-letter name that is 18 + 5 + 3 + 82 + 1 = 109.
        return style.name.empty() ? 82
                                  : declarationPrefix.size() + style.name.size() +
                                        declarationAssignment.size() + 82 + 1;
    case GuidForm::Define:
        // The parts are the macro, "(", the name, ", ", 74 unbraced numbers and ");". With the
        // placeholder name this is 11 + 1 + 8 + 2 + 74 + 2 = 98.
        return defineMacro.size() + 1 + DefineName(style).size() + 2 + 74 + 2;
    }
    return 0;
}

char *WriteGuid(char *out, const std::uint8_t *octets, const GuidStyle &style)
{
    // Row 1 of the table holds upper-case digits and row 0 lower-case.
    const char(*pairs)[2] = hexPairs.pairs[style.upper ? 1 : 0];
    switch (style.form) {
    case GuidForm::Registry:
        return PutRegistry(out, octets, pairs);
    case GuidForm::Plain:
        return PutPlain(out, octets, pairs);
    case GuidForm::Hex:
        return PutOctets(out, octets, 16, pairs);
    case GuidForm::Urn:
        return PutPlain(Put(out, urnPrefix), octets, pairs);
    case GuidForm::C:
        if (!style.name.empty())
            out = Put(Put(Put(out, declarationPrefix), style.name), declarationAssignment);
        out = Put(out, "{ ");
        out = PutCNumbers(out, octets, pairs, true);
        out = Put(out, " }");
        return style.name.empty() ? out : Put(out, ";");
    case GuidForm::Define:
        out = Put(Put(Put(Put(out, defineMacro), "("), DefineName(style)), ", ");
        out = PutCNumbers(out, octets, pairs, false);
        return Put(out, ");");
    }
    return out;
}

char *WriteGuidLines(char *out, const std::uint8_t *octets, std::size_t count,
                     const GuidStyle &style)
{
    // The forms of bulk output get a loop each, with the form decided once.
    const char(*pairs)[2] = hexPairs.pairs[style.upper ? 1 : 0];
    // Binds the chosen digit row to a three-argument writer, giving the two-argument callable that
    // PutLines expects.
    const auto put = [pairs](auto write) {
        return [pairs, write](char *at, const std::uint8_t *id) { return write(at, id, pairs); };
    };
    switch (style.form) {
    case GuidForm::Registry:
        return PutLines(out, octets, count, put(&PutRegistry));
    case GuidForm::Plain:
        return PutLines(out, octets, count, put(&PutPlain));
    default:
        // Every other form goes through WriteGuid, which repeats its switch for each identifier.
        return PutLines(out, octets, count, [&style](char *at, const std::uint8_t *id) {
            return WriteGuid(at, id, style);
        });
    }
}

std::string GuidText(const GuidOctets &octets, const GuidStyle &style)
{
    // The string is sized in advance and filled in place, so its length depends on GuidTextLength
    // agreeing with WriteGuid.
    std::string text(GuidTextLength(style), '\0');
    WriteGuid(text.data(), octets.data(), style);
    return text;
}

} // namespace identifiers
