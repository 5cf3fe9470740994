// app/main_loop.cpp - program entry, the start question and the main loop with its frame step.
// Relies on the render window (render_window.h); the loop never waits and draws whenever the queue is empty.
#include "app/main_loop.h"

#include "app/render_window.h"
#include "render/gl_profile.h"
#include "scene/camera.h"
#include "scene/frame.h"

bool lighting_on = false;
bool lighting_key_latch = false;

static const char window_title[] = "Varnick's OpenGL Framework";
static const int window_width = 640;
static const int window_height = 480;
static const int window_bits = 16;
static const int key_l = 'L';

// L toggles once per press: the latch holds until an active frame step sees L up.
static void toggle_lighting_on_l()
{
    if (key_down[key_l] && !lighting_key_latch) {
        lighting_key_latch = true;
        lighting_on = !lighting_on;
        if (lighting_on) {
            glEnable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
        }
    }
    if (!key_down[key_l]) {
        lighting_key_latch = false;
    }
}

// One frame step; false when a re-creation on F1 failed and the program must end.
// Sets loop_done when Esc is seen on an active window.
static bool run_frame_step(bool* loop_done)
{
    if (window_active) {
        if (key_down[VK_ESCAPE]) {
            *loop_done = true;
        } else {
            draw_scene();
            SwapBuffers(device_context);
            toggle_lighting_on_l();
        }
    }
    // F1 acts while minimised too, and in the step that saw Esc.
    if (key_down[VK_F1]) {
        key_down[VK_F1] = false;
        destroy_render_window();  // still sees the old mode, so a full-screen mode is restored
        fullscreen = !fullscreen;
        if (!create_render_window(window_title, window_width, window_height, window_bits, fullscreen)) {
            return false;
        }
    }
    apply_navigation_keys();
    return true;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    MSG message = {};  // zeroed so the exit code after Esc is defined even if nothing was ever taken
    bool loop_done = false;

    if (MessageBoxA(NULL, "Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                    MB_YESNO | MB_ICONQUESTION) == IDNO) {
        fullscreen = false;
    }
    if (!create_render_window(window_title, window_width, window_height, window_bits, fullscreen)) {
        return 0;
    }

    while (!loop_done) {
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                loop_done = true;
            } else {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        } else if (!run_frame_step(&loop_done)) {
            return 0;
        }
    }

    destroy_render_window();
    return static_cast<int>(message.wParam);
}
