// platform/sdl/sdl_process_limits.cpp - Mesa's software rasteriser within a process limit.
// llvmpipe starts one thread per core (LP_NUM_THREADS, when set, says how many) and waits for
// each of them at every frame: under a limit on the user's processes (RLIMIT_NPROC, which counts
// threads) that let only some of them start, the first frame never came, and with it no poll of
// the keys or the signals. So the count is chosen before the GL library loads, from what the
// limit leaves; with none left llvmpipe draws on the program's own thread.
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

}  // namespace

void fit_threads_to_process_limit()
{
    rlimit limit{};
    // The limit does not hold for root (the kernel lets CAP_SYS_RESOURCE past it).
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || getuid() == 0) return;
    long used = tasks_of_our_user();
    if (used < 0) return;
    // Kept free: a message box's process, and one for the rest (a sanitizer's leak check at exit).
    long spare = static_cast<long>(limit.rlim_cur) - used - 2;
    const char* asked = std::getenv("LP_NUM_THREADS");
    long wanted = asked != nullptr && asked[0] != '\0' ? std::strtol(asked, nullptr, 10)
                                                       : sysconf(_SC_NPROCESSORS_ONLN);
    if (wanted <= spare) return;
    setenv("LP_NUM_THREADS", std::to_string(spare > 0 ? spare : 0).c_str(), 1);
}
