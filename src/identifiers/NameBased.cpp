#include "identifiers/NameBased.h"

#include "identifiers/Characters.h"

#include <algorithm>
#include <nettle/md5.h>
#include <nettle/sha1.h>

namespace identifiers {

namespace {

// The first 16 octets of digest with the version and the variant written over their bits.
GuidOctets Stamped(const std::uint8_t *digest, int version)
{
    GuidOctets octets;
    std::copy_n(digest, octets.size(), octets.begin());
    octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | version << 4);
    octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80); // variant 10
    return octets;
}

} // namespace

GuidOctets NameBasedGuid(NameHash hash, const GuidOctets &ns, std::span<const std::uint8_t> name)
{
    if (hash == NameHash::Md5) {
        md5_ctx context;
        md5_init(&context);
        md5_update(&context, ns.size(), ns.data());
        md5_update(&context, name.size(), name.data());
        std::uint8_t digest[MD5_DIGEST_SIZE];
        md5_digest(&context, sizeof digest, digest);
        return Stamped(digest, 3);
    }
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, ns.size(), ns.data());
    sha1_update(&context, name.size(), name.data());
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    return Stamped(digest, 5);
}

GuidOctets NameBasedGuid(NameHash hash, const GuidOctets &ns, std::string_view name)
{
    return NameBasedGuid(hash, ns,
                         {reinterpret_cast<const std::uint8_t *>(name.data()), name.size()});
}

std::optional<GuidOctets> NamespaceNamed(std::string_view alias)
{
    for (const NamedNamespace &known : namedNamespaces)
        if (std::equal(alias.begin(), alias.end(), known.alias.begin(), known.alias.end(),
                       [](char a, char b) { return AsciiLower(a) == b; }))
            return known.octets;
    return std::nullopt;
}

} // namespace identifiers
