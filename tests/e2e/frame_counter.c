/* frame_counter - preloaded into the program under test to count the frames it shows: every
 * SDL_GL_SwapWindow that returns adds one to a 64-bit counter at the start of the file named
 * by NIGHTWALK_FRAME_COUNT, shared memory that a test reads while the program runs. A test then
 * knows a capture shows a frame drawn after its input, and tells a program that stopped drawing
 * from one whose picture stays the same. A second counter after it counts the sleeps of 5 to
 * 15 ms asked of the C library (nanosleep, clock_nanosleep): SDL's polling waits are 10 ms
 * sleeps (SDL_Delay), which a test of a full-screen switch wants none of. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

typedef void (*swap_window_fn)(SDL_Window*);

static uint64_t* counter; /* counter[0] frames, counter[1] polling sleeps */

/* At load, so the file is there from the start; a child that runs the program again (a
 * message box) maps the same counter without resetting it. */
__attribute__((constructor)) static void open_counter(void)
{
    const char* path = getenv("NIGHTWALK_FRAME_COUNT");
    if (path == NULL) return;
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size < (off_t)(2 * sizeof *counter) &&
        ftruncate(fd, 2 * sizeof *counter) != 0) {
        close(fd);
        return;
    }
    void* shared = mmap(NULL, 2 * sizeof *counter, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared != MAP_FAILED) counter = shared;
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    /* Through memcpy: ISO C has no cast from an object pointer to a function pointer. */
    void* symbol = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    swap_window_fn real_swap = NULL;
    memcpy(&real_swap, &symbol, sizeof real_swap);
    if (real_swap != NULL) real_swap(window);
    if (counter != NULL) __atomic_add_fetch(counter, 1, __ATOMIC_RELEASE);
}

typedef int (*nanosleep_fn)(const struct timespec*, struct timespec*);
typedef int (*clock_nanosleep_fn)(clockid_t, int, const struct timespec*, struct timespec*);

static void count_sleep(const struct timespec* asked)
{
    if (counter == NULL || asked == NULL || asked->tv_sec != 0) return;
    if (asked->tv_nsec >= 5000000 && asked->tv_nsec <= 15000000)
        __atomic_add_fetch(&counter[1], 1, __ATOMIC_RELEASE);
}

int nanosleep(const struct timespec* asked, struct timespec* left)
{
    void* symbol = dlsym(RTLD_NEXT, "nanosleep");
    nanosleep_fn real_sleep = NULL;
    memcpy(&real_sleep, &symbol, sizeof real_sleep);
    count_sleep(asked);
    return real_sleep(asked, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* asked, struct timespec* left)
{
    void* symbol = dlsym(RTLD_NEXT, "clock_nanosleep");
    clock_nanosleep_fn real_sleep = NULL;
    memcpy(&real_sleep, &symbol, sizeof real_sleep);
    if (flags == 0) count_sleep(asked);
    return real_sleep(clock, flags, asked, left);
}
