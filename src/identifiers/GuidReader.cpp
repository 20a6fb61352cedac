#include "identifiers/GuidReader.h"

#include "identifiers/BigEndian.h"
#include "identifiers/Characters.h"

namespace identifiers {

namespace {

using std::size_t;
using std::string_view;

constexpr char doubleQuote = '"';
constexpr char singleQuote = '\'';

// The bytes a UTF-8 sequence that starts with lead has, or 1 for any other byte.
size_t SequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Reads the forms part by part from a place in a text, and remembers whether it had to look
// at the end of the text to decide, which a text that goes on might decide otherwise.
class Cursor {
public:
    Cursor(string_view text, size_t at) : text_(text), pos_(at) {}

    string_view Text() const { return text_; }
    size_t Pos() const { return pos_; }
    void MoveTo(size_t pos) { pos_ = pos; }
    bool ReachedEnd() const { return reachedEnd_; }

    // The byte at the cursor, or -1 at the end of the text.
    int Peek()
    {
        if (pos_ < text_.size())
            return static_cast<unsigned char>(text_[pos_]);
        reachedEnd_ = true;
        return -1;
    }

    // The length of the blank at the cursor, or 0.
    size_t Blank()
    {
        if (Peek() < 0)
            return 0;
        const size_t length = BlankAt(text_, pos_);
        if (length == 0 && pos_ + SequenceLength(text_[pos_]) > text_.size())
            reachedEnd_ = true; // a character cut short: perhaps a blank
        return length;
    }

    void SkipBlanks()
    {
        while (const size_t length = Blank())
            pos_ += length;
    }

    // A blank or the end of the text at the cursor.
    bool AtBlankOrEnd() { return Peek() < 0 || Blank() > 0; }

    bool Literal(string_view literal, bool anyCase = false)
    {
        for (size_t i = 0; i < literal.size(); ++i) {
            if (pos_ + i >= text_.size()) {
                reachedEnd_ = true;
                return false;
            }
            const char c = text_[pos_ + i];
            if (anyCase ? AsciiLower(c) != AsciiLower(literal[i]) : c != literal[i])
                return false;
        }
        pos_ += literal.size();
        return true;
    }

    bool Char(char c) { return Literal(string_view(&c, 1)); }

    // Blanks, then the punctuation mark.
    bool Mark(char mark)
    {
        SkipBlanks();
        return Char(mark);
    }

    // Exactly count octets as 2 * count hex digits.
    bool Octets(std::uint8_t *out, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int high = Digit();
            if (high < 0)
                return false;
            ++pos_;
            const int low = Digit();
            if (low < 0)
                return false;
            ++pos_;
            out[i] = static_cast<std::uint8_t>(high << 4 | low);
        }
        return true;
    }

    // The plain form's 8-4-4-4-12 digits.
    bool Plain(std::uint8_t *out)
    {
        return Octets(out, 4) && Char('-') && Octets(out + 4, 2) && Char('-') &&
               Octets(out + 6, 2) && Char('-') && Octets(out + 8, 2) && Char('-') &&
               Octets(out + 10, 6);
    }

    // The plain form or the 32 digits, told apart by the dash after the first eight.
    bool PlainOrHex(std::uint8_t *out, GuidForm &form)
    {
        const size_t start = pos_;
        std::uint8_t first[4];
        if (!Octets(first, 4))
            return false;
        const bool dashed = Peek() == '-';
        pos_ = start;
        form = dashed ? GuidForm::Plain : GuidForm::Hex;
        return dashed ? Plain(out) : Octets(out, 16);
    }

