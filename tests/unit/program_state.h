// tests/unit/program_state.h - puts the program-wide state back as at process start, with a fresh
// fake platform and recording GL, for tests that run WinMain more than once in one process.
#pragma once

#include <cstring>

#include "app/main_loop.h"
#include "app/render_window.h"
#include "platform/fake/fake_control.h"
#include "scene/camera.h"
#include "tests/support/recording_gl.h"

inline void reset_program_state()
{
    fake_reset();
    rec_reset();
    fullscreen = true;
    window_active = true;
    std::memset(key_down, 0, sizeof key_down);
    lighting_on = false;
    lighting_key_latch = false;
    camera_x = 30;
    camera_z = 60;
    camera_angle = 225;
}
