// Loaded into a program under test with LD_PRELOAD: the wall clock reads the time that
// STAMPWELL_TEST_CLOCK (seconds since 1970, negative before) gives, as if the machine's clock
// were set so, while every other clock runs as it does.
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

extern "C" int clock_gettime(clockid_t clock, timespec *now)
{
    using Real = int (*)(clockid_t, timespec *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
    const char *shifted = std::getenv("STAMPWELL_TEST_CLOCK");
    if (clock != CLOCK_REALTIME || shifted == nullptr)
        return real(clock, now);
    now->tv_sec = std::strtoll(shifted, nullptr, 10);
    now->tv_nsec = 0;
    return 0;
}
