// platform/sdl/sdl_x11_display.cpp - what the layer does on X11 beyond SDL: a lost X connection
// ends the program at once, and a screen saver that SDL suspended is let run again.
#include "platform/sdl/sdl_internal.h"

#include <cstdio>
#include <unistd.h>

// After the layer's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <SDL_syswm.h>
#include <X11/extensions/scrnsaver.h>

namespace {

Display* saver_display = nullptr;  // SDL's X connection, once a window showed it

// Xlib's own handler exits through atexit, where SDL_Quit then waits for ever on the dead
// connection (seen in full screen). Nothing can be torn down without the server anyway: the
// display mode and the windows went with it.
int on_x_connection_lost(Display* display)
{
    const char* name = display != nullptr ? DisplayString(display) : "";
    std::fprintf(stderr, "nightwalk: lost the connection to the X display %s; ending\n", name);
    std::fflush(stdout);
    std::fflush(stderr);
    forget_desktop_mode();
    end_mode_guardian();
    _exit(1);
}

}  // namespace

void watch_x_connection()
{
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetIOErrorHandler(on_x_connection_lost);
}

void note_x_window(SDL_Window* native)
{
    if (saver_display != nullptr || native == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11) saver_display = info.info.x11.display;
}

void resume_x_screen_saver()
{
    // SDL_EnableScreenSaver leaves the MIT-SCREEN-SAVER suspension in place when it has no
    // D-Bus session to talk to; the suspension belongs to SDL's connection, so it is lifted there.
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (saver_display == nullptr || !XScreenSaverQueryExtension(saver_display, &event_base, &error_base) ||
        !XScreenSaverQueryVersion(saver_display, &major, &minor) || (major == 1 && minor < 1) || major < 1)
        return;  // suspension came with version 1.1
    XScreenSaverSuspend(saver_display, False);
    XFlush(saver_display);
}

void sync_x_connection()
{
    if (saver_display != nullptr) XSync(saver_display, False);
}
