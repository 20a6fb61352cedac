/*
 * Streams many identifiers of one kind, in one written form, to a file descriptor, without
 * building the whole output in memory. WriteIdentifiers makes them in batches of at most
 * idsPerDraw: the time-ordered or time-based generator, the entropy source, or copies of the
 * request's fixed octets. It then formats each batch into space reserved in a BufferedOutput. When
 * several identifiers declare a symbol, each line gets its own numbered name. A refusal to make a
 * batch flushes what is already written before it is reported.
 */
#include "cli/BulkOutput.h"

#include "cli/Output.h"
#include "identifiers/TimeBased.h"
#include "identifiers/TimeOrdered.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

// Writes count identifiers as lines, each declaring the symbol numbered after the one before.
char *WriteNumberedLines(char *out, const std::uint8_t *octets, std::size_t count,
                         identifiers::GuidStyle style, std::uint64_t &number)
{
    // The name given is taken once, before the loop, because each line then puts its own numbered
    // name into the style copy.
    const std::string_view name = style.name;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string symbol = NumberedSymbol(name, ++number);
        style.name = symbol;
        out = identifiers::WriteGuid(out, octets + 16 * i, style);
        *out++ = '\n';
    }
    return out;
}

} // namespace

// For example, ("GUID_X", 3) gives "GUID_X_3".
std::string NumberedSymbol(std::string_view name, std::uint64_t n)
{
    return std::string(name) + "_" + std::to_string(n);
}

bool NumbersSymbols(const identifiers::GuidStyle &style, std::uint64_t count)
{
    return !style.name.empty() && count > 1;
}

// This is the formatted text, one line end, and the widest suffix. Numbers only grow up to count,
// so "_" plus count's digits is the longest: for a count of 1000 that adds 5 characters.
std::size_t LongestLine(const identifiers::GuidStyle &style, std::uint64_t count)
{
    return identifiers::GuidTextLength(style) + 1 +
           (NumbersSymbols(style, count) ? NumberedSymbol("", count).size() : 0);
}

BulkResult WriteIdentifiers(int fd, const BulkRequest &request)
{
    const bool numbered = NumbersSymbols(request.style, request.count);
    const std::size_t lineLength = LongestLine(request.style, request.count);
    std::uint64_t written = 0; // the number of the last symbol declared
    BufferedOutput out(fd);
    // One batch of raw identifiers, 16 octets each, reused for every batch.
    std::array<std::uint8_t, idsPerDraw * 16> octets;
    identifiers::TimeOrderedGuids timeOrdered(&platform::RandomBytes);
    identifiers::TimeBasedGuids timeBased(request.kind == Kind::TimeV1
                                              ? identifiers::TimeBasedGuids::Layout::V1
                                              : identifiers::TimeBasedGuids::Layout::V6,
                                          &platform::RandomBytes);

    for (std::uint64_t left = request.count; left > 0;) {
        // For a count of 600 the batches are 256, 256 and 88.
        const std::size_t count = std::size_t(std::min<std::uint64_t>(left, idsPerDraw));
        // This stays Done unless a batch below is refused.
        BulkResult refusal;
        identifiers::CreateStatus made;
        switch (request.kind) {
        case Kind::TimeV7:
            made = timeOrdered.Create(octets.data(), count);
            break;
        case Kind::TimeV6:
        case Kind::TimeV1:
            made = timeBased.Create(octets.data(), count);
            break;
        case Kind::Random:
            if (const platform::HResult status = platform::CreateGuidOctets(octets.data(), count);
                platform::Failed(status))
                refusal = {BulkResult::RandomRefused, 0, status};
            break;
        case Kind::Md5:
        case Kind::Sha1:
        case Kind::Nil:
        case Kind::Max:
            // Name-based, nil and max runs repeat the same 16 octets. request.fixed must hold a
            // value for these kinds.
            for (std::size_t i = 0; i < count; ++i)
                std::copy(request.fixed->begin(), request.fixed->end(), octets.data() + 16 * i);
            break;
        }
        if (made.outcome == identifiers::CreateStatus::ClockOutOfRange)
            refusal = {BulkResult::ClockOutOfRange};
        else if (made.outcome == identifiers::CreateStatus::RandomRefused)
            refusal = {BulkResult::RandomRefused, 0, platform::HResultFromErrno(made.error)};
        if (refusal.outcome != BulkResult::Done) {
            // What was made before is sound: it goes out before the refusal is reported.
            return out.Flush() ? refusal : BulkResult{BulkResult::WriteFailed, out.Error()};
        }
        // Each line takes at most lineLength bytes, so this is enough for the whole batch. The end
        // pointer returned by the writer commits only what was really written.
        char *at = out.Reserve(count * lineLength);
        out.Commit(numbered ? WriteNumberedLines(at, octets.data(), count, request.style, written)
                            : identifiers::WriteGuidLines(at, octets.data(), count, request.style));
        if (out.Error() != 0)
            return {BulkResult::WriteFailed, out.Error()};
        left -= count;
    }
    if (!out.Flush())
        return {BulkResult::WriteFailed, out.Error()};
    return {};
}

} // namespace cli
