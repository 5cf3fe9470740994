// bench/layer_empty.cpp - an empty frame (clear and swap) through platform/: a WinMain with the
// program's window class, window style, pixel format and main loop, linked against platform_sdl.
// It also counts the SDL event calls the layer makes per empty PeekMessageA (defined here,
// forwarded to SDL), so "an empty queue costs one event poll" is measured, not assumed.
#include <SDL.h>
#include <dlfcn.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>

#include "bench/frame_meter.h"
#include "render/gl_profile.h"

namespace {

// Raised by the three SDL definitions below, and WinMain uses only their sum, so the measured cost
// is the same whichever of these entries a peek goes through.
long poll_calls = 0;
long pump_calls = 0;
long peep_calls = 0;

// RTLD_NEXT starts the search after this binary, so it finds SDL's function; calling SDL_PollEvent
// by name from its own wrapper would recurse.
void* real(const char* name)
{
    void* address = dlsym(RTLD_NEXT, name);
    if (address == nullptr) std::abort();
    return address;
}

LRESULT CALLBACK empty_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Closing only posts WM_QUIT; the window and its context stay alive until the loop in WinMain
    // takes that message and breaks.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Leaves the new GL context current on the calling thread, which glClear and
// SDL_GL_GetCurrentWindow rely on later. A failed step gives NULL.
HDC open_window()
{
    WNDCLASSA window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    window_class.lpfnWndProc = empty_window_proc;
    window_class.hInstance = GetModuleHandleA(NULL);
    window_class.lpszClassName = "OpenGL";
    if (RegisterClassA(&window_class) == 0) return NULL;
    RECT rectangle = {0, 0, 640, 480};
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Grows the rectangle by the frame and caption so that the client area is 640x480. Left and
    // top turn negative, hence the width as right minus left below.
    AdjustWindowRectEx(&rectangle, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, "OpenGL", "bench", style, 0, 0,
                                  rectangle.right - rectangle.left, rectangle.bottom - rectangle.top, NULL,
                                  NULL, window_class.hInstance, NULL);
    HDC dc = window != NULL ? GetDC(window) : NULL;
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 16;
    format.cDepthBits = 16;
    // A missing dc becomes index 0, the value ChoosePixelFormat fails with, so one test covers
    // both. The format must be set before wglCreateContext.
    int index = dc != NULL ? ChoosePixelFormat(dc, &format) : 0;
    if (index == 0 || !SetPixelFormat(dc, index, &format)) return NULL;
    HGLRC context = wglCreateContext(dc);
    if (context == NULL || !wglMakeCurrent(dc, context)) return NULL;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    return dc;
}

}  // namespace

extern "C" int SDL_PollEvent(SDL_Event* event)
{
    // Looked up once, on the first call, so later polls pay only for the increment and the
    // forward.
    static auto real_poll = reinterpret_cast<int (*)(SDL_Event*)>(real("SDL_PollEvent"));
    ++poll_calls;
    return real_poll(event);
}

extern "C" void SDL_PumpEvents()
{
    static auto real_pump = reinterpret_cast<void (*)()>(real("SDL_PumpEvents"));
    ++pump_calls;
    real_pump();
}

extern "C" int SDL_PeepEvents(SDL_Event* events, int count, SDL_eventaction action, Uint32 first, Uint32 last)
{
    static auto real_peep =
        reinterpret_cast<int (*)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32)>(real("SDL_PeepEvents"));
    ++peep_calls;
    return real_peep(events, count, action, first, last);
}

// The bare SDL2 empty frame on the same window and context, for one segment.
void run_bare_segment(FrameMeter& meter)
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    meter_start(meter);
    // meter_start reloads warm_frames from the environment, so the shorter warm-up has to be set
    // after it.
    meter.warm_frames = 2;
    SDL_Event event;
    do {
        while (SDL_PollEvent(&event)) SDL_PushEvent(&event);  // handed back to the layer; none expected
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    } while (!meter_frame(meter, bench_now_ns()));
}

// NWBENCH_PAIRS=n: n alternations of a layer segment and a bare segment in this one process.
bool run_pair(FrameMeter& layer, int* pairs_left)
{
    static FrameMeter bare;
    run_bare_segment(bare);

    // Both results must be printed before meter_start below clears the layer's frame count.
    print_segment(layer, "empty", "layer");
    print_segment(bare, "empty", "sdl");
    meter_start(layer);
    // The time spent in the bare segment falls into the first warm-up interval, which is not
    // recorded.
    layer.warm_frames = 2;
    // With three pairs left this returns true, true, then false.
    return --*pairs_left > 0;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HDC dc = open_window();
    if (dc == NULL) {
        std::fprintf(stderr, "layer_empty: window creation failed\n");
        return 1;
    }
    FrameMeter meter;
    meter_start(meter);
    MSG message{};
    long empty_peeks = 0;
    long polls_at_start = 0, peeks_at_start = 0;
    int callgrind_frames = static_cast<int>(bench_env_number("NWBENCH_CALLGRIND", 0));
    int pairs_left = static_cast<int>(bench_env_number("NWBENCH_PAIRS", 0));
    for (;;) {
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            // PeekMessageA returns nonzero for WM_QUIT too, unlike GetMessage, so it needs its own
            // test.
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            // No frame is drawn until the queue is empty, so each frame follows exactly one empty
            // peek.
            continue;
        }
        ++empty_peeks;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapBuffers(dc);
        uint64_t now = bench_now_ns();
        // Tested before this frame is added to seen: with 20 warm-up frames the snapshot comes
        // after swap 21. Both totals are taken at the same point, so 100 later peeks making 100
        // calls print 1.000.
        if (meter.seen == meter.warm_frames) {
            polls_at_start = poll_calls + pump_calls + peep_calls;
            peeks_at_start = empty_peeks;
        }
        if (callgrind_frames > 0) {
            // Exact instructions of the same span as bench_bare_loop's: frames after the warm-up.
            ++meter.seen;
            // With 20 warm-up frames and 5 requested, collection runs from swap 20 to swap 25,
            // exactly five loop passes. The toggle flips the state, so collection must be off at
            // launch.
            if (meter.seen == meter.warm_frames) {
                CALLGRIND_START_INSTRUMENTATION;
                CALLGRIND_TOGGLE_COLLECT;
            }
            if (meter.seen == meter.warm_frames + callgrind_frames) {
                CALLGRIND_TOGGLE_COLLECT;
                CALLGRIND_STOP_INSTRUMENTATION;
                ResultLine("callgrind_frames").integer("frames", callgrind_frames).end();
                return 0;
            }
        } else if (meter_frame(meter, now)) {
            if (pairs_left > 0 && run_pair(meter, &pairs_left)) continue;
            // pairs_left is also 0 when no series was asked for, so the variable is read again to
            // tell a finished series from a plain run, which goes on to the results below.
            if (pairs_left == 0 && bench_env_number("NWBENCH_PAIRS", 0) > 0) return 0;
            break;
        }
    }
    meter_print(meter, "empty_layer");
    ResultLine("event_calls_per_empty_peek")
        .number("calls",
                static_cast<double>(poll_calls + pump_calls + peep_calls - polls_at_start) /
                    static_cast<double>(empty_peeks - peeks_at_start),
                3)
        .end();
    return 0;
}
