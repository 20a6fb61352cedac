// Version 1 and version 6 identifiers (RFC 9562): the time in 100-nanosecond intervals since
// the start of the Gregorian calendar (1582-10-15 00:00 UTC), a clock sequence and a node id.
#pragma once

#include "identifiers/Sources.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace identifiers {

// 100-ns intervals from 1582-10-15 00:00 UTC to 1970-01-01 00:00 UTC.
inline constexpr std::int64_t gregorianToUnix = 122'192'928'000'000'000;

// One run's source of version 1 or version 6 identifiers. Version 1 writes the 60-bit
// timestamp lowest part first, as DCE did; version 6 writes it highest part first, so that
// version 6 identifiers sort by the time they were made.
//
// The node id is 48 random bits with the multicast bit set (the lowest bit of its first
// octet), which no network card's address has: the machine's hardware address is never used,
// so an identifier neither reveals the machine nor collides with one that did. The clock
// sequence is 14 random bits. Both are drawn once, on the first Create, and kept for the run:
// they tell this run apart from every other one reading the same clock.
//
// Within a run the timestamp itself keeps identifiers apart and in order: each is later than
// the one before. When the clock has not moved on since the last identifier (many in one
// 100-ns tick) or has stepped back (a time service set it), the timestamp is the last one plus
// one tick, running ahead of the clock until the clock catches up. So version 6 identifiers
// of a run are strictly increasing, and version 1 identifiers never repeat. Nothing survives
// the object: no state is kept between runs.
class TimeBasedGuids {
public:
    enum class Layout { V1, V6 };

    // 100-nanosecond intervals since the Unix epoch, negative before 1970.
    using Clock = std::int64_t (*)();
    static std::int64_t SystemClock();

    TimeBasedGuids(Layout layout, RandomSource random, Clock clock = &SystemClock)
        : layout_(layout), random_(random), clock_(clock)
    {
    }

    // Fills octets with count identifiers, 16 octets each in written order. The first call
    // draws the node id and clock sequence from the random source (RandomRefused when it
    // fails; a later call tries again). A clock before 1582-10-15 or past what 60 bits hold
    // (the year 5236) makes ClockOutOfRange, never a timestamp wrapped round; the identifiers
    // of that request are then not to be used, and the run goes on from the last good one.
    CreateStatus Create(std::uint8_t *octets, std::size_t count);

private:
    bool Next(std::uint8_t *id);

    Layout layout_;
    RandomSource random_;
    Clock clock_;
    std::uint64_t timestamp_ = 0; // of the last identifier made
    bool anyMade_ = false;
    std::uint16_t clockSequence_ = 0;
    std::array<std::uint8_t, 6> node_{};
    bool started_ = false;
};

} // namespace identifiers
