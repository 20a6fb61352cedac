// What an errno value means, in the C library's words, for every message that names a failed
// system call: one text for each number, whichever part of the program says it.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The C library's description of error, untranslated ("No space left on device"); empty for 0
// and for numbers it has none for.
std::string_view ErrnoDescription(int error);

// The description for a message: as above, or "error N" for a number without one.
std::string ErrnoText(int error);

} // namespace text
