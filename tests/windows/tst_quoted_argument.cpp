// text::windows::QuotedArgument, read back as a started program reads its command line: by
// CommandLineToArgvW, and by the C runtime's wmain in a copy of this program started with it
// (CreateProcessW), which writes back the arguments it got. Status 0 when every case reads
// back as it was, 1 with the cases that did not on standard error.
#include "text/windows/CommandLine.h"
#include "text/windows/Utf16.h"

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

const std::vector<std::wstring> cases = {
    L"",
    L"plain",
    L"New identifiers copied",
    L"{ 0x0f8fad5b, 0xd9cb }\tand 1 more",
    L"say \"hello\"",
    L"\"",
    L"\"\"",
    L"trailing\\",
    L"two trailing\\\\",
    L"\\\\server\\share\\folder\\",
    L"back\\\"slash and quote",
    L"a\\\\\"b c\\",
    L"Gr\u00fc\u00dfe \U0001F600",
};

std::wstring CommandLine(const std::wstring &program, const std::wstring &first,
                         const std::wstring &argument)
{
    return L"\"" + program + L"\" " + first + L" " + text::windows::QuotedArgument(argument) +
           L" " + text::windows::QuotedArgument(L"last");
}

std::string Shown(const std::wstring &text)
{
    std::string shown(1, '"');
    shown += text::windows::Utf8(text);
    shown += '"';
    return shown;
}

// What a copy of this program started with commandLine says it got after its first argument.
std::wstring ReadBackByWmain(std::wstring commandLine, const std::wstring &program)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return L"(no pipe)";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, nullptr, &startup, &started);
    CloseHandle(writeEnd);
    std::wstring got;
    if (ok) {
        wchar_t buffer[512];
        DWORD size = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &size, nullptr) && size > 0)
            got.append(buffer, size / sizeof(wchar_t));
        WaitForSingleObject(started.hProcess, INFINITE);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    }
    CloseHandle(readEnd);
    return ok ? got : L"(not started)";
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    // The copy: every argument after the first as it came, with a NUL after each, as UTF-16.
    // (Never the tests again, however its command line was split.)
    if (argc >= 2 && std::wstring(argv[1]) == L"--echo") {
        std::wstring got;
        for (int i = 2; i < argc; ++i)
            got += std::wstring(argv[i]) + L'\0';
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), got.data(), DWORD(got.size() * sizeof(wchar_t)),
                  &written, nullptr);
        return 0;
    }
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    int failures = 0;
    for (const std::wstring &each : cases) {
        const std::wstring commandLine = CommandLine(program, L"--echo", each);
        int count = 0;
        wchar_t **split = CommandLineToArgvW(commandLine.c_str(), &count);
        if (!split || count != 4 || split[2] != each || std::wstring(split[3]) != L"last") {
            std::fprintf(stderr, "CommandLineToArgvW: %s read back as %s\n", Shown(each).c_str(),
                         split && count > 2 ? Shown(split[2]).c_str() : "(nothing)");
            ++failures;
        }
        LocalFree(split);
        const std::wstring echoed = ReadBackByWmain(commandLine, program);
        if (echoed != each + L'\0' + L"last" + L'\0') {
            std::fprintf(stderr, "wmain: %s read back as %s\n", Shown(each).c_str(),
                         Shown(echoed).c_str());
            ++failures;
        }
    }
    std::printf("%zu cases, %d failures\n", cases.size(), failures);
    return failures == 0 ? 0 : 1;
}
