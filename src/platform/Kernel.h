// Memory services of the operating system: how much physical memory the machine has.
#pragma once

#include <cstdint>

namespace platform {

// Sizes in bytes, each saturating at 0xFFFFFFFF (a machine with 4 GiB or more reports
// 0xFFFFFFFF); dwMemoryLoad is the share of physical memory in use, 0..100.
struct MEMORYSTATUS {
    std::uint32_t dwLength; // sizeof(MEMORYSTATUS)
    std::uint32_t dwMemoryLoad;
    std::uint32_t dwTotalPhys;
    std::uint32_t dwAvailPhys;
    std::uint32_t dwTotalPageFile; // physical memory plus swap
    std::uint32_t dwAvailPageFile;
    std::uint32_t dwTotalVirtual; // address space this process may use
    std::uint32_t dwAvailVirtual;
};
static_assert(sizeof(MEMORYSTATUS) == 32, "MEMORYSTATUS must be 32 bytes with no gaps");

// Fills *status from the system: sysinfo(2) on Linux, kernel32's GlobalMemoryStatus on
// Windows (whose 64-bit figures are capped as above). Never fails: if the system gives no
// answer every count is 0 (dwLength is still set). A null status is ignored.
void GlobalMemoryStatus(MEMORYSTATUS *status);

// A byte count as the 32-bit fields report it: bytes, or 0xFFFFFFFF when it does not fit.
constexpr std::uint32_t SaturatedByteCount(std::uint64_t bytes)
{
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

} // namespace platform
