// The hash under the name-based identifiers, from wherever the system keeps MD5 and SHA-1:
// nettle on Linux (nettle/), the system's CNG on Windows (windows/); the build picks one.
#pragma once

#include "identifiers/NameBased.h"

namespace identifiers::detail {

// The first 16 octets of the MD5 or SHA-1 digest of ns followed by name.
GuidOctets NameDigest(NameHash hash, const GuidOctets &ns, std::span<const std::uint8_t> name);

} // namespace identifiers::detail
