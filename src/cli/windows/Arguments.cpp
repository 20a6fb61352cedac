/*
 * Turns wmain's UTF-16 arguments into UTF-8 strings, replacing the first with a short program
 * name, and puts the three standard streams in binary mode.
 */
#include "cli/windows/Arguments.h"

#include "text/windows/Utf16.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string_view>

namespace cli::windows {

namespace {

std::string ProgramName(const wchar_t *startedAs, const char *fallback)
{
    std::wstring_view name = startedAs != nullptr ? startedAs : L"";
    // With no separator, npos + 1 wraps to 0 and the whole name stays.
    name = name.substr(name.find_last_of(L"\\/:") + 1);
    if (name.size() > 4) {
        std::wstring tail(name.substr(name.size() - 4));
        // Only ASCII letters are lowered: "stampwell.EXE" becomes "stampwell"; a bare ".exe"
        // stays.
        for (wchar_t &c : tail)
            c = c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
        if (tail == L".exe")
            name.remove_suffix(4);
    }
    // Empty when argv[0] is missing or ends in a separator.
    return name.empty() ? fallback : text::windows::Utf8(name);
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, wchar_t *argv[], const char *fallback)
{
    std::vector<std::string> args{ProgramName(argc > 0 ? argv[0] : nullptr, fallback)};
    for (int i = 1; i < argc; ++i)
        args.push_back(text::windows::Utf8(argv[i]));
    return args;
}

void UseBinaryStandardStreams()
{
    for (FILE *stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
}

} // namespace cli::windows
