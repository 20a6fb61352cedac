/*
 * Quotes one argument for a Windows command line, holding back each run of backslashes until the
 * next character decides how many are written.
 */
#include "text/windows/CommandLine.h"

namespace text::windows {

std::wstring QuotedArgument(std::wstring_view argument)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0; // written when it is known what follows them
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run doubles and one more escapes the quote: two backslashes become
        // five; elsewhere they stay as typed.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

} // namespace text::windows
