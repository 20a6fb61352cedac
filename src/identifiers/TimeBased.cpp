#include "identifiers/TimeBased.h"

#include "identifiers/BigEndian.h"

#include <ctime>
#include <limits>

namespace identifiers {

namespace {

// Timestamps are 60 bits.
constexpr std::uint64_t timestampLimit = std::uint64_t{1} << 60;

constexpr std::int64_t ticksPerSecond = 10'000'000;

} // namespace

std::int64_t TimeBasedGuids::SystemClock()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A clock set beyond what 64 bits of ticks hold reads as the farthest time there is, which
    // Create then refuses, rather than as a product that overflowed.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / ticksPerSecond - 1;
    const auto seconds = static_cast<std::int64_t>(now.tv_sec);
    if (seconds > limit)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit)
        return std::numeric_limits<std::int64_t>::min();
    // tv_nsec is never negative, so the division rounds towards the past before 1970 too.
    return seconds * ticksPerSecond + now.tv_nsec / 100;
}

CreateStatus TimeBasedGuids::Create(std::uint8_t *octets, std::size_t count)
{
    if (!started_) {
        std::uint8_t bits[8];
        if (const int error = random_(bits, sizeof bits); error != 0)
            return {CreateStatus::RandomRefused, error};
        clockSequence_ = static_cast<std::uint16_t>((bits[0] << 8 | bits[1]) & 0x3FFF);
        for (int i = 0; i < 6; ++i)
            node_[i] = bits[2 + i];
        node_[0] |= 0x01; // multicast: never a network card's address
        started_ = true;
    }
    for (std::uint8_t *id = octets; id != octets + count * 16; id += 16)
        if (!Next(id))
            return {CreateStatus::ClockOutOfRange};
    return {};
}

// False, with the state as before, when the clock reads a time the timestamp cannot hold.
bool TimeBasedGuids::Next(std::uint8_t *id)
{
    const std::int64_t clock = clock_();
    if (clock < -gregorianToUnix ||
        clock >= static_cast<std::int64_t>(timestampLimit) - gregorianToUnix)
        return false;
    std::uint64_t timestamp = static_cast<std::uint64_t>(clock + gregorianToUnix);
    if (anyMade_ && timestamp <= timestamp_) {
        if (timestamp_ + 1 == timestampLimit)
            return false;
        timestamp = timestamp_ + 1; // ahead of the clock until it catches up
    }
    timestamp_ = timestamp;
    anyMade_ = true;

    if (layout_ == Layout::V1) {
        WriteBigEndian(id, timestamp & 0xFFFFFFFF, 4);                  // time_low
        WriteBigEndian(id + 4, timestamp >> 32 & 0xFFFF, 2);            // time_mid
        WriteBigEndian(id + 6, 0x1000 | (timestamp >> 48 & 0x0FFF), 2); // version, time_high
    } else {
        WriteBigEndian(id, timestamp >> 28, 4);                   // time_high
        WriteBigEndian(id + 4, timestamp >> 12 & 0xFFFF, 2);      // time_mid
        WriteBigEndian(id + 6, 0x6000 | (timestamp & 0x0FFF), 2); // version, time_low
    }
    WriteBigEndian(id + 8, 0x8000 | clockSequence_, 2); // variant 10, clock sequence
    for (int i = 0; i < 6; ++i)
        id[10 + i] = node_[i];
    return true;
}

} // namespace identifiers
