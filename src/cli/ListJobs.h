// The jobs that read identifiers back: --convert writes each again in another form, --inspect
// says what each is; both take the identifiers given as arguments, or else stream standard
// input, and go on past an entry that is no identifier, ending with status 1. --extract writes
// every identifier found anywhere in a text, --rewrite the text with every identifier in it
// written again; both read the files named (or standard input), as grep and sed do.
#pragma once

#include "cli/Options.h"
#include "cli/Output.h"

namespace cli {

int ConvertIdentifiers(const Request &request, Streams streams, const Messenger &messenger);
int InspectIdentifiers(const Request &request, Streams streams, const Messenger &messenger);
// --extract and --rewrite, as request.job says.
int SearchText(const Request &request, Streams streams, const Messenger &messenger);

// The ending of a failed write to standard output: a message and status 1. A reader that went
// away ends the program by SIGPIPE before this, quietly, unless whoever started it ignores
// SIGPIPE and so asks to hear of it as a failed write (EPIPE), as GNU tools then say it.
int WriteFailure(int error, const Messenger &messenger);

} // namespace cli
