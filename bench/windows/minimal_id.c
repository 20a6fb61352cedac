/* The least a Windows program can do to print one random identifier: 16 bytes from
 * BCryptGenRandom, the version and variant bits, printf. The reference that one stampwell.exe
 * run per identifier is weighed against (bench_windows.py): what is left is the cost of
 * starting any executable. */
#include <stdio.h>
#include <windows.h>
#include <bcrypt.h>

int main(void)
{
    unsigned char b[16];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, b, sizeof b, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return 1;
    b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);
    b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
    printf("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x\n", b[0], b[1],
           b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
           b[15]);
    return 0;
}
