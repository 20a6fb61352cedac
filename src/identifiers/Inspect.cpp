/*
 * Inspect classifies an identifier by the top bits of octet 8 (its variant). Nil and max are
 * checked first and keep version 0. Only the DCE variant goes on to read the version nibble of
 * octet 6. For versions 1, 6 and 7 it rebuilds the timestamp from its fields and writes it through
 * UtcText as ISO 8601 UTC text. Name turns both enumerations into single words.
 */
#include "identifiers/Inspect.h"

#include "identifiers/BigEndian.h"
#include "identifiers/Special.h"
#include "identifiers/TimeBased.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace identifiers {

namespace {

GuidVariant VariantOf(const GuidOctets &octets)
{
    // The patterns are tested from the shortest prefix up, so each test only needs to tell apart
    // the bit after the ones already ruled out; for example, 0xA5 is not 0xxx, but its top two
    // bits are 10, so it is DCE.
    const std::uint8_t bits = octets[8];
    if ((bits & 0x80) == 0)
        return GuidVariant::Ncs;
    if ((bits & 0xC0) == 0x80)
        return GuidVariant::Dce;
    if ((bits & 0xE0) == 0xC0)
        return GuidVariant::Microsoft;
    return GuidVariant::Future;
}

// units since the Unix epoch (unitsPerSecond of them a second, negative before it) written as
// ISO 8601 in UTC with digits places after the second.
std::string UtcText(std::int64_t units, std::int64_t unitsPerSecond, int digits)
{
    using namespace std::chrono;
    const std::int64_t unitsPerDay = 86'400 * unitsPerSecond;
    std::int64_t day = units / unitsPerDay;
    std::int64_t within = units % unitsPerDay;
    // C++ division truncates toward zero, so a negative units value leaves a negative remainder;
    // for example, -1 ms gives day 0 and within -1, which becomes day -1 and within 86,399,999,
    // written as 1969-12-31T23:59:59.999Z.
    if (within < 0) { // the day before, counted forwards from its midnight
        --day;
        within += unitsPerDay;
    }
    const year_month_day date{sys_days{days{day}}};
    const std::int64_t second = within / unitsPerSecond;
    char text[48];
    // %0*lld pads the fraction to digits places, so 5 ms with 3 digits prints as "005".
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%0*lldZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(second / 3600),
                  int(second / 60 % 60), int(second % 60), digits,
                  static_cast<long long>(within % unitsPerSecond));
    return text;
}

// The 60-bit timestamp of versions 1 and 6, 100-ns intervals since 1582-10-15.
std::string GregorianTime(std::uint64_t timestamp)
{
    // Subtracting gregorianToUnix moves the origin to the Unix epoch; there are 10,000,000
    // intervals of 100 ns in a second, written with seven digits.
    return UtcText(static_cast<std::int64_t>(timestamp) - gregorianToUnix, 10'000'000, 7);
}

} // namespace

std::string_view Name(GuidVariant variant)
{
    switch (variant) {
    case GuidVariant::Ncs:
        return "NCS";
    case GuidVariant::Dce:
        return "DCE";
    case GuidVariant::Microsoft:
        return "Microsoft";
    case GuidVariant::Future:
        return "future";
    }
    return {};
}

std::string_view Name(GuidKind kind)
{
    switch (kind) {
    case GuidKind::Nil:
        return "nil";
    case GuidKind::Max:
        return "max";
    case GuidKind::TimeBased:
        return "time-based";
    case GuidKind::DceSecurity:
        return "dce-security";
    case GuidKind::NameBasedMd5:
        return "name-based-md5";
    case GuidKind::Random:
        return "random";
    case GuidKind::NameBasedSha1:
        return "name-based-sha1";
    case GuidKind::TimeV6:
        return "time-v6";
    case GuidKind::TimeV7:
        return "time-v7";
    case GuidKind::Custom:
        return "custom";
    case GuidKind::Unknown:
        return "unknown";
    }
    return {};
}

GuidFacts Inspect(const GuidOctets &octets)
{
    GuidFacts facts{VariantOf(octets), 0, GuidKind::Unknown, std::nullopt};
    if (octets == nilGuid) {
        facts.kind = GuidKind::Nil;
        return facts;
    }
    if (octets == maxGuid) {
        facts.kind = GuidKind::Max;
        return facts;
    }
    if (facts.variant != GuidVariant::Dce)
        return facts;

    // The version is the high nibble of octet 6; for example, 0x4A gives version 4 (random).
    facts.version = octets[6] >> 4;
    const std::uint8_t *o = octets.data();
    switch (facts.version) {
    case 1: // time_low, time_mid, time_high
        facts.kind = GuidKind::TimeBased;
        // Version 1 stores time_low first: octets 0–3 become bits 0–31, octets 4–5 bits 32–47, and
        // the 12 bits of octets 6–7 below the version nibble become bits 48–59.
        facts.utcTime = GregorianTime((ReadBigEndian(o + 6, 2) & 0x0FFF) << 48 |
                                      ReadBigEndian(o + 4, 2) << 32 | ReadBigEndian(o, 4));
        break;
    case 2:
        facts.kind = GuidKind::DceSecurity;
        break;
    case 3:
        facts.kind = GuidKind::NameBasedMd5;
        break;
    case 4:
        facts.kind = GuidKind::Random;
        break;
    case 5:
        facts.kind = GuidKind::NameBasedSha1;
        break;
    case 6: // time_high, time_mid, time_low
        facts.kind = GuidKind::TimeV6;
        // Version 6 stores the most significant bits first: 32 bits at 28–59, then 16 bits at
        // 12–27, then the low 12 bits without the version nibble.
        facts.utcTime = GregorianTime(ReadBigEndian(o, 4) << 28 | ReadBigEndian(o + 4, 2) << 12 |
                                      (ReadBigEndian(o + 6, 2) & 0x0FFF));
        break;
    case 7: // Unix milliseconds
        facts.kind = GuidKind::TimeV7;
        // The first 48 bits are milliseconds since the Unix epoch, written with three digits.
        facts.utcTime = UtcText(static_cast<std::int64_t>(ReadBigEndian(o, 6)), 1000, 3);
        break;
    case 8:
        facts.kind = GuidKind::Custom;
        break;
    default:
        break;
    }
    return facts;
}

} // namespace identifiers