    // "0x" and one to 2 * count hex digits, stored big-endian into count octets, then any of
    // C's integer suffixes; no letter or digit may follow.
    bool Number(std::uint8_t *out, int count)
    {
        if (!Literal("0x", true))
            return false;
        std::uint32_t value = 0;
        int digits = 0;
        for (int digit; (digit = Digit()) >= 0; ++pos_) {
            if (++digits > 2 * count)
                return false;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        if (digits == 0)
            return false;
        for (int suffix = 0; suffix < 3 && IsSuffix(Peek()); ++suffix)
            ++pos_;
        if (const int next = Peek(); next >= 0 && IsWordChar(static_cast<char>(next)))
            return false;
        WriteBigEndian(out, value, count);
        return true;
    }

    // ", " then a number: the C forms' list, blanks allowed anywhere between the parts.
    bool NextNumber(std::uint8_t *out, int count)
    {
        if (!Mark(','))
            return false;
        SkipBlanks();
        return Number(out, count);
    }

    // Data1 (after the opening mark has been read) to the end of Data4, the eight octets of
    // Data4 in braces of their own or not. braced: nullptr when they must not be.
    bool CNumbers(std::uint8_t *out, bool *braced)
    {
        SkipBlanks();
        if (!Number(out, 4) || !NextNumber(out + 4, 2) || !NextNumber(out + 6, 2) || !Mark(','))
            return false;
        SkipBlanks();
        const bool inner = braced != nullptr && Char('{');
        if (braced != nullptr)
            *braced = inner;
        SkipBlanks();
        if (!Number(out + 8, 1))
            return false;
        for (int i = 9; i < 16; ++i)
            if (!NextNumber(out + i, 1))
                return false;
        return !inner || Mark('}');
    }

    // A C identifier, or the placeholder written when no name was given.
    bool DefineName(string_view &name)
    {
        const size_t start = pos_;
        if (!Literal(defaultDefineName)) {
            while (Peek() >= 0 && IsWordChar(text_[pos_]))
                ++pos_;
            if (!IsCIdentifier(text_.substr(start, pos_ - start)))
                return false;
        }
        name = text_.substr(start, pos_ - start);
        return true;
    }

    // One form starting at the cursor; the cursor then stands after it.
    std::optional<FoundGuid> Form()
    {
        FoundGuid found;
        found.begin = pos_;
        const int first = Peek();
        bool read = false;
        if (first == '{') {
            read = Braced(found);
        } else if (first == 'u' || first == 'U') {
            read = Urn(found);
        } else if (first == 'D' && Literal(defineMacro)) {
            read = Define(found);
        } else if (first >= 0 && HexDigitValue(static_cast<char>(first)) >= 0) {
            read = PlainOrHex(found.octets.data(), found.form);
        }
        if (!read)
            return std::nullopt;
        found.end = pos_;
        return found;
    }

private:
    static bool IsSuffix(int c) { return c == 'u' || c == 'U' || c == 'l' || c == 'L'; }

    int Digit() { return Peek() < 0 ? -1 : HexDigitValue(text_[pos_]); }

    // The registry form, the 32 digits in braces, or a C initializer.
    bool Braced(FoundGuid &found)
    {
        const size_t start = pos_;
        ++pos_;
        GuidForm form;
        if (PlainOrHex(found.octets.data(), form) && Char('}')) {
            found.form = GuidForm::Registry;
            return true;
        }
        pos_ = start + 1;
        bool innerBraces = false; // with them or without, a C initializer
        found.form = GuidForm::C;
        return CNumbers(found.octets.data(), &innerBraces) && Mark('}');
    }

    bool Urn(FoundGuid &found)
    {
        if (!Literal(urnPrefix, true))
            return false;
        found.form = GuidForm::Urn;
        const bool braced = Peek() == '{';
        if (braced)
            ++pos_;
        GuidForm form;
        return PlainOrHex(found.octets.data(), form) && (!braced || Char('}'));
    }

    // After "DEFINE_GUID": the arguments, and the ';' after them when there is one.
    bool Define(FoundGuid &found)
    {
        found.form = GuidForm::Define;
        if (!Mark('('))
            return false;
        SkipBlanks();
        if (!DefineName(found.symbol) || !Mark(',') || !CNumbers(found.octets.data(), nullptr) ||
            !Mark(')'))
            return false;
        const size_t closed = pos_;
        if (!Mark(';'))
            pos_ = closed;
        return true;
    }

    string_view text_;
    size_t pos_;
    bool reachedEnd_ = false;
};

// A form as code holds it: a text form perhaps in quotes, then perhaps one ',' or ';' of a
// list or a statement (not after a DEFINE_GUID's own ';').
std::optional<FoundGuid> Dressed(Cursor &cursor)
{
    const int quote = cursor.Peek();
    const bool quoted = quote == doubleQuote || quote == singleQuote;
    if (quoted)
        cursor.MoveTo(cursor.Pos() + 1);
    std::optional<FoundGuid> found = cursor.Form();
    if (!found)
        return std::nullopt;
    const bool cForm = found->form == GuidForm::C || found->form == GuidForm::Define;
    if (quoted && (cForm || !cursor.Char(static_cast<char>(quote))))
        return std::nullopt;
    if (found->form == GuidForm::Define && cursor.Text()[found->end - 1] == ';')
        return found;
    const size_t after = cursor.Pos();
    cursor.SkipBlanks();
    if (!cursor.Char(',') && !cursor.Char(';'))
        cursor.MoveTo(after);
    return found;
}

// An entry that is no identifier and opens braces or brackets runs on to where they close
// within this many blank-separated parts more (a C initializer has at most about thirty).
constexpr int mostPartsOfAnEntry = 40;

// How much deeper in braces and brackets a part leaves the reader.
int DepthChange(string_view part)
{
    int change = 0;
    for (const char c : part)
        change += (c == '{' || c == '(') - (c == '}' || c == ')');
    return change;
}

// Where the part (up to a blank) that starts at text[at] ends. reachedEnd: it runs to the
// end of the text.
size_t PartEnd(string_view text, size_t at, bool &reachedEnd)
{
    Cursor cursor(text, at);
    while (!cursor.AtBlankOrEnd())
        cursor.MoveTo(cursor.Pos() + 1);
    reachedEnd = reachedEnd || cursor.ReachedEnd();
    return cursor.Pos();
}

// The length of the blank that ends at text[end - 1], or 0.
size_t BlankBefore(string_view text, size_t end)
{
    for (size_t length = 1; length <= 3 && length <= end; ++length)
        if (BlankAt(text, end - length) == length)
            return length;
    return 0;
}

// Whether the 32 digits at text[begin, end) stand alone on their line: nothing but blanks and
// a quote before them since the line began, nothing but the same quote, a ',' or ';' and
// blanks after them up to its end. nullopt: the text ends before that is known.
std::optional<bool> AloneOnLine(string_view text, size_t begin, size_t end,
                                const GuidSearch &search)
{
    char quote = 0;
    if (begin > 0 && (text[begin - 1] == doubleQuote || text[begin - 1] == singleQuote))
        quote = text[--begin];
    for (size_t length; begin > 0 && text[begin - 1] != '\n'; begin -= length)
        if ((length = BlankBefore(text, begin)) == 0)
            return false;
    if (begin == 0 && !search.startsLine)
        return false;
    Cursor cursor(text, end);
    if (quote != 0 && !cursor.Char(quote))
        return cursor.ReachedEnd() && search.more ? std::nullopt : std::optional(false);
    bool punctuated = false;
    for (;;) {
        const int next = cursor.Peek();
        if (next < 0 || next == '\n')
            break;
        if (const size_t blank = cursor.Blank()) {
            cursor.MoveTo(cursor.Pos() + blank);
        } else if ((next == ',' || next == ';') && !punctuated) {
            punctuated = true;
            cursor.MoveTo(cursor.Pos() + 1);
        } else {
            return cursor.ReachedEnd() && search.more ? std::nullopt : std::optional(false);
        }
    }
    if (cursor.ReachedEnd() && search.more)
        return std::nullopt;
    return true;
}

} // namespace

std::optional<FoundGuid> ReadOneGuid(string_view text)
{
    Cursor cursor(text, 0);
    cursor.SkipBlanks();
    std::optional<FoundGuid> found = Dressed(cursor);
    cursor.SkipBlanks();
    if (!found || cursor.Peek() >= 0)
        return std::nullopt;
    return found;
}

std::optional<GuidOctets> ReadGuid(string_view text)
{
    if (const std::optional<FoundGuid> found = ReadOneGuid(text))
        return found->octets;
    return std::nullopt;
}

GuidEntry ReadEntry(string_view text, size_t at)
{
    GuidEntry entry;
    entry.begin = at;
    Cursor cursor(text, at);
    entry.found = Dressed(cursor);
    if (entry.found && cursor.AtBlankOrEnd()) {
        entry.end = cursor.Pos();
        entry.reachedEnd = cursor.ReachedEnd();
        return entry;
    }
    entry.found.reset();
    entry.reachedEnd = cursor.ReachedEnd();
    entry.end = PartEnd(text, at, entry.reachedEnd);
    int depth = DepthChange(text.substr(at, entry.end - at));
    size_t end = entry.end;
    bool reachedEnd = false;
    for (int part = 0; depth > 0 && part < mostPartsOfAnEntry; ++part) {
        Cursor blanks(text, end);
        blanks.SkipBlanks();
        if (blanks.Peek() < 0) {
            reachedEnd = true; // the brackets may close in what is still to come
            break;
        }
        const size_t partEnd = PartEnd(text, blanks.Pos(), reachedEnd);
        depth += DepthChange(text.substr(blanks.Pos(), partEnd - blanks.Pos()));
        end = partEnd;
    }
    if (depth <= 0)
        entry.end = end;
    entry.reachedEnd = entry.reachedEnd || reachedEnd;
    return entry;
}

SearchResult FindGuid(string_view text, size_t from, const GuidSearch &search)
{
    for (size_t at = from; at < text.size();) {
        const char c = text[at];
        const bool wordStart = IsWordChar(c) && (at == 0 || !IsWordChar(text[at - 1]));
        if (c != '{' && !wordStart) {
            ++at;
            continue;
        }
        Cursor cursor(text, at);
        std::optional<FoundGuid> found = cursor.Form();
        bool decided = !(cursor.ReachedEnd() && search.more);
        if (found && decided && IsWordChar(text[found->end - 1])) {
            // A form that ends in a digit is no identifier when the word goes on.
            const int next = cursor.Peek();
            decided = next >= 0 || !search.more;
            if (next >= 0 && IsWordChar(static_cast<char>(next)))
                found.reset();
        }
        if (found && decided && found->form == GuidForm::Hex) {
            const std::optional<bool> alone = AloneOnLine(text, found->begin, found->end, search);
            decided = alone.has_value();
            if (!alone.value_or(false))
                found.reset();
        }
        if (!decided)
            return {std::nullopt, at};
        if (found)
            return {found, at};
        // No identifier starts inside a word.
        for (++at; c != '{' && at < text.size() && IsWordChar(text[at]);)
            ++at;
    }
    return {std::nullopt, text.size()};
}

} // namespace identifiers
