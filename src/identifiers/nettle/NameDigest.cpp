/*
 * Hashes the namespace's 16 octets followed by the name's bytes with MD5 or SHA-1 through nettle,
 * and returns the first 16 octets of the digest as they come; any NameHash other than Md5 takes
 * the SHA-1 path.
 */
#include "identifiers/NameDigest.h"

#include <algorithm>
#include <nettle/md5.h>
#include <nettle/sha1.h>

namespace identifiers::detail {

GuidOctets NameDigest(NameHash hash, const GuidOctets &ns, std::span<const std::uint8_t> name)
{
    GuidOctets octets;
    if (hash == NameHash::Md5) {
        md5_ctx context;
        md5_init(&context);
        md5_update(&context, ns.size(), ns.data());
        md5_update(&context, name.size(), name.data());
        std::uint8_t digest[MD5_DIGEST_SIZE];
        md5_digest(&context, sizeof digest, digest);
        std::copy_n(digest, octets.size(), octets.begin());
        return octets;
    }
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, ns.size(), ns.data());
    sha1_update(&context, name.size(), name.data());
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    // SHA-1 gives 20 octets; only the first 16 are kept and the last 4 dropped.
    std::copy_n(digest, octets.size(), octets.begin());
    return octets;
}

} // namespace identifiers::detail
