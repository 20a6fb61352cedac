// Identifiers as people hand them over: lists of them (one or more to a line, separated by
// blanks, in any written form; a C initializer or a DEFINE_GUID line, whose parts may have
// blanks between them, counts as one entry), from arguments or streamed from a descriptor; and
// every identifier that stands anywhere in a text streamed from a descriptor.
#pragma once

#include "identifiers/GuidReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace cli {

struct Entry {
    std::string_view text;                         // as given, without the blanks around it
    std::optional<identifiers::GuidOctets> octets; // nullopt: not an identifier
    std::string_view symbol;                       // the name a DEFINE_GUID declares, or empty
};

// Splits text (a line, or an argument, whose line ends are blanks too) into its entries, in
// order.
void ForEachEntry(std::string_view text, const std::function<void(const Entry &)> &each);

// The most of one line held at once. A longer line (many identifiers to a line) is read in
// pieces, each ending where an entry ends, so that memory stays bounded whatever the input;
// an entry longer than this (blanks inside a C form included) is no identifier and is handed
// over by its first part.
inline constexpr std::size_t longestLinePiece = 1 << 20;

// Reads fd to its end and hands over each entry with the number of its line, counted from 1,
// until each returns false. 0, or the errno of a failed read.
int ForEachEntryIn(int fd, const std::function<bool(const Entry &, std::uint64_t)> &each);

// Reads fd to its end and hands over all of it in order: the text between identifiers to
// between, every identifier found (as identifiers::FindGuid finds them) to found, with the
// text its place refers to; until either returns false. A C form may run over several lines.
// Memory stays bounded: an identifier longer than longestLinePiece (blanks inside a C form
// included) is not looked for. 0, or the errno of a failed read.
int ForEachGuidIn(
    int fd, const std::function<bool(std::string_view)> &between,
    const std::function<bool(const identifiers::FoundGuid &, std::string_view)> &found);

} // namespace cli
