// bench/bare_loop.cpp - the baselines without nightwalk's code: a bare SDL2 loop (one
// SDL_PollEvent, the frame, SDL_GL_SwapWindow) on a window and context made as the layer makes
// them. Modes (first argument): "empty" (clear and swap), "replay <calls>" (the recorded frame
// replayed as a flat call list), "dlist <calls>" (the same frame compiled into a display list),
// "startup <calls>" (the program's start-up work: window and context with the layer's flags, then
// the recorded calls up to the first swap, which ask what the program asks, upload the four images
// and draw the first frame, and the four image files read and converted as the program does;
// timed as the program's start-up; then the same after destroying window and context, to full
// screen and back, timed as its F1 switches; SDL's GL library loaded once beforehand, as the
// layer keeps it). NWBENCH_CG_SPANS makes each of the three spans a callgrind part of its own.
// NWBENCH_LIGHTING=1 enables GL_LIGHTING after set-up; NWBENCH_CALLGRIND=<frames> toggles
// callgrind collection around that many frames after the warm-up.
#include <SDL.h>
#include <GL/gl.h>
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bench/call_list.h"
#include "bench/callgrind_span.h"
#include "bench/frame_meter.h"

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;

void swap_window()
{
    SDL_GL_SwapWindow(window);
}

// The layer's hints, once per process.
bool init_video()
{
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

// The layer's visual and window flags for a 640 x 480 window asking for 16-bit colour: a
// resizable framed window, or a full-screen one in the 640 x 480 x 16 mode, not resizable like
// the layer's popup. It keeps SDL's frame request: a window manager taking that frame away for
// full screen ends SDL's wait for the window to change, as the layer's own route does for its
// frameless popup: under a window manager neither waits SDL's 100 ms. (Without one both do on
// the way in; on the way out only this baseline does.)
bool create_window(bool full_screen)
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);  // as the layer: SDL 3's reset asks for 8 bits
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= full_screen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    window = SDL_CreateWindow("bench", 0, 0, 640, 480, flags);
    if (window == nullptr) return false;
    if (full_screen) {
        SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB565, 640, 480, 0, nullptr}, mode{};
        if (SDL_GetClosestDisplayMode(0, &wanted, &mode) == nullptr ||
            SDL_SetWindowDisplayMode(window, &mode) != 0)
            return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) return false;
    SDL_ShowWindow(window);
    return true;
}

bool open_window()
{
    return init_video() && create_window(false);
}

void destroy_window()
{
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
}

volatile unsigned image_sum = 0;  // what the images' conversion leaves, so that it is done

// The program's four images, read and converted as the program reads them (the header, then the
// pixels in one read into a block of their own, each pixel's BGR swapped into RGB in place),
// inside each timed span as the program reads them at start and at every F1. The recorded uploads
// carry the program's pixels; these are dropped.
bool read_images()
{
    for (const char* path : {"data/wall.bmp", "data/boden.bmp", "data/wand.bmp", "data/light3.bmp"}) {
        std::FILE* file = std::fopen(path, "rb");
        if (file == nullptr) return false;
        unsigned char header[54];
        bool ok = std::fread(header, sizeof header, 1, file) == 1;
        uint32_t width = 0, height = 0;
        std::memcpy(&width, header + 18, sizeof width);
        std::memcpy(&height, header + 22, sizeof height);
        size_t size = static_cast<size_t>(width) * height * 3;
        auto* pixels = static_cast<unsigned char*>(std::malloc(size));
        ok = ok && pixels != nullptr && size > 0 && std::fread(pixels, size, 1, file) == 1;
        std::fclose(file);
        if (ok) {
            for (size_t i = 0; i + 2 < size; i += 3) std::swap(pixels[i], pixels[i + 2]);
            image_sum = image_sum + pixels[size / 2];
        }
        std::free(pixels);
        if (!ok) return false;
    }
    return true;
}

