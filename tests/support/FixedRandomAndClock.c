/* Preloaded into the program by tests that compare whole outputs of two runs: the system's
 * random bytes (and so every GUID) come from a fixed sequence, and the wall clock stands still,
 * so that two runs of the same work write the same bytes. */
#define _GNU_SOURCE
#include <stddef.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { FIXED_SECONDS = 1800000000 };

static uint64_t g_state = 0x2545F4914F6CDD1Dull;

ssize_t getrandom(void* Abuffer, size_t Alength, unsigned int Aflags) {
    (void)Aflags;
    unsigned char* bytes = Abuffer;
    for (size_t i = 0; i < Alength; ++i) {
        g_state ^= g_state << 13;
        g_state ^= g_state >> 7;
        g_state ^= g_state << 17;
        bytes[i] = (unsigned char)(g_state >> 32);
    }
    return (ssize_t)Alength;
}

int clock_gettime(clockid_t Aclock, struct timespec* Atime) {
    if (Aclock != CLOCK_REALTIME && Aclock != CLOCK_REALTIME_COARSE)
        return (int)syscall(SYS_clock_gettime, Aclock, Atime);
    Atime->tv_sec = FIXED_SECONDS;
    Atime->tv_nsec = 0;
    return 0;
}

int gettimeofday(struct timeval* Atime, void* Azone) {
    (void)Azone;
    if (Atime) {
        Atime->tv_sec = FIXED_SECONDS;
        Atime->tv_usec = 0;
    }
    return 0;
}

time_t time(time_t* Atime) {
    if (Atime)
        *Atime = FIXED_SECONDS;
    return FIXED_SECONDS;
}
