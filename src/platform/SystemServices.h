// What the platform layer takes from the operating system itself, one implementation for each
// system the program is built for (linux/, windows/; the build picks one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::detail {

// Fills buffer completely from the system's CSPRNG. Returns 0, or the errno value of the
// failure (the bytes must then not be used). No weaker source stands behind it.
int SystemEntropy(void *buffer, std::size_t size);

// The system's own words, in UTF-8, for a status that none of ours describes: its message
// table's on Windows; empty on Linux, which has words for errno values only.
std::string SystemStatusWords(std::int32_t status);

} // namespace platform::detail
