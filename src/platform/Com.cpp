// The identifier services both systems share: the record's octets, and identifiers drawn in
// bulk from the entropy source (SystemServices.h). The per-thread services, CoCreateGuid and
// the task allocator are the system's own on Windows (windows/Com.cpp) and our stand-ins
// elsewhere (ComStandIn.cpp).
#include "platform/Com.h"

#include "platform/SystemServices.h"

#include <algorithm>
#include <cerrno>

namespace platform {

using identifiers::GuidOctets;

namespace {

// The source every request below draws from; it starts as the system's and falls back to it
// whenever SetEntropySource gets nullptr, so it is never null.
EntropySource entropySource = &detail::SystemEntropy;

} // namespace

// Data1 to Data3 are taken apart by shifts, which yields big-endian octets whatever the host's
// byte order: Data1 0x12345678 becomes 12 34 56 78. Data4 is copied as it stands.
GuidOctets OctetsOf(const GUID &guid)
{
    return {static_cast<std::uint8_t>(guid.Data1 >> 24),
            static_cast<std::uint8_t>(guid.Data1 >> 16),
            static_cast<std::uint8_t>(guid.Data1 >> 8),
            static_cast<std::uint8_t>(guid.Data1),
            static_cast<std::uint8_t>(guid.Data2 >> 8),
            static_cast<std::uint8_t>(guid.Data2),
            static_cast<std::uint8_t>(guid.Data3 >> 8),
            static_cast<std::uint8_t>(guid.Data3),
            guid.Data4[0],
            guid.Data4[1],
            guid.Data4[2],
            guid.Data4[3],
            guid.Data4[4],
            guid.Data4[5],
            guid.Data4[6],
            guid.Data4[7]};
}

// The inverse of OctetsOf: the first eight octets are shifted back into Data1 to Data3 as
// big-endian values, the last eight copied into Data4.
GUID GuidFromOctets(const GuidOctets &o)
{
    GUID guid;
    guid.Data1 = static_cast<std::uint32_t>(o[0]) << 24 | static_cast<std::uint32_t>(o[1]) << 16 |
                 static_cast<std::uint32_t>(o[2]) << 8 | o[3];
    guid.Data2 = static_cast<std::uint16_t>(o[4] << 8 | o[5]);
    guid.Data3 = static_cast<std::uint16_t>(o[6] << 8 | o[7]);
    std::copy(o.begin() + 8, o.end(), guid.Data4);
    return guid;
}

int RandomBytes(void *buffer, std::size_t size)
{
    // One first try plus at most InterruptedRetries more, and only while the result is EINTR;
    // success or any other error ends the loop at once.
    int error = entropySource(buffer, size);
    for (int retries = 0; error == EINTR && retries < InterruptedRetries; ++retries)
        error = entropySource(buffer, size);
    return error;
}

HResult DrawEntropy(void *buffer, std::size_t size)
{
    const int error = RandomBytes(buffer, size);
    return error == 0 ? S_OK : HResultFromErrno(error);
}

HResult CreateGuidOctets(std::uint8_t *octets, std::size_t count)
{
    const HResult status = DrawEntropy(octets, count * 16);
    if (Failed(status))
        return status;
    for (std::uint8_t *id = octets; id != octets + count * 16; id += 16) {
        // Only the version nibble and the two variant bits are overwritten, leaving 122 random
        // bits. Example: 0xAB at octet 6 becomes 0x4B, and 0xFF at octet 8 becomes 0xBF.
        id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40); // version 4: random
        id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80); // variant 10
    }
    return S_OK;
}

EntropySource SetEntropySource(EntropySource source)
{
    const EntropySource previous = entropySource;
    // The old source is kept before the swap, so passing the returned value back restores it.
    entropySource = source != nullptr ? source : &detail::SystemEntropy;
    return previous;
}

} // namespace platform
