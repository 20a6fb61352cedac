// `--copy`: the text written to standard output, handed to the private helper that puts it on
// the desktop's clipboard. The helper, not this program, loads the display systems' and the
// session bus's libraries, so that a run without --copy maps none of them.
#pragma once

#include "cli/Output.h"

namespace cli {

// Replaces this process with the clipboard helper, which reads the text from textFd (its
// standard input from then on) and exits 0 once the clipboard holds it, or 1 with one line
// naming messenger's program. Returns only when the helper cannot be started: 1, said.
int HandToClipboard(int textFd, bool notify, const Messenger &messenger);

} // namespace cli
