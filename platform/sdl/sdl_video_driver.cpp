// platform/sdl/sdl_video_driver.cpp - which SDL video driver the program runs on. It needs one
// that shows windows and message boxes; native Wayland only where no X server is at hand.
#include "platform/sdl/sdl_internal.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Whether a driver list as SDL_VIDEODRIVER takes it ("wayland", "wayland,x11") starts with Wayland.
bool asks_for_wayland(const char* drivers)
{
    return drivers != nullptr && SDL_strncasecmp(drivers, "wayland", 7) == 0 &&
           (drivers[7] == '\0' || drivers[7] == ',');
}

}  // namespace

void choose_video_driver()
{
    // SDL 2.26's libdecor frames crash when a GL window is destroyed and another made (F1); the
    // window then has no frame of its own on compositors that draw none.
    SDL_SetHintWithPriority("SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "0", SDL_HINT_OVERRIDE);
    // Under Xwayland everything works, display-mode switch and message boxes included, so a
    // desktop that offers it gets it even when Wayland is asked for.
    const char* display = SDL_getenv("DISPLAY");
    if (asks_for_wayland(SDL_getenv("SDL_VIDEODRIVER")) && display != nullptr && display[0] != '\0')
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
}

bool refuse_invisible_video_driver()
{
    // SDL falls back to these without a display, or is told to use them: nothing would be seen,
    // no question could be answered.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0))
        return false;
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && explain_x_display_failure()) return true;
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr)
        std::fprintf(stderr, "nightwalk: no display to open a window on (is DISPLAY set?)\n");
    else
        std::fprintf(stderr,
                     "nightwalk: the video driver \"%s\" shows nothing on screen; unset SDL_VIDEODRIVER "
                     "or name one that shows windows (x11, wayland)\n",
                     driver);
    return true;
}
