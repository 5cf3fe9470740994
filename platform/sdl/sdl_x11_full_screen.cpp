// platform/sdl/sdl_x11_full_screen.cpp - full screen on X11, done by the layer itself. SDL binds
// full screen to waits and states that differ between its versions: SDL 2.26 polls in 10 ms
// sleeps for up to 100 ms until the window moves or changes size, SDL 2.28 and later until it
// moved twice and changed size (which a popup that already covers the screen never does), and
// SDL 3 restores the desktop's mode after 5 s unless a window manager confirms full screen
// (none does without one). So SDL gets a plain borderless window of the mode's size at the
// screen's corner, and the layer switches the mode through RandR (sdl_x11_modes.cpp) and marks
// the window full screen for a window manager (_NET_WM_STATE), asking nothing and waiting for
// nothing. On other drivers SDL's own full screen is used.
#include "platform/sdl/sdl_x11.h"

#include <algorithm>

#include <X11/Xatom.h>

namespace {

// The one full-screen window of the layer's, and its mode.
SDL_Window* full_window = nullptr;
SDL_DisplayMode full_mode{};
bool full_shown = false;  // the mode is switched and the window shown

// Whether the property holds the atom.
bool holds_atom(Display* display, Window x_window, const char* property, Atom atom, long most)
{
    std::vector<unsigned long> atoms =
        read_x_property(display, x_window, XInternAtom(display, property, False), XA_ATOM, most);
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// Whether a running EWMH window manager lists _NET_WM_STATE_FULLSCREEN among what it supports.
bool window_manager_does_full_screen(Display* display)
{
    Window root = DefaultRootWindow(display);
    std::vector<unsigned long> manager =
        read_x_property(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 1);
    if (manager.size() != 1 || manager[0] == 0) return false;
    return holds_atom(display, root, "_NET_SUPPORTED",
                      XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False), 4096);
}

// Whether the window's _NET_WM_STATE holds the named state.
bool has_state(Display* display, Window x_window, const char* name)
{
    return holds_atom(display, x_window, "_NET_WM_STATE", XInternAtom(display, name, False), 16);
}

bool mapped(Display* display, Window x_window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, x_window, &attributes) && attributes.map_state != IsUnmapped;
}

// Full screen on or off: a hidden window's own state property (read by the manager when it is
// mapped), a mapped one's through the manager (EWMH), answered in the manager's own time.
void mark_full_screen(Display* display, Window x_window, bool on)
{
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (mapped(display, x_window)) {
        if (!window_manager_does_full_screen(display)) return;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = x_window;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
        event.xclient.data.l[1] = static_cast<long>(full_screen);
        event.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &event);
        return;
    }
    Atom kept[16];
    int kept_count = 0;
    for (unsigned long atom : read_x_property(display, x_window, state, XA_ATOM, 15)) {
        if (atom != full_screen && kept_count < 15) kept[kept_count++] = atom;
    }
    if (on) kept[kept_count++] = full_screen;
    XChangeProperty(display, x_window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(kept), kept_count);
}

}  // namespace

bool full_screen_is_the_layers()
{
    return on_x11();
}

void adopt_full_screen_window(SDL_Window* window, const SDL_DisplayMode& mode)
{
    full_window = window;
    full_mode = mode;
    full_shown = false;
    Window x_window = x_window_of(window);
    if (x_window == 0) return;
    Display* display = sdl_x_display();
    mark_full_screen(display, x_window, true);
    XFlush(display);
}

bool is_full_screen_window(SDL_Window* window)
{
    if (window != nullptr && window == full_window) return true;
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void show_full_screen_window(SDL_Window* window)
{
    if (window != full_window) {
        SDL_ShowWindow(window);
        return;
    }
    if (!full_shown) {
        note_desktop_mode(window);
        show_full_screen_mode(full_mode.w, full_mode.h, full_mode.refresh_rate);
    }
    full_shown = true;
    Window x_window = x_window_of(window);
    Display* display = sdl_x_display();
    if (x_window != 0) mark_full_screen(display, x_window, true);  // hidden again after a stop
    SDL_ShowWindow(window);
    if (x_window == 0) return;
    // Some SDL versions rewrite the state property as they map the window; a manager that does
    // full screen is asked again (a state it has already is no change), without a wait.
    if (!has_state(display, x_window, "_NET_WM_STATE_FULLSCREEN")) mark_full_screen(display, x_window, true);
    if (!window_manager_does_full_screen(display)) {
        // Nothing places it (no manager, or one that refuses full screen): the corner, on top.
        XMoveWindow(display, x_window, 0, 0);
        XRaiseWindow(display, x_window);
    }
    XFlush(display);
}

void leave_full_screen(SDL_Window* window, void (*after_mode)())
{
    if (window != full_window) {
        SDL_SetWindowFullscreen(window, 0);
        if (after_mode != nullptr) after_mode();
        return;
    }
    full_window = nullptr;
    full_shown = false;
    // A plain 640 x 480 window again, where it is, before the desktop's mode is back: a manager
    // would otherwise stretch a full-screen window over the restored desktop.
    Window x_window = x_window_of(window);
    if (x_window != 0) {
        mark_full_screen(sdl_x_display(), x_window, false);
        XFlush(sdl_x_display());
    }
    if (after_mode != nullptr) after_mode();
}

void forget_full_screen_window(SDL_Window* window)
{
    if (window != full_window) return;
    full_window = nullptr;
    full_shown = false;
}

void suspend_full_screen(SDL_Window* window)
{
    if (window != full_window) {
        SDL_SetWindowFullscreen(window, 0);
        restore_desktop_mode();
        SDL_HideWindow(window);
        return;
    }
    full_shown = false;
    SDL_HideWindow(window);
    restore_desktop_mode();
}

void resume_full_screen(SDL_Window* window)
{
    if (window != full_window) {
        note_desktop_mode(window);
        SDL_ShowWindow(window);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    } else {
        show_full_screen_window(window);
    }
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
}
