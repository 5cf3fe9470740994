// bench/program_hooks.cpp - drives the real nightwalk (WinMain on platform_sdl and Mesa) from
// the outside, without touching its code: SDL_ShowMessageBox and SDL_GL_SwapWindow are defined
// here and forward to SDL (RTLD_NEXT). The box answers at once, in the process the layer shows it
// from (the program run again), which leaves the moment of the start question's answer in a file
// for the program; waitpid, defined here too, reads it once that process has ended. Every swap
// runs the plan named
// by NWBENCH_PLAN (comma-separated: off, on, f1, cg<frames>), pushing SDL key events as a user
// would, and prints result lines (bench/result_line.h). Then it closes the window through the close button.
// NWBENCH_CG_SPANS makes start-up (answer to first swap) and each F1 switch (the last swap of
// the old window to the first of the new one) callgrind parts of their own.
#include <SDL.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "bench/call_list.h"
#include "bench/callgrind_span.h"
#include "bench/frame_meter.h"
#include "bench/record_control.h"

namespace {

void* real(const char* name)
{
    void* address = dlsym(RTLD_NEXT, name);
    if (address == nullptr) {
        std::fprintf(stderr, "bench: no real %s\n", name);
        std::abort();
    }
    return address;
}

uint64_t answered_at = 0;  // when the start question was answered

// Where the box's process leaves the moment of the answer for the program of that pid.
std::string answer_note(pid_t program)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/nightwalk-bench-answer-" +
           std::to_string(program);
}
void (*real_swap)(SDL_Window*) = nullptr;
SDL_Window* replay_window = nullptr;  // the window the in-process replay swaps
bool lighting = false;                // as the pushed L presses left it

struct Plan {
    std::string steps;  // what is left of NWBENCH_PLAN
    std::string step;   // the step running now
    int step_frame;     // frames since it began
    FrameMeter meter;
    int key_to_release;  // SDL keycode pushed down last frame, 0 if none
    SDL_Scancode scancode_to_release;
    Uint32 window_id;  // of the previous swap
    uint64_t last_swap;
    int swaps;
    bool closing;
};
Plan plan;

void push_key(Uint32 window_id, SDL_Keycode key, SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window_id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

void press(Uint32 window_id, SDL_Keycode key, SDL_Scancode scancode)
{
    push_key(window_id, key, scancode, true);
    plan.key_to_release = key;
    plan.scancode_to_release = scancode;
}

void push_close(Uint32 window_id)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = window_id;
    SDL_PushEvent(&event);
}

void print_memory()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            ResultLine("vmhwm_kb").integer("kb", std::atol(line + 6)).end();
    }
    if (status != nullptr) std::fclose(status);
}

// Through SDL, so that the recording binary imports no GL entry point of its own.
const char* renderer_name()
{
    auto get_string =
        reinterpret_cast<const GLubyte*(APIENTRY*)(GLenum)>(SDL_GL_GetProcAddress("glGetString"));
    return reinterpret_cast<const char*>(get_string(GL_RENDERER));
}

void print_first_frame(SDL_Window* window, uint64_t now)
{
    ResultLine("startup_ms").number("ms", (now - answered_at) * 1e-6, 3).end();
    ResultLine("renderer").text("name", renderer_name()).end();
    int r = 0, g = 0, b = 0, depth = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    ResultLine("visual")
        .integer("r", r)
        .integer("g", g)
        .integer("b", b)
        .integer("depth", depth)
        .integer("swap_interval", SDL_GL_GetSwapInterval())
        .end();
    int width = 0, height = 0;
    const char* size = std::getenv("NWBENCH_SIZE");
    if (size != nullptr && std::sscanf(size, "%dx%d", &width, &height) == 2)
        SDL_SetWindowSize(window, width, height);
}

// Takes the next step of the plan; empty when the plan is done.
void next_step()
{
    size_t comma = plan.steps.find(',');
    plan.step = plan.steps.substr(0, comma);
    plan.steps = comma == std::string::npos ? "" : plan.steps.substr(comma + 1);
    plan.step_frame = 0;
    meter_start(plan.meter);
}

