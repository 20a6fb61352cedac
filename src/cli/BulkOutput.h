// Identifiers in one written form streamed to a descriptor: the random bytes of many
// identifiers drawn in one request, formatted without printf, written in large blocks, so
// that memory stays the same whatever the count.
#pragma once

#include "identifiers/GuidForms.h"
#include "platform/Com.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Which identifiers to make.
enum class Kind { Random, TimeV7, TimeV6, TimeV1, Md5, Sha1, Nil, Max };

struct BulkRequest {
    std::uint64_t count = 1;
    identifiers::GuidStyle style;
    Kind kind = Kind::Random;
    // For the kinds that are one identifier, whatever the run (nil, max, a name's): it.
    std::optional<identifiers::GuidOctets> fixed;
};

// The symbol the n-th of several declarations declares (counted from 1): "name_n", so that a
// header never declares one symbol twice.
std::string NumberedSymbol(std::string_view name, std::uint64_t n);
// Whether count identifiers in style declare numbered symbols: several, with a symbol given.
bool NumbersSymbols(const identifiers::GuidStyle &style, std::uint64_t count);
// The longest line count identifiers in style take: the line end, and the last number of
// numbered symbols, included.
std::size_t LongestLine(const identifiers::GuidStyle &style, std::uint64_t count);

struct BulkResult {
    enum Outcome { Done, WriteFailed, RandomRefused, ClockOutOfRange } outcome = Done;
    int error = 0; // errno of a failed write (EPIPE: the reader went away)
    platform::HResult status = platform::S_OK; // the entropy source's refusal
};

// Identifiers per request to the entropy source: 4 KiB of random bytes.
inline constexpr std::size_t idsPerDraw = 256;

// Writes request.count identifiers, one per line (LF), to fd. More than one with a symbol to
// declare each declare their own, numbered.
BulkResult WriteIdentifiers(int fd, const BulkRequest &request);

} // namespace cli
