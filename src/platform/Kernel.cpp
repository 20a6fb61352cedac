/*
 * Fills the MEMORYSTATUS record on Linux: physical memory and swap from sysinfo(2), the
 * address-space limit from getrlimit, and the mapped size from /proc/self/statm. Every figure is
 * computed in 64 bits, and each byte count is then saturated into its 32-bit field by
 * SaturatedByteCount.
 */
#include "platform/Kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace platform {

namespace {

// Bytes of address space this process has mapped (VmSize), or 0 when unknown.
std::uint64_t MappedBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // The first field of statm is the mapped size in pages: 5000 pages of 4096 bytes give 20480000
    // bytes. A failed read or an unknown page size gives 0.
    return read && pageSize > 0 ? pages * static_cast<std::uint64_t>(pageSize) : 0;
}

// The address space this process may use: its RLIMIT_AS, at most what a pointer reaches.
std::uint64_t AddressSpaceBytes()
{
    // Starts at the pointer's range, so an unlimited RLIMIT_AS reports the whole address space.
    std::uint64_t bytes = UINTPTR_MAX;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
    return bytes;
}

} // namespace

void GlobalMemoryStatus(MEMORYSTATUS *status)
{
    if (status == nullptr)
        return;
    *status = MEMORYSTATUS{};
    status->dwLength = sizeof(MEMORYSTATUS);

    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return;

    // sysinfo counts in units of mem_unit bytes; multiply in 64 bits before saturating.
    const std::uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const std::uint64_t totalPhys = std::uint64_t{info.totalram} * unit;
    // Buffers count as available, and min keeps availPhys at or below the total, so the load below
    // cannot underflow.
    const std::uint64_t availPhys =
        std::min(totalPhys, (std::uint64_t{info.freeram} + info.bufferram) * unit);
    const std::uint64_t totalSwap = std::uint64_t{info.totalswap} * unit;
    const std::uint64_t freeSwap = std::min(totalSwap, std::uint64_t{info.freeswap} * unit);
    const std::uint64_t totalVirtual = AddressSpaceBytes();
    // Clamped, so mapped bytes beyond the limit give 0 rather than a wrapped value.
    const std::uint64_t availVirtual = totalVirtual - std::min(totalVirtual, MappedBytes());

    // A total of 8000 with 2000 available gives 6000 * 100 / 8000 = 75.
    status->dwMemoryLoad =
        totalPhys != 0 ? static_cast<std::uint32_t>((totalPhys - availPhys) * 100 / totalPhys) : 0;
    status->dwTotalPhys = SaturatedByteCount(totalPhys);
    status->dwAvailPhys = SaturatedByteCount(availPhys);
    status->dwTotalPageFile = SaturatedByteCount(totalPhys + totalSwap);
    status->dwAvailPageFile = SaturatedByteCount(availPhys + freeSwap);
    status->dwTotalVirtual = SaturatedByteCount(totalVirtual);
    status->dwAvailVirtual = SaturatedByteCount(availVirtual);
}

} // namespace platform
