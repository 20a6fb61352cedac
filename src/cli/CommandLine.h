// The program's command line: identifiers made and written to standard output in any of the
// written forms, in bulk, for scripts; identifiers read back, converted or inspected. No
// window and no display. `stampwell` runs it for every command line; NuveltStampwell runs the
// same code when its arguments are the command line's, and opens the window when they are
// none, or only the window toolkit's own options (-platform, -style, -display, ...).
#pragma once

#include "cli/Output.h"

#include <optional>

namespace cli {

// Runs the command line and returns the exit status: 0 done, 1 a fault (a failed write,
// refused random bytes, a clock no identifier can hold, an entry that is no identifier),
// 2 bad input. A reader of standard output that goes away ends the program by SIGPIPE, or,
// where SIGPIPE is ignored, is a failed write. Messages start with the base name of argv[0].
int Run(int argc, const char *const argv[], Streams streams = {});

// NuveltStampwell's start: nullopt when the arguments ask for the window (none at all, or only
// the toolkit's options with their values); otherwise Run's status.
std::optional<int> RunIfCommandLine(int argc, const char *const argv[], Streams streams = {});

} // namespace cli
