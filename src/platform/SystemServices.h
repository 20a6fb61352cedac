// What the platform layer takes from the operating system itself, one implementation for each
// system the program is built for (linux/, windows/; the build picks one).
#pragma once

#include <cstddef>

namespace platform::detail {

// Fills buffer completely from the system's CSPRNG. Returns 0, or the errno value of the
// failure (the bytes must then not be used). No weaker source stands behind it.
int SystemEntropy(void *buffer, std::size_t size);

} // namespace platform::detail
