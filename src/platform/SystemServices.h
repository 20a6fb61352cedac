// What the platform layer takes from the operating system itself, one implementation for each
// system the program is built for (linux/, windows/; the build picks one): the system's random
// bytes and its words for an error.
#pragma once

#include <cstddef>

namespace platform::detail {

// Fills buffer completely from the system's CSPRNG. Returns 0, or the errno value of the
// failure (the bytes must then not be used). No weaker source stands behind it.
int SystemEntropy(void *buffer, std::size_t size);

// Copies the system's own words for the errno value error into buffer (at most size - 1
// bytes, UTF-8, no line end, NUL-terminated; size is at least 1) and returns their length, or
// 0 when the system has none.
std::size_t SystemErrorText(int error, char *buffer, std::size_t size);

} // namespace platform::detail
