// stampwell-clipboard: the private helper that `stampwell --copy` becomes once it has written
// its output. It reads the text from standard input, puts it on the desktop's clipboard and
// exits 0 once the clipboard holds it, or 1 with one line; with --notify a desktop
// notification says what was copied. Usage (by stampwell only): stampwell-clipboard PROGRAM
// [--notify], where PROGRAM is the name the caller's messages start with.
#include "StampwellVersion.h"
#include "clipboard/Clipboard.h"
#include "notification/Notification.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

bool ReadAll(int fd, std::string &text)
{
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        text.append(block, std::size_t(got));
    }
}

int Fail(const char *program, const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *program = argc > 1 ? argv[1] : "stampwell";
    const bool notify = argc > 2 && std::string_view(argv[2]) == "--notify";
    std::string text;
    if (!ReadAll(0, text))
        return Fail(program, "cannot read the text to copy: " + std::string(std::strerror(errno)));
    // The caller's output is complete: let go of it, so that a reader of it (`id=$(...)`)
    // sees its end whatever happens here.
    if (const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC); devNull >= 0) {
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::close(devNull);
    }
    try {
        clipboard::CopyToClipboard(text);
    } catch (const clipboard::ClipboardError &error) {
        return Fail(program, error.what());
    }
    if (notify) {
        const bool several = text.find('\n') != std::string::npos;
        notification::Notify({several ? "New identifiers copied" : "New identifier copied", text,
                              stampwell::version::ProductTitle, stampwell::version::ApplicationId,
                              stampwell::version::ApplicationId});
    }
    return 0;
}
