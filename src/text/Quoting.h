// What the user typed or the environment holds, shown inside a message so that the message
// stays one line and the terminal it lands on never changes state: the way GNU tools quote file
// names. Plain C++, no Qt: the command line, the clipboard and the window all quote with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The longest part of a value a message shows; a longer one is cut at a character boundary
// and followed by "...".
inline constexpr std::size_t quotedLengthLimit = 64;

// 'text' when every character is printable and none is a quote; otherwise the shell's
// $'...' form with control characters, line breaks, escape sequences and bytes that are no
// UTF-8 written as escapes (\n, \t, \a, \033, \302\233, ...), so pasting the result into a
// shell gives the value back. Printable UTF-8 (accented letters, CJK, ...) stays as it is.
std::string Quoted(std::string_view text, std::size_t limit = quotedLengthLimit);

// Whether text may go to a terminal as it is: no control character or line break, no byte
// that is no UTF-8, nothing else Quoted would escape but quotes and backslashes.
bool IsPrintable(std::string_view text);

// The length of the valid UTF-8 character at the start of text, or 0.
std::size_t Utf8Length(std::string_view text);

} // namespace text