// The viewport the program set, which follows the window through WM_SIZE and resize_view.
void print_viewport(const char* label)
{
    auto get_integers =
        reinterpret_cast<void(APIENTRY*)(GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetIntegerv"));
    GLint viewport[4] = {0, 0, 0, 0};
    get_integers(GL_VIEWPORT, viewport);
    ResultLine("size")
        .text("segment", label)
        .integer("width", viewport[2])
        .integer("height", viewport[3])
        .end();
}

void swap_replay_window()
{
    real_swap(replay_window);
}

// The recorded frame replayed right here, in the program's own context and window, for one
// segment: the baseline measured next to the frame step, seconds apart, in the same process.
void run_replay_segment(SDL_Window* window, const CallList& list, FrameMeter& meter)
{
    replay_window = window;
    meter_start(meter);
    meter.warm_frames = 2;
    SDL_Event event;
    do {
        // One poll per frame, as the bare loop makes; an event that turns up is handed back.
        if (SDL_PollEvent(&event)) SDL_PushEvent(&event);
        play_calls(list, list.frame_begin, list.frame_end - 1, swap_replay_window);
        real_swap(window);
    } while (!meter_frame(meter, bench_now_ns()));
}

// "pairs_off<n>" / "pairs_on<n>": n alternations of a frame-step segment and a replay segment.
bool run_pairs_step(SDL_Window* window, Uint32 id, uint64_t now, bool lit, int pairs)
{
    static CallList list;
    static bool loaded = false;
    static int done = 0;
    static FrameMeter replay_meter;
    if (!loaded) {
        const char* path = std::getenv("NWBENCH_CALLS");
        loaded = path != nullptr && read_call_list(path, &list);
        if (!loaded) {
            std::fprintf(stderr, "bench: pairs need NWBENCH_CALLS\n");
            return true;
        }
    }
    if (plan.step_frame == 1) {
        done = 0;
        if (lit != lighting) {
            press(id, SDLK_l, SDL_SCANCODE_L);
            lighting = lit;
        }
    }
    if (!meter_frame(plan.meter, now)) return false;
    run_replay_segment(window, list, replay_meter);
    print_segment(plan.meter, lit ? "step_on" : "step_off", "step");
    print_segment(replay_meter, lit ? "step_on" : "step_off", "replay");
    meter_start(plan.meter);
    plan.meter.warm_frames = 2;
    return ++done == pairs;
}

// One swap of a step; true when the step is over.
bool run_step(SDL_Window* window, Uint32 id, uint64_t now, bool new_window)
{
    const std::string& step = plan.step;
    ++plan.step_frame;
    if (step.compare(0, 9, "pairs_off") == 0)
        return run_pairs_step(window, id, now, false, std::atoi(step.c_str() + 9));
    if (step.compare(0, 8, "pairs_on") == 0)
        return run_pairs_step(window, id, now, true, std::atoi(step.c_str() + 8));
    if (step == "off" || step == "on") {
        bool want = step == "on";
        if (plan.step_frame == 1 && want != lighting) {
            press(id, SDLK_l, SDL_SCANCODE_L);
            lighting = want;
        }
        if (!meter_frame(plan.meter, now)) return false;
        print_viewport(step.c_str());
        meter_print(plan.meter, step.c_str());
        return true;
    }
    if (step == "f1") {
        if (plan.step_frame == 1) press(id, SDLK_F1, SDL_SCANCODE_F1);
        // The program takes the key in the next frame and switches after that frame's swap.
        if (plan.step_frame == 2 && !new_window) callgrind_span_begin();
        if (!new_window) return plan.step_frame > 1000;  // never switched: the runner reports it
        callgrind_span_end("f1");
        ResultLine("f1_ms").number("ms", (now - plan.last_swap) * 1e-6, 3).end();
        return true;
    }
    if (step.compare(0, 2, "cg") == 0) {
        int frames = std::atoi(step.c_str() + 2);
        if (plan.step_frame == plan.meter.warm_frames) {
            CALLGRIND_START_INSTRUMENTATION;
            CALLGRIND_TOGGLE_COLLECT;
        }
        if (plan.step_frame < plan.meter.warm_frames + frames) return false;
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_STOP_INSTRUMENTATION;
        ResultLine("callgrind_frames").integer("frames", frames).end();
        return true;
    }
    std::fprintf(stderr, "bench: unknown plan step '%s'\n", step.c_str());
    return true;
}

void on_swap(SDL_Window* window, uint64_t now)
{
    Uint32 id = SDL_GetWindowID(window);
    ++plan.swaps;
    if (record_swap_done) record_swap_done(plan.swaps, std::getenv("NWBENCH_RECORD"));
    if (plan.swaps == 1) {
        callgrind_span_end("startup");
        print_first_frame(window, now);
        const char* steps = std::getenv("NWBENCH_PLAN");
        plan.steps = steps != nullptr ? steps : "off";
        next_step();
    } else if (!plan.closing) {
        if (plan.key_to_release != 0) {
            push_key(id, plan.key_to_release, plan.scancode_to_release, false);
            plan.key_to_release = 0;
        }
        if (run_step(window, id, now, id != plan.window_id)) {
            if (plan.steps.empty()) {
                plan.closing = true;
                print_memory();
                std::fflush(stdout);
                push_close(id);
            } else {
                next_step();
            }
        }
    }
    plan.window_id = id;
    plan.last_swap = now;
}

}  // namespace

