// Lists of identifiers as people hand them over: one or more to a line, separated by blanks,
// in any written form (a C initializer or a DEFINE_GUID line, whose parts have blanks between
// them, counts as one entry), from arguments or streamed from a descriptor.
#pragma once

#include "identifiers/GuidForms.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace cli {

struct Entry {
    std::string_view text;                         // as given, without the blanks around it
    std::optional<identifiers::GuidOctets> octets; // nullopt: not an identifier
};

// Splits text (a line, or an argument) into its entries, in order.
void ForEachEntry(std::string_view text, const std::function<void(const Entry &)> &each);

// The longest piece of a line handed over at once: a longer line (many identifiers to a line)
// is handed over in pieces split at a blank, so memory stays bounded whatever the input.
inline constexpr std::size_t longestLinePiece = 1 << 20;

// Reads fd to its end and hands over each line (without its line break; a "\r" before it is
// kept, and counts as a blank) with its number, counted from 1, until each returns false. 0,
// or the errno of a failed read.
int ForEachLine(int fd, const std::function<bool(std::string_view, std::uint64_t)> &each);

} // namespace cli
