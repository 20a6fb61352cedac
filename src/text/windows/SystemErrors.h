// The program speaks of failures in errno values, as the C library does; Windows reports them
// as system error codes. One table holds the pairs, both ways.
#pragma once

#include <string>

namespace text::windows {

// The errno value for a system error code (GetLastError()); EIO for one without a match.
int ErrnoFromSystemError(unsigned long code);
// The system error code that says what error does, or 0 when none does.
unsigned long SystemErrorFromErrno(int error);

// The system's words for a system error code (its message table, FormatMessageW), in UTF-8
// without the line end; empty when the system has none.
std::string SystemErrorWords(unsigned long code);

} // namespace text::windows
