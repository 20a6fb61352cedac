// Version 7 identifiers (RFC 9562): the Unix time in milliseconds, then random bits, so that
// they sort by the time they were made.
#pragma once

#include "platform/Com.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// One run's source of version 7 identifiers, each greater than the one before even when
// many fall in the same millisecond or the clock steps back. The 74 bits after the
// timestamp are a randomly seeded counter (RFC 9562 section 6.2, "monotonic random"): a new
// millisecond seeds it afresh from the entropy source, with its top bit clear so that it has
// room to grow; within a millisecond it grows by a random step of 1 to 2^32. Should it
// overflow, the timestamp moves one millisecond ahead of the clock. Nothing survives the
// object: no state is kept between runs.
class TimeOrderedGuids {
public:
    // Milliseconds since the Unix epoch.
    using Clock = std::uint64_t (*)();
    static std::uint64_t SystemClock();

    explicit TimeOrderedGuids(Clock clock = &SystemClock) : clock_(clock) {}

    // Fills octets with count identifiers, 16 octets each in written order, drawing their
    // random bits in one request to the entropy source of Com.h. Failures as for
    // DrawEntropy; the sequence then continues from the last identifier made before.
    HResult Create(std::uint8_t *octets, std::size_t count);

private:
    void Next(std::uint8_t *id);

    Clock clock_;
    std::uint64_t millisecond_ = 0;
    std::uint64_t counterHigh_ = 0; // rand_a, 12 bits
    std::uint64_t counterLow_ = 0;  // rand_b, 62 bits
    bool started_ = false;
};

} // namespace platform
