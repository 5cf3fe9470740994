// platform/sdl/sdl_video_driver.cpp - which SDL video driver the program runs on. It needs one
// that shows windows and message boxes: X11 wherever an X server is at hand, native Wayland
// only where none is. The choice is the layer's, made before SDL_Init, because SDL versions
// order their drivers differently (SDL 3 tries Wayland first) and SDL 3 fails SDL_Init itself
// when it finds no display at all.
#include "platform/sdl/sdl_internal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

bool set(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// Whether a driver list as SDL_VIDEODRIVER takes it ("wayland", "wayland,x11") starts with the name.
bool list_starts_with(const char* drivers, const char* name)
{
    size_t length = SDL_strlen(name);
    return drivers != nullptr && SDL_strncasecmp(drivers, name, length) == 0 &&
           (drivers[length] == '\0' || drivers[length] == ',');
}

// A Wayland compositor to connect to: WAYLAND_DISPLAY, else the default socket that the
// Wayland client library falls back to.
bool wayland_display_at_hand()
{
    if (set(SDL_getenv("WAYLAND_DISPLAY"))) return true;
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    return set(runtime) && access((std::string(runtime) + "/wayland-0").c_str(), F_OK) == 0;
}

bool invisible(const char* drivers)
{
    return list_starts_with(drivers, "dummy") || list_starts_with(drivers, "offscreen");
}

void say_invisible(const char* driver)
{
    std::fprintf(stderr,
                 "nightwalk: the video driver \"%s\" shows nothing on screen; unset SDL_VIDEODRIVER "
                 "or name one that shows windows (x11, wayland)\n",
                 driver);
}

void say_no_display()
{
    std::fprintf(stderr, "nightwalk: no display to open a window on (is DISPLAY set?)\n");
}

}  // namespace

bool choose_video_driver()
{
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (set(asked) && invisible(asked)) {
        char name[16] = {};
        SDL_strlcpy(name, asked, list_starts_with(asked, "dummy") ? 6 : 10);
        say_invisible(name);
        return false;
    }
    // SDL 2.26's libdecor frames crash when a GL window is destroyed and another made (F1); the
    // window then has no frame of its own on compositors that draw none.
    SDL_SetHintWithPriority("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0", SDL_HINT_OVERRIDE);
    bool x_display = set(SDL_getenv("DISPLAY"));
    if (!set(asked) && !x_display && !wayland_display_at_hand()) {
        say_no_display();
        return false;
    }
    // Under X11 (Xwayland on a Wayland desktop) everything works, display-mode switch and message
    // boxes included, so a desktop that offers it gets it, also when Wayland is asked for.
    if (x_display && (!set(asked) || list_starts_with(asked, "wayland")))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    return true;
}

bool refuse_invisible_video_driver()
{
    // SDL can still fall back to these when the display it was pointed at cannot be opened.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || !invisible(driver)) return false;
    if (set(SDL_getenv("SDL_VIDEODRIVER")))
        say_invisible(driver);
    else if (!explain_x_display_failure())
        say_no_display();
    return true;
}
