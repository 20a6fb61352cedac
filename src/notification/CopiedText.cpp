#include "notification/CopiedText.h"

#include <algorithm>

namespace notification {

namespace {

// n with its digits in groups of three, as an English sentence writes a number: "999,999".
std::string Grouped(std::size_t n)
{
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

} // namespace

std::string SummaryOfLines(std::string_view text)
{
    const bool several = text.find('\n') != std::string_view::npos;
    return several ? "New identifiers copied" : "New identifier copied";
}

std::string BodyOfLines(std::string_view text)
{
    const std::size_t end = text.find('\n');
    std::string_view first = text.substr(0, end);
    if (end != std::string_view::npos && first.ends_with('\r'))
        first.remove_suffix(1);
    if (end == std::string_view::npos || end + 1 == text.size())
        return std::string(first);
    std::size_t more =
        static_cast<std::size_t>(std::count(text.begin() + end + 1, text.end(), '\n'));
    if (!text.ends_with('\n'))
        ++more; // a last line without its line end
    return std::string(first) + " and " + Grouped(more) + " more";
}

} // namespace notification
