// Identifier services of the operating system: fresh 128-bit identifiers, their
// registry text form, the task allocator that owns that text, and the per-thread
// start-up and shutdown of these services. On Windows the per-thread services,
// CoCreateGuid, StringFromCLSID and the task allocator are ole32's own; elsewhere they are
// our stand-ins, which behave as described here.
#pragma once

#include "identifiers/GuidForms.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// A 32-bit status: zero or positive is success, negative (top bit set) is failure.
using HResult = std::int32_t;

constexpr HResult S_OK = 0;
constexpr HResult S_FALSE = 1;
constexpr HResult E_POINTER = static_cast<HResult>(0x80004003);
constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000E);
constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057);

constexpr bool Succeeded(HResult status)
{
    return status >= 0;
}
constexpr bool Failed(HResult status)
{
    return status < 0;
}

// Status for an errno value reported by the kernel (facility 0x0A0, "POSIX").
constexpr HResult HResultFromErrno(int error)
{
    return static_cast<HResult>(0x80000000u | (0x0A0u << 16) |
                                (static_cast<unsigned>(error) & 0xFFFFu));
}

// The identifier record: integers in host (little-endian) order, no padding.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes with no gaps");

// The record and the octets in the order they are written (Data1 to Data3 big-endian).
identifiers::GuidOctets OctetsOf(const GUID &guid);
GUID GuidFromOctets(const identifiers::GuidOctets &octets);

// Per-thread start-up: S_OK the first time, S_FALSE when already started on this thread
// (each of them is undone by one CoUninitialize). reserved must be null: E_INVALIDARG
// otherwise, and the call is not counted. On Windows the thread joins a single-threaded
// apartment, and a thread already in the multithreaded one gets the system's failure
// (RPC_E_CHANGED_MODE).
HResult CoInitialize(void *reserved);
// Undoes one successful CoInitialize on this thread; does nothing when none is left.
void CoUninitialize();

// How often one request asks again a source that reports EINTR; the kernel's own source
// reports it for an interrupted read and does not ask again itself, so this is the one bound
// on the reads of a request. A source interrupted every time (a signal storm, a broken
// stand-in) then counts as refusing, so a request always ends.
constexpr int InterruptedRetries = 100;

// Fills *guid with a new random (version 4, RFC 9562) identifier taken from the system's
// CSPRNG. S_OK on success; E_POINTER for a null guid; on failure *guid must not be used.
// Windows: ole32's CoCreateGuid, failing with the system's status. Elsewhere: drawn from the
// entropy source below, HResultFromErrno(error) when it fails (a source reporting EINTR is
// asked again, up to InterruptedRetries times, then the result is HResultFromErrno(EINTR)).
HResult CoCreateGuid(GUID *guid);

// Fills size bytes from the entropy source below, asking again while it reports EINTR, up to
// InterruptedRetries times. S_OK, or HResultFromErrno(error) for any other failure (and for
// EINTR once the retries are spent), and the bytes must then not be used.
HResult DrawEntropy(void *buffer, std::size_t size);
// The same request in the shape of identifiers::RandomSource, for the generators of the
// identifiers library: 0, or the errno value of the failure.
int RandomBytes(void *buffer, std::size_t size);

// Fills octets with count new random (version 4) identifiers, 16 octets each in their written
// order, drawn from the entropy source in one request: the way to make many at once. Failures
// as for DrawEntropy.
HResult CreateGuidOctets(std::uint8_t *octets, std::size_t count);

// Writes the 38-character registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as a
// NUL-terminated UTF-16 string allocated with CoTaskMemAlloc; the caller frees it with
// CoTaskMemFree. E_POINTER for a null out-pointer, E_OUTOFMEMORY (with *text set to
// nullptr) when allocation fails; on Windows also any other failure of the system's call,
// again with *text set to nullptr.
HResult StringFromCLSID(const GUID &clsid, char16_t **text);

void *CoTaskMemAlloc(std::size_t size);
// Frees a block from CoTaskMemAlloc; a null block is ignored.
void CoTaskMemFree(void *block);

// The services above draw on replaceable sources, so failures can be provoked on purpose.
// Each setter returns the previous source (never nullptr: the default's own address while
// the default is in force, so passing back what was returned restores it); passing nullptr
// restores the default. Not thread-safe: set them from the GUI thread only.

// Fills buffer with size random bytes; returns 0 or an errno value. The default draws from
// the system's CSPRNG (getrandom(2) on Linux, BCryptGenRandom on Windows) and has no weaker
// fallback. DrawEntropy, RandomBytes and CreateGuidOctets use it everywhere, CoCreateGuid
// only where it is our stand-in.
using EntropySource = int (*)(void *buffer, std::size_t size);
EntropySource SetEntropySource(EntropySource source);

#if !defined(_WIN32)
// The task allocator behind our CoTaskMemAlloc / CoTaskMemFree. Windows has one allocator,
// the system's, which owns the text StringFromCLSID returns, so there is nothing to replace.
struct TaskAllocator {
    void *(*Alloc)(std::size_t size);
    void (*Free)(void *block);
};
const TaskAllocator *SetTaskAllocator(const TaskAllocator *allocator);
#endif

} // namespace platform
