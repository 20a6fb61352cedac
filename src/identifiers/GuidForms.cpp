#include "identifiers/GuidForms.h"

#include <algorithm>
#include <cstring>

namespace identifiers {

namespace {

// Two digits for every octet value in each case, so that writing an octet is one copy: bulk
// output writes millions of identifiers a second through here.
struct HexPairs {
    char pairs[2][256][2];
    constexpr HexPairs() : pairs{}
    {
        constexpr char digits[2][17] = {"0123456789abcdef", "0123456789ABCDEF"};
        for (int upper = 0; upper < 2; ++upper)
            for (int value = 0; value < 256; ++value) {
                pairs[upper][value][0] = digits[upper][value >> 4];
                pairs[upper][value][1] = digits[upper][value & 0xF];
            }
    }
};
constexpr HexPairs hexPairs;

constexpr std::string_view urnPrefix = "urn:uuid:";
constexpr std::string_view definePrefix = "DEFINE_GUID(";
// Around a C initializer that is given a name.
constexpr std::string_view declarationPrefix = "static const GUID ";
constexpr std::string_view declarationAssignment = " = ";

// Where the plain form puts its dashes: before these octets.
constexpr bool DashBefore(int octet)
{
    return octet == 4 || octet == 6 || octet == 8 || octet == 10;
}

char *Put(char *out, std::string_view text)
{
    return std::copy(text.begin(), text.end(), out);
}

char *PutOctets(char *out, const std::uint8_t *octets, int count, const char (*pairs)[2])
{
    for (int i = 0; i < count; ++i, out += 2)
        std::memcpy(out, pairs[octets[i]], 2);
    return out;
}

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

// The blanks that may stand around an identifier and between the parts of the C forms, as
// UTF-8: the ASCII ones, and those pasted from web pages and word processors (no-break space,
// the typographic spaces, ideographic space). Zero-width characters are not blanks.
constexpr std::string_view blanks[] = {
    " ",      "\t",     "\r",     "\n",     "\v",     "\f",     "\u00a0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
    "\u2008", "\u2009", "\u200a", "\u202f", "\u205f", "\u3000",
};

// The length of the blank text starts with, or 0.
std::size_t LeadingBlank(std::string_view text)
{
    for (std::string_view blank : blanks)
        if (text.starts_with(blank))
            return blank.size();
    return 0;
}

// The length of the blank text ends with, or 0.
std::size_t TrailingBlank(std::string_view text)
{
    for (std::string_view blank : blanks)
        if (text.ends_with(blank))
            return blank.size();
    return 0;
}

std::string_view WithoutBlanksAround(std::string_view text)
{
    while (const std::size_t size = LeadingBlank(text))
        text.remove_prefix(size);
    while (const std::size_t size = TrailingBlank(text))
        text.remove_suffix(size);
    return text;
}

// Reads the C forms and the text forms part by part.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }

    void SkipBlanks()
    {
        while (const std::size_t size = LeadingBlank(text_.substr(pos_)))
            pos_ += size;
    }

    bool Literal(std::string_view literal, bool anyCase = false)
    {
        if (text_.size() - pos_ < literal.size())
            return false;
        for (std::size_t i = 0; i < literal.size(); ++i)
            if (!SameChar(text_[pos_ + i], literal[i], anyCase))
                return false;
        pos_ += literal.size();
        return true;
    }

    // Exactly count octets as 2 * count hex digits.
    bool Octets(std::uint8_t *out, int count)
    {
        for (int i = 0; i < count; ++i) {
            int high, low;
            if (pos_ + 2 > text_.size() || (high = Digit(text_[pos_])) < 0 ||
                (low = Digit(text_[pos_ + 1])) < 0)
                return false;
            out[i] = static_cast<std::uint8_t>(high << 4 | low);
            pos_ += 2;
        }
        return true;
    }

    // The plain form's 8-4-4-4-12 digits.
    bool Plain(std::uint8_t *out)
    {
        for (int octet = 0; octet < 16; ++octet) {
            if (DashBefore(octet) && !Literal("-"))
                return false;
            if (!Octets(out + octet, 1))
                return false;
        }
        return true;
    }

