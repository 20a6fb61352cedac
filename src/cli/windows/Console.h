// Writing on Windows: bytes to a file or pipe, UTF-16 to a console window.
#pragma once

#include <cstddef>

namespace cli::windows {

// Writes size bytes to fd as they are (to a console: the UTF-8 text through the console's
// wide API, so that any character shows as typed). 0, or the errno of the failure; a reader
// that has gone ends the program as SIGPIPE does on Linux.
int WriteRaw(int fd, const char *data, std::size_t size);

} // namespace cli::windows
