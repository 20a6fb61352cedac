// Numbers kept in an identifier's octets, most significant octet first, as every field of
// RFC 9562's layouts is.
#pragma once

#include <cstdint>

namespace identifiers {

// The number in the count octets at octets (count at most 8).
constexpr std::uint64_t ReadBigEndian(const std::uint8_t *octets, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | octets[i];
    return value;
}

// Stores the low count octets of value at out.
constexpr void WriteBigEndian(std::uint8_t *out, std::uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        out[i] = static_cast<std::uint8_t>(value);
}

} // namespace identifiers
