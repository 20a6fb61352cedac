// Where the generators of this library take their random bits from, and what a request for
// identifiers came to. The library draws on no operating-system service itself: whoever makes
// a generator hands it a random source (the program's is platform::RandomBytes, the kernel's
// CSPRNG), so the same code runs against a scripted source in the tests.
#pragma once

#include <cstddef>

namespace identifiers {

// Fills buffer with size random bytes; returns 0, or the errno value of the failure (the bytes
// must then not be used).
using RandomSource = int (*)(void *buffer, std::size_t size);

// What Create of a generator came to.
struct CreateStatus {
    enum Outcome {
        Done,
        RandomRefused,   // the random source failed: error holds its errno
        ClockOutOfRange, // the clock reads a time the identifier's timestamp cannot hold
    } outcome = Done;
    int error = 0;

    friend bool operator==(const CreateStatus &, const CreateStatus &) = default;
};

} // namespace identifiers
