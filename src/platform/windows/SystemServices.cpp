// Windows: random bytes from the system-preferred generator of CNG (BCryptGenRandom), and the
// words of the system's message table.
#include "platform/SystemServices.h"

#include "text/windows/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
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

std::string SystemStatusWords(std::int32_t status)
{
    return text::windows::SystemErrorWords(static_cast<std::uint32_t>(status));
}

} // namespace platform::detail
