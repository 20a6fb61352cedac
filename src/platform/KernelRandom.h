// The loop that draws random bytes from the kernel, kept apart from the identifier
// services so that its handling of interrupted and partial reads can be exercised
// with a stand-in for getrandom(2).
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace platform::detail {

// Same shape as getrandom(2): returns the number of bytes written, or -1 with errno set.
using RandomRead = ssize_t (*)(void *buffer, std::size_t size, unsigned int flags);

// Fills buffer completely through read (flags 0: the kernel's CSPRNG, waiting for it to be
// seeded if need be), continuing after partial reads. Returns 0, or the errno value of the
// first failure; a read that makes no progress counts as EIO. A read interrupted by a signal
// ends the fill with EINTR: DrawEntropy (Com.h) is the one place that asks again, with one
// bound for the whole request. There is deliberately no second, weaker source: an identifier
// that is not truly random is worse than no identifier.
int FillFromKernel(void *buffer, std::size_t size, RandomRead read);

} // namespace platform::detail
