/* BCryptGenRandom's bytes alone: random_bytes N draws N identifiers' worth of bytes (16 each)
 * in the blocks stampwell.exe draws them in (256 identifiers), and writes nothing. The
 * reference for stampwell.exe -C N in bench_windows.py. */
#include <stdlib.h>
#include <windows.h>
#include <bcrypt.h>

int main(int argc, char **argv)
{
    unsigned long long left = argc > 1 ? strtoull(argv[1], NULL, 10) : 0;
    static unsigned char block[256 * 16];
    unsigned char sum = 0;
    while (left > 0) {
        const unsigned long long ids = left < 256 ? left : 256;
        if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, block, (ULONG)(ids * 16),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return 1;
        sum ^= block[0];
        left -= ids;
    }
    return sum == 0 ? 0 : 0; /* the bytes are looked at, so the draws stay */
}
