#include "cli/IdentifierList.h"

#include "cli/Output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

using std::string_view;

// The length of the blank at text[at] (ASCII blanks, and the Unicode spaces that come with
// text copied out of web pages and word processors), or 0.
std::size_t BlankAt(string_view text, std::size_t at)
{
    const auto rest = text.substr(at);
    switch (rest[0]) {
    case ' ':
    case '\t':
    case '\r':
    case '\v':
    case '\f':
        return 1;
    }
    static constexpr string_view unicodeBlanks[] = {
        "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000", "\uFEFF",
    };
    if (static_cast<unsigned char>(rest[0]) < 0xC2)
        return 0;
    for (const string_view blank : unicodeBlanks)
        if (rest.starts_with(blank))
            return blank.size();
    return 0;
}

struct Token {
    std::size_t begin;
    std::size_t end;
};

// An identifier written with blanks inside has at most this many blank-separated parts (a C
// initializer in quotes, with blanks before its ';').
constexpr std::size_t mostParts = 24;

// How much deeper in braces and brackets text leaves the reader.
int DepthChange(string_view text)
{
    int change = 0;
    for (const char c : text)
        change += (c == '{' || c == '(') - (c == '}' || c == ')');
    return change;
}

} // namespace

void ForEachEntry(string_view text, const std::function<void(const Entry &)> &each)
{
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t blank = BlankAt(text, at)) {
            at += blank;
            continue;
        }
        const std::size_t begin = at;
        while (at < text.size() && BlankAt(text, at) == 0)
            ++at;
        tokens.push_back({begin, at});
    }
    const auto span = [&](std::size_t first, std::size_t last) {
        return text.substr(tokens[first].begin, tokens[last].end - tokens[first].begin);
    };
    for (std::size_t first = 0; first < tokens.size();) {
        // Where an identifier starting here could end: where the braces or brackets it opens
        // close, and up to two parts more (a ';' or a closing quote set apart by blanks). A
        // lone opening quote or "DEFINE_GUID" before its bracket opens nothing yet.
        std::size_t open = first;
        const string_view head = span(first, first);
        if ((head == "\"" || head == "'" || head == "DEFINE_GUID") && first + 1 < tokens.size())
            ++open;
        std::size_t close = first;
        if (int depth = DepthChange(span(open, open)); depth > 0) {
            for (std::size_t at = open + 1; at < tokens.size() && at < first + mostParts; ++at)
                if ((depth += DepthChange(span(at, at))) <= 0) {
                    close = at;
                    break;
                }
        } else {
            close = open;
        }
        bool found = false;
        for (std::size_t end = std::min(tokens.size() - 1, close + 2) + 1; !found && end-- > first;)
            if (const auto octets = identifiers::ReadGuid(span(first, end))) {
                each({span(first, end), octets});
                first = end + 1;
                found = true;
            }
        if (!found) {
            each({span(first, close), std::nullopt});
            first = close + 1;
        }
    }
}

int ForEachLine(int fd, const std::function<bool(string_view, std::uint64_t)> &each)
{
    std::string pending; // the start of a line whose end has not come yet
    std::vector<char> chunk(blockSize);
    std::uint64_t number = 1;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        string_view data(chunk.data(), std::size_t(got));
        for (std::size_t lineEnd; (lineEnd = data.find('\n')) != string_view::npos;) {
            bool more = true;
            if (pending.empty()) {
                more = each(data.substr(0, lineEnd), number);
            } else {
                pending.append(data.substr(0, lineEnd));
                more = each(pending, number);
                pending.clear();
            }
            if (!more)
                return 0;
            ++number;
            data.remove_prefix(lineEnd + 1);
        }
        pending.append(data);
        if (pending.size() > longestLinePiece) {
            // A very long line: hand over what ends at its last blank, keep the rest.
            std::size_t cut = pending.size();
            while (cut > 0 && pending[cut - 1] != ' ' && pending[cut - 1] != '\t')
                --cut;
            if (cut == 0)
                cut = pending.size(); // no blank at all: one (invalid) entry, handed over now
            if (!each(string_view(pending).substr(0, cut), number))
                return 0;
            pending.erase(0, cut);
        }
    }
    if (!pending.empty())
        each(pending, number);
    return 0;
}

} // namespace cli
