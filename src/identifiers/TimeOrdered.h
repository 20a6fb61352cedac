// Version 7 identifiers (RFC 9562): the Unix time in milliseconds, then random bits, so that
// they sort by the time they were made.
// The generator is given its random source (the program passes &platform::RandomBytes);
// Create's RandomRefused carries the source's errno, ClockOutOfRange is a clock before 1970.
#pragma once

#include "identifiers/Sources.h"

#include <cstddef>
#include <cstdint>

namespace identifiers {

// One run's source of version 7 identifiers, each greater than the one before even when
// many fall in the same millisecond or the clock steps back. The 74 bits after the
// timestamp are a randomly seeded counter (RFC 9562 section 6.2, "monotonic random"): a new
// millisecond seeds it afresh from the random source, with its top bit clear so that it has
// room to grow; within a millisecond it grows by a random step of 1 to 2^32. Should it
// overflow, the timestamp moves one millisecond ahead of the clock. Nothing survives the
// object: no state is kept between runs.
class TimeOrderedGuids {
public:
    // Milliseconds since the Unix epoch, negative before 1970.
    using Clock = std::int64_t (*)();
    static std::int64_t SystemClock();

    explicit TimeOrderedGuids(RandomSource random, Clock clock = &SystemClock)
        : random_(random), clock_(clock)
    {
    }

    // Fills octets with count identifiers, 16 octets each in written order, drawing their
    // random bits in one request to the random source. The timestamp holds 48 bits of
    // milliseconds since 1970: a clock before 1970 or past that range (the year 10889) reports
    // ClockOutOfRange, never a timestamp wrapped round, and the identifiers of that request are
    // not to be used. After any failure the sequence continues from the last good identifier.
    CreateStatus Create(std::uint8_t *octets, std::size_t count);

private:
    bool Next(std::uint8_t *id);

    RandomSource random_;
    Clock clock_;
    std::uint64_t millisecond_ = 0;
    std::uint64_t counterHigh_ = 0; // rand_a, 12 bits
    std::uint64_t counterLow_ = 0;  // rand_b, 62 bits
    bool started_ = false;
};

} // namespace identifiers
