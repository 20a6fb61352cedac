// NuveltStampwell.exe's entry on Windows. The program's start (main in NuveltStampwell.cpp, which
// the build names NuveltStampwellMain here) takes its arguments in UTF-8, as on Linux; Windows
// hands them over as Unicode (wmain), so this entry comes first and converts them, as
// stampwell.exe's does.
//
// The executable is a program of the Windows subsystem: started from a shortcut or Explorer it
// shows no console window. With options it runs the command line, whose output goes where the
// parent sent its standard streams, or, where the parent left them without a handle (cmd and
// PowerShell in a console window), to the console the parent runs in (AttachConsole).
#include "cli/windows/Arguments.h"
#include "cli/windows/Notifier.h"

#include <cstdio>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

int NuveltStampwellMain(int argc, char *argv[]);

namespace {

// The streams without a handle go to the parent's console, when it has one.
void UseTheParentConsole()
{
    const bool input = _get_osfhandle(0) >= 0;
    const bool output = _get_osfhandle(1) >= 0;
    const bool error = _get_osfhandle(2) >= 0;
    if ((input && output && error) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE *reopened = nullptr;
    if (!input)
        _wfreopen_s(&reopened, L"CONIN$", L"r", stdin);
    if (!output)
        _wfreopen_s(&reopened, L"CONOUT$", L"w", stdout);
    if (!error)
        _wfreopen_s(&reopened, L"CONOUT$", L"w", stderr);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    // --copy --notify starts a copy of this executable as the notifier.
    if (argc == 4 && argv[1] == cli::windows::notifierArgument)
        return cli::windows::ShowNotification(argv[2], argv[3]);
    if (argc > 1) {
        UseTheParentConsole();
        cli::windows::UseBinaryStandardStreams();
    }
    std::vector<std::string> args = cli::windows::Utf8Arguments(argc, argv, "NuveltStampwell");
    std::vector<char *> pointers;
    for (std::string &arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return NuveltStampwellMain(argc, pointers.data());
}
