// What an identifier says about itself: its variant, its version and what that version means,
// and for the time-based versions when it was made.
//
// GuidFacts holds the variant and kind as enumerations; Name() gives the word for each, as
// --inspect prints it.
#pragma once

#include "identifiers/GuidForms.h"

#include <optional>
#include <string>
#include <string_view>

namespace identifiers {

// The variant field, the top bits of octet 8: who laid the rest of the identifier out.
enum class GuidVariant {
    Ncs,       // 0xxx: Apollo's Network Computing System, the first identifiers (and nil)
    Dce,       // 10xx: RFC 9562 (the DCE layout), the only one with versions
    Microsoft, // 110x: Microsoft's older COM identifiers
    Future,    // 111x: reserved for later definition (and max)
};

enum class GuidKind {
    Nil,
    Max,
    TimeBased,     // version 1
    DceSecurity,   // version 2
    NameBasedMd5,  // version 3
    Random,        // version 4
    NameBasedSha1, // version 5
    TimeV6,        // version 6
    TimeV7,        // version 7
    Custom,        // version 8
    Unknown,       // any other version, or a variant without versions
};

// Single words, so that a line of several columns splits on blanks: "NCS", "DCE",
// "Microsoft", "future".
std::string_view Name(GuidVariant variant);
// "nil", "max", "time-based", "dce-security", "name-based-md5", "random", "name-based-sha1",
// "time-v6", "time-v7", "custom", "unknown".
std::string_view Name(GuidKind kind);

struct GuidFacts {
    GuidVariant variant;
    // The version field for the DCE variant (0 to 15, even those RFC 9562 does not define);
    // 0 for the other variants, which have no version.
    int version;
    GuidKind kind;
    // Versions 1 and 6: the time in UTC with 100-ns precision, "2026-12-15T13:45:12.1234567Z";
    // version 7: with milliseconds, "2026-12-15T13:45:12.123Z". nullopt for the others.
    std::optional<std::string> utcTime;

    friend bool operator==(const GuidFacts &, const GuidFacts &) = default;
};

GuidFacts Inspect(const GuidOctets &octets);

} // namespace identifiers
