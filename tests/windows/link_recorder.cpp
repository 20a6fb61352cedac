// Stands in for the user's mail program in the shell's tests: started with a link and a file
// name, it writes the link, as it arrived, to that file in UTF-8, whole or not at all (written
// beside it, then renamed), so that a test waiting for the file reads it complete.
#include "text/windows/Utf16.h"

#include <cstdio>
#include <string>
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3)
        return 2;
    const std::wstring target = argv[2];
    const std::wstring partial = target + L".partial";
    std::FILE *file = ::_wfopen(partial.c_str(), L"wb");
    if (file == nullptr)
        return 1;
    const std::string link = text::windows::Utf8(argv[1]);
    const bool written = std::fwrite(link.data(), 1, link.size(), file) == link.size();
    if (std::fclose(file) != 0 || !written)
        return 1;
    return ::MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
