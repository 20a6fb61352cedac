// Windows: kernel32's GlobalMemoryStatus. On 64-bit Windows its record has SIZE_T fields,
// which hold more than ours; each figure is capped as our 32-bit record caps it.
#include "platform/Kernel.h"

// clang-format off
#include <windows.h>
// clang-format on

namespace platform {

void GlobalMemoryStatus(MEMORYSTATUS *status)
{
    if (status == nullptr)
        return;
    ::MEMORYSTATUS system{};
    system.dwLength = sizeof system;
    ::GlobalMemoryStatus(&system);

    *status = MEMORYSTATUS{};
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = system.dwMemoryLoad;
    status->dwTotalPhys = SaturatedByteCount(system.dwTotalPhys);
    status->dwAvailPhys = SaturatedByteCount(system.dwAvailPhys);
    status->dwTotalPageFile = SaturatedByteCount(system.dwTotalPageFile);
    status->dwAvailPageFile = SaturatedByteCount(system.dwAvailPageFile);
    status->dwTotalVirtual = SaturatedByteCount(system.dwTotalVirtual);
    status->dwAvailVirtual = SaturatedByteCount(system.dwAvailVirtual);
}

} // namespace platform
