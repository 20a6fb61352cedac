// The name every message of ours on standard error begins with, the window's and the
// command line's alike ("NuveltStampwell: cannot open a display ..."): the executable as it
// was started, argv[0], without its folder.
#pragma once

#include <string_view>

namespace platform {

std::string_view ProgramName(const char *startedAs);

} // namespace platform
