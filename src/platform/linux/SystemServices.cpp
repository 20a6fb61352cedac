// Linux: random bytes from getrandom(2), error texts from the C library.
#include "platform/SystemServices.h"

#include "platform/KernelRandom.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string.h> // strerrordesc_np (GNU)
#include <sys/random.h>

namespace platform::detail {

int FillFromKernel(void *buffer, std::size_t size, RandomRead read)
{
    auto *next = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        const ssize_t got = read(next, size, 0);
        if (got < 0)
            return errno != 0 ? errno : EIO;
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

std::size_t SystemErrorText(int error, char *buffer, std::size_t size)
{
    const char *text = strerrordesc_np(error); // untranslated; nullptr for unknown numbers
    const std::size_t length = text != nullptr ? std::min(std::strlen(text), size - 1) : 0;
    std::memcpy(buffer, text != nullptr ? text : "", length);
    buffer[length] = '\0';
    return length;
}

} // namespace platform::detail
