// Version 3 and version 5 identifiers (RFC 9562): the hash of a namespace identifier followed
// by a name, so that the same name in the same namespace always gives the same identifier.
#pragma once

#include "identifiers/GuidForms.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace identifiers {

enum class NameHash {
    Md5,  // version 3
    Sha1, // version 5
};

// The identifier for name (its octets as they are: UTF-8 text, or any bytes) within the
// namespace ns.
GuidOctets NameBasedGuid(NameHash hash, const GuidOctets &ns, std::span<const std::uint8_t> name);
GuidOctets NameBasedGuid(NameHash hash, const GuidOctets &ns, std::string_view name);

// The namespaces RFC 9562 defines, by the names people give them on a command line.
struct NamedNamespace {
    std::string_view alias; // "@dns"
    GuidOctets octets;
};
inline constexpr std::array<NamedNamespace, 4> namedNamespaces{{
    // 6ba7b810-9dad-11d1-80b4-00c04fd430c8: fully qualified domain names
    {"@dns",
     {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30,
      0xc8}},
    // 6ba7b811-9dad-11d1-80b4-00c04fd430c8: URLs
    {"@url",
     {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30,
      0xc8}},
    // 6ba7b812-9dad-11d1-80b4-00c04fd430c8: ISO object identifiers
    {"@oid",
     {0x6b, 0xa7, 0xb8, 0x12, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30,
      0xc8}},
    // 6ba7b814-9dad-11d1-80b4-00c04fd430c8: X.500 distinguished names
    {"@x500",
     {0x6b, 0xa7, 0xb8, 0x14, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30,
      0xc8}},
}};

// The namespace of an alias from namedNamespaces ("@dns", "@URL", ...: ASCII letters in
// either case); nullopt for anything else.
std::optional<GuidOctets> NamespaceNamed(std::string_view alias);

} // namespace identifiers
