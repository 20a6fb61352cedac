// Another Windows program at the clipboard, for stampwell.exe --copy's test:
//   clipboard_probe read   writes the clipboard's CF_UNICODETEXT to standard output (UTF-8,
//                          as it is, line ends and all); status 1 when there is none
//   clipboard_probe hold   opens the clipboard, says "held" on a line, and keeps it open until
//                          its standard input ends
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

static int Read(HWND owner)
{
    if (!OpenClipboard(owner))
        return 2;
    int status = 1;
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto *text = static_cast<const wchar_t *>(data ? GlobalLock(data) : nullptr);
    if (text) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
        char *utf8 = static_cast<char *>(malloc(size));
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, NULL, NULL);
        fwrite(utf8, 1, strlen(utf8), stdout);
        free(utf8);
        GlobalUnlock(data);
        status = 0;
    }
    CloseClipboard();
    return status;
}

static int Hold(HWND owner)
{
    if (!OpenClipboard(owner))
        return 2;
    fputs("held\n", stdout);
    fflush(stdout);
    while (getchar() != EOF)
        ;
    CloseClipboard();
    return 0;
}

int main(int argc, char *argv[])
{
    _setmode(_fileno(stdout), _O_BINARY); // the text as it is, line ends and all
    const HWND owner = CreateWindowExW(0, L"STATIC", L"probe", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                       GetModuleHandleW(NULL), NULL);
    if (argc == 2 && strcmp(argv[1], "read") == 0)
        return Read(owner);
    if (argc == 2 && strcmp(argv[1], "hold") == 0)
        return Hold(owner);
    fputs("usage: clipboard_probe read|hold\n", stderr);
    return 2;
}
