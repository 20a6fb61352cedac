#include "cli/windows/CopyJob.h"

#include "cli/ClipboardHandOver.h"
#include "cli/ListJobs.h"
#include "cli/windows/Console.h"
#include "platform/Messages.h"
#include "text/windows/SystemErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>
#undef FormatMessage // windows.h's macro; platform::FormatMessage is meant below

namespace cli::windows {

namespace {

// A file in the temporary folder that is gone when its last handle closes, and that no other
// process may open meanwhile. -1 with errno set when it cannot be made.
int HeldTextFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
        ::GetTempFileNameW(folder, L"stw", 0, path) == 0) {
        errno = text::windows::ErrnoFromSystemError(::GetLastError());
        return -1;
    }
    const HANDLE file =
        ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = text::windows::ErrnoFromSystemError(::GetLastError());
        ::DeleteFileW(path);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0)
        ::CloseHandle(file);
    return fd;
}

// The whole of what fd holds, from its start. 0, or the errno of the failure.
int ReadBack(int fd, std::string &text)
{
    const long long size = ::_lseeki64(fd, 0, SEEK_END);
    if (size < 0 || ::_lseeki64(fd, 0, SEEK_SET) != 0)
        return errno;
    text.resize(std::size_t(size));
    for (std::size_t at = 0; at < text.size();) {
        const int got = ::_read(fd, text.data() + at,
                                unsigned(std::min<std::size_t>(text.size() - at, 1u << 30)));
        if (got <= 0)
            return got == 0 ? EIO : errno;
        at += std::size_t(got);
    }
    return 0;
}

std::string Words(int error)
{
    char text[256];
    platform::FormatMessage(platform::HResultFromErrno(error), text, sizeof text);
    return text;
}

} // namespace

int GenerateAndCopy(const Request &request, Streams streams, const Messenger &messenger,
                    Generator generate)
{
    const int held = HeldTextFile();
    if (held < 0) {
        messenger.Say("cannot hold the text for the clipboard: " + Words(errno));
        return 1;
    }
    Streams toFile = streams;
    toFile.out = held;
    const int made = generate(request, toFile, messenger);
    std::string text;
    const int readError = ReadBack(held, text);
    ::_close(held);
    if (readError != 0) {
        messenger.Say("cannot hold the text for the clipboard: " + Words(readError));
        return 1;
    }
    // What was made is written as it would be without --copy, even when making stopped short.
    if (const int error = WriteRaw(streams.out, text.data(), text.size()); error != 0)
        return WriteFailure(error, messenger);
    if (made != 0 || text.empty()) // a failure, said; or --count 0: the clipboard is left be
        return made;
    std::string_view copied = text;
    if (request.count == 1 && copied.ends_with("\r\n"))
        copied.remove_suffix(2);
    // The output is complete: let go of it, so that a reader of it sees its end while the
    // clipboard and a notification are still being seen to.
    if (const int nul = ::_open("NUL", _O_WRONLY | _O_BINARY); nul >= 0) {
        ::_dup2(nul, streams.out);
        ::_close(nul);
    }
    return HandToClipboard(copied, request.notify, messenger);
}

} // namespace cli::windows
