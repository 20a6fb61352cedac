// MD5 and SHA-1 from the system's CNG, through its hash objects (BCryptCreateHash).
#include "identifiers/NameDigest.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace identifiers::detail {

namespace {

// An algorithm provider and one hash made with it, closed at the end of the scope.
class Hash {
public:
    explicit Hash(const wchar_t *algorithm)
    {
        Check(::BCryptOpenAlgorithmProvider(&provider_, algorithm, nullptr, 0));
        Check(::BCryptCreateHash(provider_, &hash_, nullptr, 0, nullptr, 0, 0));
    }
    ~Hash()
    {
        if (hash_)
            ::BCryptDestroyHash(hash_);
        if (provider_)
            ::BCryptCloseAlgorithmProvider(provider_, 0);
    }
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;

    void Add(std::span<const std::uint8_t> data)
    {
        while (!data.empty()) {
            const ULONG piece = ULONG(std::min<std::size_t>(data.size(), ULONG_MAX));
            Check(::BCryptHashData(hash_, const_cast<PUCHAR>(data.data()), piece, 0));
            data = data.subspan(piece);
        }
    }
    void Finish(std::uint8_t *digest, ULONG size)
    {
        Check(::BCryptFinishHash(hash_, digest, size, 0));
    }

private:
    static void Check(NTSTATUS status)
    {
        // Both algorithms are part of every Windows since Vista: a refusal is a broken system.
        if (!BCRYPT_SUCCESS(status))
            throw std::runtime_error("the system's hash (CNG) refused to work");
    }

    BCRYPT_ALG_HANDLE provider_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

} // namespace

GuidOctets NameDigest(NameHash hash, const GuidOctets &ns, std::span<const std::uint8_t> name)
{
    Hash digest(hash == NameHash::Md5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA1_ALGORITHM);
    digest.Add(ns);
    digest.Add(name);
    std::uint8_t bytes[20]; // SHA-1's length; MD5's 16 fill the start
    digest.Finish(bytes, hash == NameHash::Md5 ? 16 : 20);
    GuidOctets octets;
    std::copy_n(bytes, octets.size(), octets.begin());
    return octets;
}

} // namespace identifiers::detail
