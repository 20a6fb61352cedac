/*
 * NameBasedGuid hashes the namespace followed by the name through detail::NameDigest, takes the
 * first 16 octets and writes the version and variant over them. MD5 gives version 3 and any other
 * hash gives 5. NamespaceNamed matches an alias against namedNamespaces, lowering only the input.
 */
#include "identifiers/NameBased.h"

#include "identifiers/Characters.h"
#include "identifiers/NameDigest.h"

#include <algorithm>

namespace identifiers {

namespace {

// The first 16 octets of digest with the version and the variant written over their bits.
GuidOctets Stamped(const std::uint8_t *digest, int version)
{
    GuidOctets octets;
    std::copy_n(digest, octets.size(), octets.begin());
    // Keeps the low nibble and puts the version above it; for example, 0xD7 with version 5 becomes
    // 0x57.
    octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | version << 4);
    // Keeps the low six bits and sets the top two to 10; for example, 0xF3 becomes 0xB3.
    octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80); // variant 10
    return octets;
}

} // namespace

GuidOctets NameBasedGuid(NameHash hash, const GuidOctets &ns, std::span<const std::uint8_t> name)
{
    return Stamped(detail::NameDigest(hash, ns, name).data(), hash == NameHash::Md5 ? 3 : 5);
}

GuidOctets NameBasedGuid(NameHash hash, const GuidOctets &ns, std::string_view name)
{
    return NameBasedGuid(hash, ns,
                         {reinterpret_cast<const std::uint8_t *>(name.data()), name.size()});
}

std::optional<GuidOctets> NamespaceNamed(std::string_view alias)
{
    // The lengths must match exactly, and only the input is lowered, so "@DNS" finds the lowercase
    // alias "@dns".
    for (const NamedNamespace &known : namedNamespaces)
        if (std::equal(alias.begin(), alias.end(), known.alias.begin(), known.alias.end(),
                       [](char a, char b) { return AsciiLower(a) == b; }))
            return known.octets;
    return std::nullopt;
}

} // namespace identifiers
