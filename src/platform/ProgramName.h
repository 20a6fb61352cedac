// The name every message of ours on standard error begins with, the window's and the
// command line's alike ("NuveltStampwell: cannot open a display ..."): the executable as it
// was started, argv[0], without its folder.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The name from argv[0] (startedAs may be null): what follows its last "/", or fallback when
// that is empty. A name holding a control character, an escape sequence or bytes that are no
// UTF-8 is quoted as messages quote what the user typed, so that a message stays one line and
// never changes the terminal's state.
std::string ProgramName(const char *startedAs, std::string_view fallback);

} // namespace platform
