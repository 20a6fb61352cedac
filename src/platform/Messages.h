// The system's message table: the text the operating system has for a status.
#pragma once

#include "platform/Com.h"

#include <cstddef>

namespace platform {

// Copies the system's own text for status into buffer (at most size - 1 bytes and a
// terminating NUL) and returns the number of bytes written before the NUL, or 0 when the
// system has no text for that status (buffer then holds an empty string). The table holds
// our own sentence for each status the identifier services return; statuses made by
// HResultFromErrno get the system's words for the errno (the C library's on Linux, the
// system's message table on Windows); on Windows every other status gets its words from the
// message table too. The text is UTF-8; one cut short by size ends on a whole character.
// A null buffer or a size of 0 writes nothing and returns 0.
std::size_t FormatMessage(HResult status, char *buffer, std::size_t size);

} // namespace platform
