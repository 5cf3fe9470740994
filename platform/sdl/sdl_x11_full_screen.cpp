// platform/sdl/sdl_x11_full_screen.cpp - full screen on X11 without SDL 2.26's fixed waits.
// SDL makes a shown window full screen, or takes it out of full screen, by asking the window
// manager (_NET_WM_STATE), then polls in 10 ms sleeps, for up to 100 ms, until the window moves
// or changes size. The layer's full-screen window is a popup that already covers the screen, so
// it never does, and every switch waited the whole 100 ms. Two ways round it:
// - in: a window manager that supports full screen gets the popup as a plain window one pixel
//   from the screen's corner, and the wait ends as soon as it moves it there for full screen at
//   SDL's request. One that refuses full screen leaves it: the popup then goes to the corner.
// - out: the window is taken off the screen while SDL restores the mode (SDL waits only for a
//   mapped window), then put back at once.
// Without a window manager SDL's wait on the way in stays: nothing would move the window.
#include "platform/sdl/sdl_internal.h"

// After the layer's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace {

SDL_Window* placed_for_window_manager = nullptr;  // a popup put off the corner for the WM to move

bool x11_of(SDL_Window* window, Display** display, Window* x_window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *x_window = info.info.x11.window;
    return true;
}

// Whether a running EWMH window manager lists _NET_WM_STATE_FULLSCREEN among what it supports.
bool window_manager_does_full_screen(Display* display)
{
    Window root = DefaultRootWindow(display);
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window manager = 0;
    if (XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                           &data) == Success &&
        data != nullptr && count == 1)
        manager = *reinterpret_cast<Window*>(data);
    if (data != nullptr) XFree(data);
    if (manager == 0) return false;
    Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    bool found = false;
    data = nullptr;
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &left,
                           &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == full_screen;
    }
    if (data != nullptr) XFree(data);
    return found;
}

// Whether the window's _NET_WM_STATE holds the named state.
bool has_state(Display* display, Window x_window, const char* name)
{
    Atom wanted = XInternAtom(display, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, x_window, XInternAtom(display, "_NET_WM_STATE", False), 0, 16, False,
                           XA_ATOM, &type, &format, &count, &left, &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
    }
    if (data != nullptr) XFree(data);
    return found;
}

int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

struct OwnChange {
    Window window;
    bool focus;  // its focus changes too: it had the focus, which it is given back
};

Bool is_own_map_change(Display*, XEvent* event, XPointer argument)
{
    const OwnChange& own = *reinterpret_cast<const OwnChange*>(argument);
    switch (event->type) {
    case UnmapNotify: return event->xunmap.window == own.window;
    case FocusIn:
    case FocusOut: return own.focus && event->xfocus.window == own.window;
    default: return False;
    }
}

}  // namespace

void place_full_screen_window(SDL_Window* window)
{
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_of(window, &display, &x_window) || !window_manager_does_full_screen(display)) return;
    // SDL marked it full screen already, and a manager that maps it so could be done before SDL
    // first looks at the window, which would then never change. Mapped as a plain window, it
    // goes full screen only on SDL's request, after SDL has looked.
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Atom kept[16];
    int kept_count = 0;
    if (XGetWindowProperty(display, x_window, state, 0, 16, False, XA_ATOM, &type, &format, &count, &left,
                           &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && kept_count < 16; ++i) {
            if (atoms[i] != full_screen) kept[kept_count++] = atoms[i];
        }
    }
    if (data != nullptr) XFree(data);
    XChangeProperty(display, x_window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(kept), kept_count);
    // Still hidden: the manager maps it where it is.
    XMoveWindow(display, x_window, 1, 0);
    placed_for_window_manager = window;
}

void check_full_screen_place(SDL_Window* window)
{
    Display* display = nullptr;
    Window x_window = 0;
    if (window != placed_for_window_manager || !x11_of(window, &display, &x_window)) return;
    placed_for_window_manager = nullptr;
    // Marked full screen by the manager itself (SDL's own mark went before the map): it covers
    // the screen.
    if (has_state(display, x_window, "_NET_WM_STATE_FULLSCREEN")) return;
    XMoveWindow(display, x_window, 0, 0);  // refused: a popup at the screen's corner
    XFlush(display);
}

void forget_full_screen_window(SDL_Window* window)
{
    if (window == placed_for_window_manager) placed_for_window_manager = nullptr;
}

void leave_full_screen_unseen(SDL_Window* window, void (*after_mode)())
{
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_of(window, &display, &x_window)) {
        SDL_SetWindowFullscreen(window, 0);
        if (after_mode != nullptr) after_mode();
        return;
    }
    placed_for_window_manager = nullptr;
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) {
        SDL_SetWindowFullscreen(window, 0);  // SDL waits only for a shown window
        if (after_mode != nullptr) after_mode();
        return;
    }
    bool focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    XWithdrawWindow(display, x_window, DefaultScreen(display));
    XSync(display, False);
    // SDL restores the mode and, the window being unmapped, only rewrites its state property.
    SDL_SetWindowFullscreen(window, 0);
    if (after_mode != nullptr) after_mode();
    // The unmap was ours, not the user's: SDL would take it for a minimise and a lost focus.
    XSync(display, False);
    XEvent event;
    OwnChange own{x_window, focused};
    while (XCheckIfEvent(display, &event, is_own_map_change, reinterpret_cast<XPointer>(&own))) {
    }
    // Back on the screen, not waited for: a window manager maps it in its own time (the program
    // destroys it next anyway), and SDL takes that map for nothing new.
    XMapRaised(display, x_window);
    if (focused) {
        // Mapped at once without a window manager; with one the focus is its to give.
        XSync(display, False);
        int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(ignore_x_error);
        XSetInputFocus(display, x_window, RevertToParent, CurrentTime);
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    XFlush(display);
}
