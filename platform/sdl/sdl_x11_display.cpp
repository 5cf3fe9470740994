// platform/sdl/sdl_x11_display.cpp - what the layer does on X11 beyond SDL: a lost X connection
// ends the program at once, X errors during a window's or context's creation fail that creation,
// a display that takes no new clients is told, and a screen saver that SDL suspended is let run
// again.
#include "platform/sdl/sdl_internal.h"

#include <cstdio>
#include <unistd.h>

// After the layer's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <SDL_syswm.h>
#include <X11/extensions/scrnsaver.h>

namespace {

Display* x_display = nullptr;  // SDL's X connection, once a window or an X error showed it: the
                               // layer's one note of it
bool on_x11 = false;           // SDL's video driver is X11's

// Around a creation: the handler that was in place before, and whether an X error came since.
XErrorHandler handler_before_creation = nullptr;
bool creation_x_error = false;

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

// Xlib's default handler prints the request and exits with 1. A GL driver that cannot load
// (not found, refused by the server, no address space left) makes Mesa fall back to a GLX
// request the server refuses; that is the creation's failure, for the program to report.
int on_creation_x_error(Display* display, XErrorEvent*)
{
    if (x_display == nullptr) x_display = display;
    creation_x_error = true;
    return 0;
}

}  // namespace

void watch_x_connection()
{
    on_x11 = SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (on_x11) XSetIOErrorHandler(on_x_connection_lost);
}

void begin_x_creation()
{
    if (!on_x11) return;
    creation_x_error = false;
    handler_before_creation = XSetErrorHandler(on_creation_x_error);
}

bool x_creation_failed()
{
    if (!on_x11) return false;
    // Errors of the creation's requests may still be on their way.
    if (x_display != nullptr) XSync(x_display, False);
    return creation_x_error;
}

void end_x_creation()
{
    if (!on_x11) return;
    x_creation_failed();
    XSetErrorHandler(handler_before_creation);
}

bool x_display_refuses_clients()
{
    if (!on_x11) return false;
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) return true;
    XCloseDisplay(probe);
    return false;
}

Display* sdl_x_display()
{
    return x_display;
}

void note_x_window(SDL_Window* native)
{
    if (x_display != nullptr || native == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11)
        x_display = info.info.x11.display;
}

void resume_x_screen_saver()
{
    // SDL_EnableScreenSaver leaves the MIT-SCREEN-SAVER suspension in place when it has no
    // D-Bus session to talk to; the suspension belongs to SDL's connection, so it is lifted there.
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (x_display == nullptr || !XScreenSaverQueryExtension(x_display, &event_base, &error_base) ||
        !XScreenSaverQueryVersion(x_display, &major, &minor) || (major == 1 && minor < 1) || major < 1)
        return;  // suspension came with version 1.1
    XScreenSaverSuspend(x_display, False);
    XFlush(x_display);
}

void sync_x_connection()
{
    if (x_display != nullptr) XSync(x_display, False);
}
