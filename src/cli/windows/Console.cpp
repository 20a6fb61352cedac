// WriteAll (Output.h) for Windows: text goes out with CRLF line ends, as Windows programs
// write it (a line end that already is one, as --rewrite keeps it, is left as it is).
#include "cli/windows/Console.h"

#include "cli/Output.h"
#include "text/windows/SystemErrors.h"
#include "text/windows/Utf16.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <memory>
#include <string>
#include <string_view>
#include <windows.h>

namespace cli {

namespace windows {

namespace {

// Pieces of at most this many bytes, cut where no UTF-8 sequence is split.
constexpr std::size_t pieceSize = 64 * 1024;

std::size_t PieceEnd(std::string_view text)
{
    std::size_t end = std::min(text.size(), pieceSize);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end > 0 ? end : std::min(text.size(), pieceSize);
}

int Failure()
{
    return text::windows::ErrnoFromSystemError(::GetLastError());
}

int WriteBytes(HANDLE handle, const char *data, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(handle, data, DWORD(std::min<std::size_t>(size, 1u << 30)), &written,
                         nullptr))
            return Failure();
        if (written == 0)
            return EIO; // no progress: never wait for ever
        data += written;
        size -= written;
    }
    return 0;
}

int WriteWide(HANDLE console, std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = PieceEnd(text);
        const std::wstring wide = text::windows::Utf16(text.substr(0, end));
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            if (!::WriteConsoleW(console, wide.data() + at, DWORD(wide.size() - at), &written,
                                 nullptr))
                return Failure();
            at += written;
        }
        text.remove_prefix(end);
    }
    return 0;
}

} // namespace

int WriteRaw(int fd, const char *data, std::size_t size)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    // Whether the handle is a console, asked once for the handle written to last: bulk output
    // comes in many pieces to one handle, and the question costs a call to Wine's server.
    static HANDLE known = INVALID_HANDLE_VALUE;
    static bool knownIsConsole = false;
    if (handle != known) {
        DWORD mode = 0;
        knownIsConsole = ::GetConsoleMode(handle, &mode) != 0;
        known = handle;
    }
    const int error =
        knownIsConsole ? WriteWide(handle, {data, size}) : WriteBytes(handle, data, size);
    // The reader has gone (`stampwell | more`, quit early). Windows has no SIGPIPE to end the
    // run, so it ends here as the signal ends it on Linux: at once, quietly, with the status a
    // shell shows for that signal (128 + 13).
    if (error == EPIPE)
        std::_Exit(141);
    return error;
}

} // namespace windows

int WriteAll(int fd, const char *data, std::size_t size)
{
    // The descriptor whose last byte written was a CR, if any: its line end may come in the
    // next call.
    static int afterCr = -1;
    // Each piece grows by at most one CR for each LF.
    const auto piece = std::make_unique_for_overwrite<char[]>(2 * windows::pieceSize);
    for (std::string_view text(data, size); !text.empty();) {
        const std::size_t end = windows::PieceEnd(text);
        char *out = piece.get();
        for (std::string_view rest = text.substr(0, end); !rest.empty();) {
            const auto *lineEnd =
                static_cast<const char *>(std::memchr(rest.data(), '\n', rest.size()));
            const std::size_t length = lineEnd ? std::size_t(lineEnd - rest.data()) : rest.size();
            out = std::copy_n(rest.data(), length, out);
            if (lineEnd) {
                // A bare LF gets its CR; a CRLF, as --rewrite keeps it from the input, stays.
                const bool hasCr = out != piece.get() ? out[-1] == '\r' : afterCr == fd;
                if (!hasCr)
                    *out++ = '\r';
                *out++ = '\n';
                rest.remove_prefix(length + 1);
            } else {
                rest.remove_prefix(length);
            }
        }
        if (out != piece.get())
            afterCr = out[-1] == '\r' ? fd : (afterCr == fd ? -1 : afterCr);
        if (const int error = windows::WriteRaw(fd, piece.get(), std::size_t(out - piece.get()));
            error != 0)
            return error;
        text.remove_prefix(end);
    }
    return 0;
}

} // namespace cli
