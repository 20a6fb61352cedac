// Linux: random bytes from getrandom(2); no words for statuses beyond errno values.
#include "platform/SystemServices.h"

#include "platform/KernelRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace platform::detail {

int FillFromKernel(void *buffer, std::size_t size, RandomRead read)
{
    auto *next = static_cast<unsigned char *>(buffer);
    // A read may write fewer bytes than asked, so each pass moves past what was written.
    while (size > 0) {
        const ssize_t got = read(next, size, 0);
        if (got < 0)
            return errno != 0 ? errno : EIO;
        // Zero bytes would loop forever, and more than asked would underflow size, so both stop
        // with EIO.
        if (got == 0 || static_cast<std::size_t>(got) > size)
            return EIO;
        next += got;
        size -= static_cast<std::size_t>(got);
    }
    return 0;
}

int SystemEntropy(void *buffer, std::size_t size)
{
    return FillFromKernel(buffer, size, &::getrandom);
}

std::string SystemStatusWords(std::int32_t)
{
    return {};
}

} // namespace platform::detail