extern "C" int SDL_ShowMessageBox(const SDL_MessageBoxData* box, int* button_id)
{
    // The start question: No (a window) unless NWBENCH_FULLSCREEN=1; any other question: Yes.
    bool start_question = std::strstr(box->message, "Fullscreen Mode?") != nullptr;
    const char* fullscreen = std::getenv("NWBENCH_FULLSCREEN");
    const char* wanted = start_question && !(fullscreen != nullptr && *fullscreen == '1') ? "No" : "Yes";
    if (box->numbuttons == 1) {
        std::fprintf(stderr, "bench: unexpected box \"%s\": %s\n", box->title, box->message);
        wanted = box->buttons[0].text;
    }
    for (int i = 0; i < box->numbuttons; ++i) {
        if (std::strcmp(box->buttons[i].text, wanted) == 0) *button_id = box->buttons[i].buttonid;
    }
    if (start_question) {
        FILE* note = std::fopen(answer_note(getppid()).c_str(), "w");
        if (note != nullptr) {
            std::fprintf(note, "%llu\n", static_cast<unsigned long long>(bench_now_ns()));
            std::fclose(note);
        }
    }
    return 0;
}

// The layer waits for its box's process after reading the answer.
extern "C" pid_t waitpid(pid_t pid, int* status, int options)
{
    static auto real_waitpid = reinterpret_cast<pid_t (*)(pid_t, int*, int)>(real("waitpid"));
    pid_t ended = real_waitpid(pid, status, options);
    if (ended > 0 && answered_at == 0) {
        std::string path = answer_note(getpid());
        unsigned long long at = 0;
        FILE* note = std::fopen(path.c_str(), "r");
        // From when the program has the answer (the box may answer before the program's GL
        // library is loaded: a person takes longer).
        if (note != nullptr && std::fscanf(note, "%llu", &at) == 1 && at != 0) {
            answered_at = std::max<uint64_t>(at, bench_now_ns());
            callgrind_span_begin();
        }
        if (note != nullptr) {
            std::fclose(note);
            std::remove(path.c_str());
        }
    }
    return ended;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    if (real_swap == nullptr) real_swap = reinterpret_cast<void (*)(SDL_Window*)>(real("SDL_GL_SwapWindow"));
    // The fifth frame, unlit and before any key: what the replay's fifth frame must show too.
    if (plan.swaps == 4 && std::getenv("NWBENCH_CHECKSUM") != nullptr)
        print_frame_checksum(SDL_GL_GetProcAddress, 640, 480);
    real_swap(window);
    on_swap(window, bench_now_ns());
}
