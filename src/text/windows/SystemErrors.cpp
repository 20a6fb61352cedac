#include "text/windows/SystemErrors.h"

#include "text/windows/Utf16.h"

#include <cerrno>
#include <windows.h>

namespace text::windows {

namespace {

struct Pair {
    int error;
    DWORD code; // the first pair of an errno is the code that speaks for it
};

constexpr Pair pairs[] = {
    {EPIPE, ERROR_NO_DATA}, // "The pipe is being closed": the reader has gone
    {EPIPE, ERROR_BROKEN_PIPE},
    {EPIPE, ERROR_PIPE_NOT_CONNECTED}, // what Wine reports for a pipe whose reader has gone
    {ENOSPC, ERROR_DISK_FULL},
    {ENOSPC, ERROR_HANDLE_DISK_FULL},
    {EBADF, ERROR_INVALID_HANDLE},
    {EACCES, ERROR_ACCESS_DENIED},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {ENOMEM, ERROR_OUTOFMEMORY},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EIO, ERROR_GEN_FAILURE},
    {EBUSY, ERROR_BUSY},
};

} // namespace

int ErrnoFromSystemError(unsigned long code)
{
    for (const Pair &pair : pairs)
        if (pair.code == code)
            return pair.error;
    return EIO;
}

unsigned long SystemErrorFromErrno(int error)
{
    for (const Pair &pair : pairs)
        if (pair.error == error)
            return pair.code;
    return 0;
}

std::string SystemErrorWords(unsigned long code)
{
    wchar_t *words = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t *>(&words), 0, nullptr);
    std::string text = length > 0 ? Utf8({words, length}) : std::string();
    ::LocalFree(words);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace text::windows
