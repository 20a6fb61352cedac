// The program's command line: identifiers written to standard output in any of the written
// forms, in bulk, for scripts; no window, no display needed. Arguments that are none of its
// own but are the window toolkit's standard options (-platform, -style, -display, ...) are
// left to the window.
#pragma once

#include <optional>

namespace cli {

// The descriptors the command line writes to.
struct Streams {
    int out = 1;
    int err = 2;
};

// When the arguments are the command line's, runs it and returns the program's exit status:
// 0 done, 1 a fault (a failed write, refused random bytes), 2 bad input, 141 the reader of
// standard output went away (only when SIGPIPE is ignored; otherwise it ends the program).
// nullopt when the arguments ask for the window: none at all, or only the toolkit's options.
std::optional<int> RunIfCommandLine(int argc, const char *const argv[], Streams streams = {});

} // namespace cli
