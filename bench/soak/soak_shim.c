/* soak_shim - preloaded into nightwalk (or the baseline) during the soak to count what the
 * program does through SDL, without changing it: buffer swaps, GL contexts and native windows
 * created and destroyed, and swaps made while the program's own key table holds both T and D.
 * The counters live in a small file mapped shared (NIGHTWALK_SOAK_COUNTERS names it), so the
 * soak reads them at any moment while the program runs; every field is a little-endian
 * uint64, in the order of struct counters.
 * NIGHTWALK_SOAK_KEY_DOWN_OFFSET, if set, is the offset (hex, from nm) of the program's
 * key_down table in its executable; the shim adds the executable's load address. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

struct counters {
    uint64_t swaps;
    uint64_t swaps_with_keys_held;
    uint64_t contexts_created;
    uint64_t contexts_deleted;
    uint64_t windows_created;
    uint64_t windows_destroyed;
    uint64_t last_window_id; /* SDL id of the latest native window */
};

static struct counters* shared;
static struct counters fallback; /* when no file is named: counting still works */
static const unsigned char* key_table;

/* The main executable comes first in the list; its load address turns the nm offset into an address. */
static int note_executable_base(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    *(uintptr_t*)data = (uintptr_t)info->dlpi_addr;
    return 1;
}

static struct counters* counters(void)
{
    if (shared != NULL) {
        return shared;
    }
    shared = &fallback;
    const char* path = getenv("NIGHTWALK_SOAK_COUNTERS");
    if (path != NULL) {
        int fd = open(path, O_RDWR | O_CREAT, 0644);
        if (fd >= 0 && ftruncate(fd, sizeof(struct counters)) == 0) {
            void* mapped = mmap(NULL, sizeof(struct counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED) {
                shared = mapped;
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    const char* offset = getenv("NIGHTWALK_SOAK_KEY_DOWN_OFFSET");
    if (offset != NULL) {
        uintptr_t base = 0;
        dl_iterate_phdr(note_executable_base, &base);
        key_table = (const unsigned char*)(base + (uintptr_t)strtoull(offset, NULL, 16));
    }
    return shared;
}

static void add(uint64_t* field, uint64_t value)
{
    __atomic_add_fetch(field, value, __ATOMIC_RELAXED);
}

/* The next definition of an SDL function, through memcpy: ISO C has no cast from an object
 * pointer to a function pointer. */
static void next_symbol(const char* name, void* function_pointer, size_t size)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    memcpy(function_pointer, &symbol, size);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*);
    if (real == NULL) {
        next_symbol("SDL_GL_SwapWindow", &real, sizeof real);
    }
    struct counters* c = counters();
    add(&c->swaps, 1);
    if (key_table != NULL && key_table['T'] && key_table['D']) {
        add(&c->swaps_with_keys_held, 1);
    }
    real(window);
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window)
{
    static SDL_GLContext (*real)(SDL_Window*);
    if (real == NULL) {
        next_symbol("SDL_GL_CreateContext", &real, sizeof real);
    }
    SDL_GLContext context = real(window);
    if (context != NULL) {
        add(&counters()->contexts_created, 1);
    }
    return context;
}

void SDL_GL_DeleteContext(SDL_GLContext context)
{
    static void (*real)(SDL_GLContext);
    if (real == NULL) {
        next_symbol("SDL_GL_DeleteContext", &real, sizeof real);
    }
    if (context != NULL) {
        add(&counters()->contexts_deleted, 1);
    }
    real(context);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    static SDL_Window* (*real)(const char*, int, int, int, int, Uint32);
    if (real == NULL) {
        next_symbol("SDL_CreateWindow", &real, sizeof real);
    }
    SDL_Window* window = real(title, x, y, w, h, flags);
    if (window != NULL) {
        struct counters* c = counters();
        add(&c->windows_created, 1);
        __atomic_store_n(&c->last_window_id, SDL_GetWindowID(window), __ATOMIC_RELAXED);
    }
    return window;
}

void SDL_DestroyWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*);
    if (real == NULL) {
        next_symbol("SDL_DestroyWindow", &real, sizeof real);
    }
    if (window != NULL) {
        add(&counters()->windows_destroyed, 1);
    }
    real(window);
}
