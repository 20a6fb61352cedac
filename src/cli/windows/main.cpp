// stampwell.exe: the command line on Windows. The arguments come as Unicode (wmain) and go on
// as UTF-8, as everywhere else in the program, so a name hashes to the same identifier as on
// Linux. The standard streams are binary: the writer puts CRLF at the line ends itself
// (Console.cpp), the readers take LF and CRLF alike. Started with the notifier's private
// argument, it is the notifier that --copy --notify starts (cli/windows/Notifier.h).
#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/windows/Notifier.h"
#include "platform/StandardStreams.h"
#include "text/windows/Utf16.h"

#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The name messages start with: the executable as started, without its folder and ".exe".
std::string ProgramName(const wchar_t *startedAs)
{
    std::wstring_view name = startedAs != nullptr ? startedAs : L"";
    name = name.substr(name.find_last_of(L"\\/:") + 1);
    if (name.size() > 4) {
        std::wstring tail(name.substr(name.size() - 4));
        for (wchar_t &c : tail)
            c = c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
        if (tail == L".exe")
            name.remove_suffix(4);
    }
    return name.empty() ? "stampwell" : text::windows::Utf8(name);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc == 4 && argv[1] == cli::windows::notifierArgument)
        return cli::windows::ShowNotification(argv[2], argv[3]);
    platform::OccupyClosedStandardStreams();
    for (FILE *stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
    std::vector<std::string> args{ProgramName(argc > 0 ? argv[0] : nullptr)};
    for (int i = 1; i < argc; ++i)
        args.push_back(text::windows::Utf8(argv[i]));
    std::vector<const char *> pointers;
    for (const std::string &arg : args)
        pointers.push_back(arg.c_str());
    pointers.push_back(nullptr);
    try {
        return cli::Run(argc, pointers.data());
    } catch (const std::exception &failure) {
        cli::Messenger(args[0], 2).Say(failure.what());
        return 1;
    }
}
