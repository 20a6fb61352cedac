#include "identifiers/TimeOrdered.h"

#include "identifiers/BigEndian.h"

#include <ctime>

namespace identifiers {

namespace {

constexpr std::uint64_t lowLimit = std::uint64_t{1} << 62;
constexpr std::uint64_t highLimit = std::uint64_t{1} << 12;
// Timestamps are 48 bits: up to the year 10889.
constexpr std::uint64_t millisecondLimit = std::uint64_t{1} << 48;

} // namespace

std::int64_t TimeOrderedGuids::SystemClock()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // tv_nsec is never negative, so the division rounds towards the past before 1970 too.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

CreateStatus TimeOrderedGuids::Create(std::uint8_t *octets, std::size_t count)
{
    if (const int error = random_(octets, count * 16); error != 0)
        return {CreateStatus::RandomRefused, error};
    for (std::uint8_t *id = octets; id != octets + count * 16; id += 16)
        if (!Next(id))
            return {CreateStatus::ClockOutOfRange};
    return {};
}

// id holds 16 fresh random bytes on entry, the identifier on return. False, with the state
// as before, when the clock reads a time the timestamp cannot hold.
bool TimeOrderedGuids::Next(std::uint8_t *id)
{
    const std::int64_t clock = clock_();
    if (clock < 0 || static_cast<std::uint64_t>(clock) >= millisecondLimit)
        return false;
    const auto now = static_cast<std::uint64_t>(clock);
    bool reseed = !started_ || now > millisecond_;
    if (!reseed) {
        const std::uint64_t highCounter = counterHigh_, lowCounter = counterLow_;
        counterLow_ += 1 + ReadBigEndian(id, 4); // a step of 1 to 2^32
        if (counterLow_ >= lowLimit) {
            counterLow_ -= lowLimit;
            if (++counterHigh_ == highLimit) {
                if (millisecond_ + 1 == millisecondLimit) {
                    counterHigh_ = highCounter; // as it was after the last identifier
                    counterLow_ = lowCounter;
                    return false;
                }
                ++millisecond_; // ahead of the clock until it catches up
                reseed = true;
            }
        }
    } else {
        millisecond_ = now;
    }
    if (reseed) {
        counterHigh_ = ReadBigEndian(id + 4, 2) & (highLimit / 2 - 1);
        counterLow_ = ReadBigEndian(id + 8, 8) & (lowLimit - 1);
        started_ = true;
    }

    for (int i = 0; i < 6; ++i)
        id[i] = static_cast<std::uint8_t>(millisecond_ >> (40 - 8 * i));
    id[6] = static_cast<std::uint8_t>(0x70 | counterHigh_ >> 8); // version 7
    id[7] = static_cast<std::uint8_t>(counterHigh_);
    id[8] = static_cast<std::uint8_t>(0x80 | counterLow_ >> 56); // variant 10
    for (int i = 9; i < 16; ++i)
        id[i] = static_cast<std::uint8_t>(counterLow_ >> (8 * (15 - i)));
    return true;
}

} // namespace identifiers