    // "0x" and one to 2 * count hex digits, stored big-endian into count octets.
    bool Number(std::uint8_t *out, int count)
    {
        if (!Literal("0x", true))
            return false;
        std::uint32_t value = 0;
        int digits = 0;
        for (int digit; pos_ < text_.size() && (digit = Digit(text_[pos_])) >= 0; ++pos_) {
            if (++digits > 2 * count)
                return false;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        if (digits == 0)
            return false;
        for (int i = count - 1; i >= 0; --i, value >>= 8)
            out[i] = static_cast<std::uint8_t>(value);
        return true;
    }

    // Blanks, then the punctuation mark.
    bool Mark(char mark)
    {
        SkipBlanks();
        return Literal(std::string_view(&mark, 1));
    }

    // ", " then a number: the C forms' list, blanks allowed anywhere between the parts.
    bool NextNumber(std::uint8_t *out, int count)
    {
        if (!Mark(','))
            return false;
        SkipBlanks();
        return Number(out, count);
    }

    // Data1 (after the opening mark has been read) to the end of Data4.
    bool CNumbers(std::uint8_t *out, bool braced)
    {
        SkipBlanks();
        if (!Number(out, 4) || !NextNumber(out + 4, 2) || !NextNumber(out + 6, 2))
            return false;
        if (braced) {
            if (!Mark(',') || !Mark('{'))
                return false;
            SkipBlanks();
            if (!Number(out + 8, 1))
                return false;
        } else if (!NextNumber(out + 8, 1)) {
            return false;
        }
        for (int i = 9; i < 16; ++i)
            if (!NextNumber(out + i, 1))
                return false;
        return !braced || Mark('}');
    }

    // A C identifier, or the placeholder written when no name was given.
    bool DefineName()
    {
        if (Literal(defaultDefineName))
            return true;
        std::size_t end = pos_;
        while (end < text_.size() && (IsIdentifierChar(text_[end])))
            ++end;
        if (!IsCIdentifier(text_.substr(pos_, end - pos_)))
            return false;
        pos_ = end;
        return true;
    }

    static bool IsIdentifierChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }

private:
    static int Digit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static bool SameChar(char a, char b, bool anyCase)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return anyCase ? lower(a) == lower(b) : a == b;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// text holds no blanks around it. Quoted text is what a string holds in code: the text forms
// only, not the C ones.
std::optional<GuidOctets> ReadTrimmed(std::string_view text, bool quoted)
{
    GuidOctets octets{};
    Reader reader(text);
    bool read = false;
    if (text.size() == 38 && reader.Literal("{"))
        read = reader.Plain(octets.data()) && reader.Literal("}");
    else if (quoted && (text.starts_with("{") || text.starts_with("DEFINE_GUID")))
        read = false;
    else if (reader.Literal("{")) {
        read = reader.CNumbers(octets.data(), true) && reader.Mark('}');
        if (read) {
            // As the end of a declaration, or as an element of a list of them.
            reader.SkipBlanks();
            if (!reader.Literal(";"))
                reader.Literal(",");
        }
    } else if (reader.Literal(urnPrefix, true))
        read = reader.Plain(octets.data());
    else if (reader.Literal("DEFINE_GUID")) {
        read = reader.Mark('(') && (reader.SkipBlanks(), reader.DefineName()) && reader.Mark(',') &&
               reader.CNumbers(octets.data(), false) && reader.Mark(')');
        if (read) {
            reader.SkipBlanks();
            reader.Literal(";"); // as written, or as the argument list alone
        }
    } else if (text.size() == 36)
        read = reader.Plain(octets.data());
    else
        read = reader.Octets(octets.data(), 16);
    if (!read || !reader.AtEnd())
        return std::nullopt;
    return octets;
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
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.begin(), name.end(), &Reader::IsIdentifierChar);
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
        return style.name.empty() ? 82
                                  : declarationPrefix.size() + style.name.size() +
                                        declarationAssignment.size() + 82 + 1;
    case GuidForm::Define:
        return definePrefix.size() + DefineName(style).size() + 2 + 74 + 2;
    }
    return 0;
}

char *WriteGuid(char *out, const std::uint8_t *octets, const GuidStyle &style)
{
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
        out = Put(Put(Put(out, definePrefix), DefineName(style)), ", ");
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
    const auto put = [pairs](auto write) {
        return [pairs, write](char *at, const std::uint8_t *id) { return write(at, id, pairs); };
    };
    switch (style.form) {
    case GuidForm::Registry:
        return PutLines(out, octets, count, put(&PutRegistry));
    case GuidForm::Plain:
        return PutLines(out, octets, count, put(&PutPlain));
    default:
        return PutLines(out, octets, count, [&style](char *at, const std::uint8_t *id) {
            return WriteGuid(at, id, style);
        });
    }
}

std::string GuidText(const GuidOctets &octets, const GuidStyle &style)
{
    std::string text(GuidTextLength(style), '\0');
    WriteGuid(text.data(), octets.data(), style);
    return text;
}

std::optional<GuidOctets> ReadGuid(std::string_view text)
{
    text = WithoutBlanksAround(text);
    if (text.starts_with('"') || text.starts_with('\'')) {
        if (text.size() < 2 || text.back() != text.front())
            return std::nullopt;
        return ReadTrimmed(text.substr(1, text.size() - 2), true);
    }
    return ReadTrimmed(text, false);
}

} // namespace identifiers
