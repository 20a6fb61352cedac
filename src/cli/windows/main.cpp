// stampwell.exe: the command line on Windows. The arguments come as Unicode (wmain) and go on
// as UTF-8, as everywhere else in the program, so a name hashes to the same identifier as on
// Linux. The standard streams are binary: the writer puts CRLF at the line ends itself
// (Console.cpp), the readers take LF and CRLF alike. Started with the notifier's private
// argument, it is the notifier that --copy --notify starts (cli/windows/Notifier.h).
#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/windows/Arguments.h"
#include "cli/windows/Notifier.h"
#include "platform/StandardStreams.h"

#include <exception>
#include <string>
#include <vector>

int wmain(int argc, wchar_t *argv[])
{
    if (argc == 4 && argv[1] == cli::windows::notifierArgument)
        return cli::windows::ShowNotification(argv[2], argv[3]);
    platform::OccupyClosedStandardStreams();
    cli::windows::UseBinaryStandardStreams();
    const std::vector<std::string> args = cli::windows::Utf8Arguments(argc, argv, "stampwell");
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
