#include "cli/IdentifierList.h"

#include "cli/Output.h"
#include "identifiers/Characters.h"

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

using std::string_view;

// Reads a block from fd into block. Its length (0 at the end), or -errno.
ssize_t ReadBlock(int fd, std::vector<char> &block)
{
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got >= 0 || errno != EINTR)
            return got < 0 ? -errno : got;
    }
}

// Whether the UTF-8 character that starts at text[at] runs past the end of text.
bool CutShort(string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return at + length > text.size();
}

Entry EntryOf(string_view text, const identifiers::GuidEntry &entry)
{
    Entry read{text.substr(entry.begin, entry.end - entry.begin), std::nullopt, {}};
    if (entry.found) {
        read.octets = entry.found->octets;
        read.symbol = entry.found->symbol;
    }
    return read;
}

// The entries of a line read in pieces.
class EntryReader {
public:
    explicit EntryReader(const std::function<bool(const Entry &, std::uint64_t)> &each)
        : each_(each)
    {
    }

    // Hands over the entries of text, a line (lineEnds) or the start of one: then only those
    // that the rest of the line cannot change. used: the bytes done with. false when each
    // asks to stop.
    bool Entries(string_view text, bool lineEnds, std::size_t &used)
    {
        std::size_t at = 0;
        if (skipping_) { // the rest of an entry that was too long to hold
            while (at < text.size() && identifiers::BlankAt(text, at) == 0 &&
                   (lineEnds || !CutShort(text, at)))
                ++at;
            const bool blankFound = at < text.size() && identifiers::BlankAt(text, at) > 0;
            if (!blankFound && !lineEnds) {
                used = at;
                return true;
            }
            skipping_ = false;
        }
        while (at < text.size()) {
            if (const std::size_t blank = identifiers::BlankAt(text, at)) {
                at += blank;
                continue;
            }
            const identifiers::GuidEntry entry = identifiers::ReadEntry(text, at);
            if (entry.reachedEnd && !lineEnds)
                break;
            if (!each_(EntryOf(text, entry), number_))
                return false;
            at = entry.end;
        }
        used = at;
        return true;
    }

    // An entry longer than a piece: its start is handed over, the rest passed over up to the
    // next blank. used: the bytes done with (a character cut short at the end is not).
    bool TooLong(string_view text, std::size_t &used)
    {
        std::size_t last = text.size() - 1; // the start of the last character
        while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        used = CutShort(text, last) ? last : text.size();
        skipping_ = true;
        return each_(Entry{text.substr(0, used), std::nullopt, {}}, number_);
    }

    void NextLine()
    {
        ++number_;
        skipping_ = false;
    }

private:
    const std::function<bool(const Entry &, std::uint64_t)> &each_;
    std::uint64_t number_ = 1;
    bool skipping_ = false;
};

} // namespace

void ForEachEntry(string_view text, const std::function<void(const Entry &)> &each)
{
    const std::function<bool(const Entry &, std::uint64_t)> handOver = [&each](const Entry &entry,
                                                                               std::uint64_t) {
        each(entry);
        return true;
    };
    EntryReader reader(handOver);
    std::size_t used = 0;
    reader.Entries(text, true, used);
}

int ForEachEntryIn(int fd, const std::function<bool(const Entry &, std::uint64_t)> &each)
{
    EntryReader reader(each);
    std::string pending; // the start of a line whose end has not come yet
    std::vector<char> block(blockSize);
    std::size_t used = 0;
    for (;;) {
        const ssize_t got = ReadBlock(fd, block);
        if (got < 0)
            return int(-got);
        if (got == 0)
            break;
        string_view data(block.data(), std::size_t(got));
        for (std::size_t lineEnd; (lineEnd = data.find('\n')) != string_view::npos;) {
            if (pending.empty()) {
                if (!reader.Entries(data.substr(0, lineEnd), true, used))
                    return 0;
            } else {
                pending.append(data.substr(0, lineEnd));
                if (!reader.Entries(pending, true, used))
                    return 0;
                pending.clear();
            }
            reader.NextLine();
            data.remove_prefix(lineEnd + 1);
        }
        pending.append(data);
        if (pending.size() > longestLinePiece) {
            // A very long line: hand over the entries that are complete, keep the rest.
            if (!reader.Entries(pending, false, used))
                return 0;
            pending.erase(0, used);
            if (pending.size() > longestLinePiece) {
                if (!reader.TooLong(pending, used))
                    return 0;
                pending.erase(0, used);
            }
        }
    }
    if (!pending.empty())
        reader.Entries(pending, true, used);
    return 0;
}

int ForEachGuidIn(int fd, const std::function<bool(string_view)> &between,
                  const std::function<bool(const identifiers::FoundGuid &, string_view)> &found)
{
    // buffer holds the text from the start of the current line (while the line is not too
    // long, for the search to look back on it) up to what has been read; done: how much of it
    // has been handed over.
    std::string buffer;
    std::size_t done = 0;
    identifiers::GuidSearch search;
    std::vector<char> block(blockSize);
    for (;;) {
        const ssize_t got = ReadBlock(fd, block);
        if (got < 0)
            return int(-got);
        search.more = got > 0;
        buffer.append(block.data(), std::size_t(got));
        for (;;) {
            const identifiers::SearchResult result = identifiers::FindGuid(buffer, done, search);
            if (result.found) {
                const identifiers::FoundGuid &id = *result.found;
                if (!between(string_view(buffer).substr(done, id.begin - done)) ||
                    !found(id, buffer))
                    return 0;
                done = id.end;
                continue;
            }
            std::size_t stop = result.stoppedAt;
            // What might be an identifier runs on too long to hold: it is none.
            if (search.more && buffer.size() - stop > longestLinePiece)
                ++stop;
            if (!between(string_view(buffer).substr(done, stop - done)))
                return 0;
            done = stop;
            if (stop == result.stoppedAt)
                break;
        }
        if (!search.more)
            return 0;
        // Keep the current line from its start, or when it is too long, the byte before what
        // is still to be searched (whether a word goes on).
        const std::size_t lineEnd = done == 0 ? std::string::npos : buffer.rfind('\n', done - 1);
        std::size_t keep = lineEnd == std::string::npos ? 0 : lineEnd + 1;
        if (lineEnd != std::string::npos)
            search.startsLine = true;
        if (done - keep > longestLinePiece) {
            keep = done - 1;
            search.startsLine = false;
        }
        buffer.erase(0, keep);
        done -= keep;
    }
}

} // namespace cli
