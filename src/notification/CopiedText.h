// What a notification of a copy says: its summary and its body, the same on every system
// (the freedesktop notification on Linux, the notification-area balloon on Windows).
#pragma once

#include <string>
#include <string_view>

namespace notification {

// "New identifier copied", or "New identifiers copied" for text of more than one line.
std::string SummaryOfLines(std::string_view text);

// The body that tells of text of one or more lines, each ending with a line feed (LF or CRLF)
// but perhaps the last (identifiers as --copy writes them): the first line, and how many more
// there are ("{...} and 999,999 more"), however long the text.
std::string BodyOfLines(std::string_view text);

} // namespace notification
