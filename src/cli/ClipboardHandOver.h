// `--copy`: the text written to standard output, handed to the private clipboard module that
// puts it on the desktop's clipboard. The module, not this program, links the display systems'
// and the session bus's libraries, so that a run without --copy maps none of them.
#pragma once

#include "cli/Output.h"

#include <string_view>

namespace cli {

// Loads the clipboard module and has it put text on the clipboard (and show a notification
// with notify). Returns 0 once the clipboard holds the text, or 1 with one line said through
// messenger.
int HandToClipboard(std::string_view text, bool notify, const Messenger &messenger);

} // namespace cli
