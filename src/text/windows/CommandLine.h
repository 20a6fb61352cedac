// A command line for CreateProcessW, which takes one string that the started program splits
// into its arguments again.
#pragma once

#include <string>
#include <string_view>

namespace text::windows {

// argument written so that CommandLineToArgvW and the C runtime's wmain read it back as it is,
// whatever it holds: in quotes, the backslashes before a quote (or before the closing quote)
// doubled and each quote escaped. Not for argument 0, the program's path, which is read up to
// its closing quote.
std::wstring QuotedArgument(std::wstring_view argument);

} // namespace text::windows