// Start-up and the two switches as the program's lines: startup_ms, then f1_ms twice.
int run_startup(const CallList& list)
{
    if (!init_video()) return 1;
    SDL_GL_LoadLibrary(nullptr);
    size_t first_frame = first_swap_end(list);
    uint64_t start = bench_now_ns();
    callgrind_span_begin();
    if (!create_window(false) || !read_images()) return 1;
    play_calls(list, 0, first_frame, swap_window);
    callgrind_span_end("startup");
    ResultLine("startup_ms").number("ms", (bench_now_ns() - start) * 1e-6, 3).end();
    for (bool full_screen : {true, false}) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        start = bench_now_ns();
        callgrind_span_begin();
        destroy_window();
        if (!create_window(full_screen) || !read_images()) return 1;
        play_calls(list, 0, first_frame, swap_window);
        callgrind_span_end(full_screen ? "f1_full" : "f1_window");
        ResultLine("f1_ms").number("ms", (bench_now_ns() - start) * 1e-6, 3).end();
    }
    destroy_window();
    SDL_Quit();
    return 0;
}

// Runs frames until the meter is done (or the callgrind span is over).
template <typename Frame>
void run_frames(const char* label, Frame frame)
{
    FrameMeter meter;
    meter_start(meter);
    int callgrind_frames = static_cast<int>(bench_env_number("NWBENCH_CALLGRIND", 0));
    SDL_Event event;
    for (int n = 1;; ++n) {
        while (SDL_PollEvent(&event)) {
        }
        frame();
        // The prologue drew two frames: loop frame 3 is the fifth, as in program_hooks.cpp.
        if (n == 3 && std::getenv("NWBENCH_CHECKSUM") != nullptr)
            print_frame_checksum(SDL_GL_GetProcAddress, 640, 480);
        SDL_GL_SwapWindow(window);
        uint64_t now = bench_now_ns();
        if (callgrind_frames > 0) {
            if (n == meter.warm_frames) {
                CALLGRIND_START_INSTRUMENTATION;
                CALLGRIND_TOGGLE_COLLECT;
            }
            if (n == meter.warm_frames + callgrind_frames) {
                CALLGRIND_TOGGLE_COLLECT;
                CALLGRIND_STOP_INSTRUMENTATION;
                ResultLine("callgrind_frames").integer("frames", callgrind_frames).end();
                return;
            }
        } else if (meter_frame(meter, now)) {
            meter_print(meter, label);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "empty";
    CallList list;
    if (std::strcmp(mode, "empty") != 0 && (argc < 3 || !read_call_list(argv[2], &list))) {
        std::fprintf(stderr, "bare_loop: %s needs a readable call list\n", mode);
        return 2;
    }
    if (std::strcmp(mode, "startup") == 0) {
        int status = run_startup(list);
        if (status != 0) std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return status;
    }
    if (!open_window()) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    bool lit = bench_env_number("NWBENCH_LIGHTING", 0) != 0;
    char label[64];
    std::snprintf(label, sizeof label, "%s_%s", mode, lit ? "on" : "off");
    if (std::strcmp(mode, "empty") == 0) {
        run_frames("empty_sdl", [] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); });
    } else {
        // Context set-up and the first frames as the program made them, once.
        play_calls(list, 0, list.frame_begin, swap_window);
        if (lit) glEnable(GL_LIGHTING);
        size_t frame_calls = list.frame_end - 1;  // the frame's own swap is the loop's
        if (std::strcmp(mode, "dlist") == 0) {
            GLuint frame_list = glGenLists(1);
            glNewList(frame_list, GL_COMPILE);
            play_calls(list, list.frame_begin, frame_calls, swap_window);
            glEndList();
            run_frames(label, [frame_list] { glCallList(frame_list); });
        } else {
            run_frames(label, [&list, frame_calls] {
                play_calls(list, list.frame_begin, frame_calls, swap_window);
            });
        }
    }
    SDL_Quit();
    return 0;
}
