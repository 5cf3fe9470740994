/* keep_modules - preloaded into the program under test (and linked into the GL test programs) of a
 * sanitizer build, for its leak check at exit:
 * - dlclose keeps every module loaded. At exit the GL vendor library unloads Mesa's driver before
 *   the leak checker runs; blocks the driver still held then look leaked, from code the checker can
 *   no longer name. With the driver kept, they stay reachable from its data, as they are.
 * - the check must find the process down to its one thread. The checker stops every thread and
 *   scans them from a thread of its own, which now and then crashed ("Tracer caught signal 11")
 *   when Mesa's rasterizer threads were still running at exit. A process that still has other
 *   threads when its own exit handlers are done says so on standard error and ends with status 1,
 *   so that such an exit path fails every time, not now and then. */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int dlclose(void* handle);

int dlclose(void* handle)
{
    (void)handle;
    return 0;
}

/* Present only where the leak checker is linked in. */
extern void __lsan_do_leak_check(void) __attribute__((weak));

static int threads_running(void)
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == NULL) return 1;
    int count = 0;
    struct dirent* entry;
    while ((entry = readdir(tasks)) != NULL) {
        if (entry->d_name[0] != '.') count++;
    }
    closedir(tasks);
    return count;
}

/* Registered after the checker's own exit handler, so it runs just before the check, after the
 * program's handlers (which close its displays). A thread that was joined is gone at once; one
 * that ends by itself may take a moment to leave, so the count is asked again for up to 2 s. */
static void check_one_thread(void)
{
    int count = threads_running();
    for (int tries = 0; count > 1 && tries < 200; tries++) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
        count = threads_running();
    }
    if (count <= 1) return;
    fprintf(stderr,
            "keep_modules: %d threads still running at the leak check: a display or GL context "
            "was not closed before exit\n",
            count);
    fflush(stderr);
    _exit(1);
}

__attribute__((constructor)) static void register_check(void)
{
    if (__lsan_do_leak_check != NULL) atexit(check_one_thread);
}
