// platform/sdl/sdl_process_limits.cpp - Mesa's software rasteriser within the process limits.
// llvmpipe starts one thread per core (LP_NUM_THREADS, when set, says how many) and waits for
// each of them at every frame: under a limit on the user's processes (RLIMIT_NPROC, which counts
// threads) that let only some of them start, the first frame never came, and with it no poll of
// the keys or the signals. Each thread also takes address space (its stack, a malloc arena, its
// tiles: about 150 MB here), and under a limit on it (RLIMIT_AS) LLVM or Mesa crashed where a
// reservation failed. So the count is chosen before the GL library loads, from what the limits
// leave; with none left llvmpipe draws on the program's own thread, and with too little address
// space even for that the window gets no pixel format, which the program reports.
#include "platform/sdl/sdl_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Processes and threads whose real user is ours, as the kernel counts them against the limit.
long tasks_of_our_user()
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    uid_t ours = getuid();
    long count = 0;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::string path = std::string("/proc/") + entry->d_name + "/status";
        FILE* status = std::fopen(path.c_str(), "re");
        if (status == nullptr) continue;  // gone meanwhile
        char line[256];
        long uid = -1, threads = 0;
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::strncmp(line, "Uid:", 4) == 0) uid = std::strtol(line + 4, nullptr, 10);
            if (std::strncmp(line, "Threads:", 8) == 0) threads = std::strtol(line + 8, nullptr, 10);
        }
        std::fclose(status);
        if (uid == static_cast<long>(ours)) count += threads;
    }
    closedir(proc);
    return count;
}

// Measured with Mesa 22.3's llvmpipe on Debian 12 (peak address space, VmPeak): 263 MB with no
// rasteriser thread, about 150 MB more for each one.
const long mb = 1L << 20;
const long gl_without_threads = 320 * mb;  // with room for the images and a message box
const long gl_per_thread = 160 * mb;

long address_space_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<long>(limit.rlim_cur);
}

// Rasteriser threads the process limit leaves, -1 for no bound.
long threads_for_process_limit()
{
    rlimit limit{};
    // The limit does not hold for root (the kernel lets CAP_SYS_RESOURCE past it).
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || getuid() == 0) return -1;
    long used = tasks_of_our_user();
    if (used < 0) return -1;
    // Kept free: a message box's process, and one for the rest (a sanitizer's leak check at exit).
    long spare = static_cast<long>(limit.rlim_cur) - used - 2;
    return spare > 0 ? spare : 0;
}

}  // namespace

void fit_threads_to_process_limit()
{
    const char* asked = std::getenv("LP_NUM_THREADS");
    long wanted = asked != nullptr && asked[0] != '\0' ? std::strtol(asked, nullptr, 10)
                                                       : sysconf(_SC_NPROCESSORS_ONLN);
    long allowed = threads_for_process_limit();
    long space = address_space_limit();
    if (space >= 0) {
        long fit = space > gl_without_threads ? (space - gl_without_threads) / gl_per_thread : 0;
        if (allowed < 0 || fit < allowed) allowed = fit;
    }
    if (allowed < 0 || wanted <= allowed) return;
    setenv("LP_NUM_THREADS", std::to_string(allowed).c_str(), 1);
}

bool address_space_for_gl()
{
    long space = address_space_limit();
    return space < 0 || space >= gl_without_threads;
}

bool address_space_unlimited()
{
    return address_space_limit() < 0;
}
