// Windows: random bytes from the system-preferred generator of CNG (BCryptGenRandom), error
// texts from the system's message table (FormatMessageW).
#include "platform/SystemServices.h"

#include "platform/windows/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace platform::detail {

int SystemEntropy(void *buffer, std::size_t size)
{
    auto *next = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        const ULONG piece = ULONG(std::min<std::size_t>(size, ULONG_MAX));
        if (!BCRYPT_SUCCESS(
                ::BCryptGenRandom(nullptr, next, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return EIO;
        next += piece;
        size -= piece;
    }
    return 0;
}

std::size_t SystemErrorText(int error, char *buffer, std::size_t size)
{
    const DWORD code = windows::SystemErrorFromErrno(error);
    std::string text = code != 0 ? windows::SystemErrorWords(code) : std::string();
    if (text.empty()) // no system error says it: the C runtime's words
        if (const char *words = std::strerror(error))
            text = words;
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

} // namespace platform::detail
