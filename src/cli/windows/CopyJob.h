// --copy on Windows: the identifiers made into a temporary file that only this process sees,
// written to standard output from there, then the same text put on the clipboard.
#pragma once

#include "cli/Options.h"
#include "cli/Output.h"

namespace cli::windows {

using Generator = int (*)(const Request &, Streams, const Messenger &);

// Runs generate with its output held, then writes what it made to streams.out and puts it on
// the clipboard (HandToClipboard). Returns the status of the run.
int GenerateAndCopy(const Request &request, Streams streams, const Messenger &messenger,
                    Generator generate);

} // namespace cli::windows
