// tests/gles2/frame_driver.cpp - draws the program's real frames offscreen and writes them as
// PPM files. Built twice: on the GLES 2 library (FRAME_DRIVER_GLES2) and on Mesa's own GL 1.1 and
// GLU, so the two pictures can be compared (test_frames_against_mesa.py).
//
// Start-up is the program's own: create_render_window makes the window and its GL context on
// the fake platform (whose GL hooks driver_gl.cpp answers with real contexts), sizes the view and
// runs init_render_state. Each frame step then runs the main loop's active step: draw_scene, the
// picture taken where the buffers would be swapped, apply_navigation_keys; lighting is switched
// between frames, as the L key does.
//
// Usage: frame_driver OUT_DIR ACTION...   (run in the repository root, where data/ is)
//   shot:NAME      one frame step, its picture written to OUT_DIR/NAME.ppm
//   steps:N        N frame steps
//   hold:KEYS      these letter keys down (e.g. TD), all others up; "hold:" releases all
//   lighting:on    GL_LIGHTING on (or off) between frames, as the L key does
//   time:N         N frame steps, then their rate on standard output ("fps 123.4")
//   recreate       the window and its context made anew, as F1 does (textures and state included)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/render_window.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "tests/gles2/driver_gl.h"

namespace {

const char window_title[] = "nightwalk frame driver";

void fail(const std::string& what)
{
    std::fprintf(stderr, "frame_driver: %s\n", what.c_str());
    std::exit(2);
}

// The back buffer, top row first.
void write_picture(const std::string& path)
{
    std::vector<unsigned char> rgba(driver_width * driver_height * 4);
    read_back_buffer(rgba.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path);
    std::fprintf(file, "P6\n%d %d\n255\n", driver_width, driver_height);
    for (int y = driver_height - 1; y >= 0; y--) {
        for (int x = 0; x < driver_width; x++) std::fwrite(&rgba[(y * driver_width + x) * 4], 1, 3, file);
    }
    std::fclose(file);
}

void frame_step(const std::string& picture)
{
    draw_scene();
    if (!picture.empty()) write_picture(picture);
    apply_navigation_keys();
}

void hold(const std::string& keys)
{
    std::memset(key_down, 0, sizeof key_down);
    for (char key : keys) key_down[static_cast<unsigned char>(key)] = true;
}

// Frame steps per second over n steps, each finished before the next (as a swap would wait).
void time_steps(int n)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) {
        frame_step("");
        finish_drawing();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("fps %.1f\n", n / took.count());
}

void run_action(const std::string& out_dir, const std::string& action)
{
    size_t colon = action.find(':');
    std::string verb = action.substr(0, colon);
    std::string value = colon == std::string::npos ? "" : action.substr(colon + 1);
    if (verb == "shot") {
        frame_step(out_dir + "/" + value + ".ppm");
    } else if (verb == "steps") {
        for (int i = std::atoi(value.c_str()); i > 0; i--) frame_step("");
    } else if (verb == "hold") {
        hold(value);
    } else if (verb == "lighting") {
        lighting_on = value == "on";
        (lighting_on ? glEnable : glDisable)(GL_LIGHTING);
    } else if (verb == "recreate") {
        destroy_render_window();
        if (!create_render_window(window_title, driver_width, driver_height, 16, false))
            fail("create_render_window failed again");
    } else if (verb == "time") {
        time_steps(std::atoi(value.c_str()));
    } else {
        fail("unknown action " + action);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) fail("usage: frame_driver OUT_DIR ACTION...");
    if (!create_render_window(window_title, driver_width, driver_height, 16, false))
        fail("create_render_window failed");
    for (int i = 2; i < argc; i++) run_action(argv[1], argv[i]);
    destroy_render_window();
    return 0;
}
