// platform/sdl/sdl_windows.cpp - native windows, display modes and the cursor on SDL2.
#include "platform/sdl/sdl_internal.h"

namespace {

void set_gl_attributes(const NativeWindowSpec& request)
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, request.red_bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, request.green_bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, request.blue_bits);
    // No format has alpha. SDL 2's reset means none, SDL 3's (sdl2-compat passes it on) 8 bits:
    // that takes the 32-bit ARGB visual on a 16-bit X screen, whose window the server converts.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.double_buffer ? 1 : 0);
}

// The SDL mode behind a display mode; false when the display no longer offers it.
bool find_sdl_mode(const NativeDisplayMode& wanted, SDL_DisplayMode* found)
{
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        if (SDL_GetDisplayMode(0, i, found) != 0) continue;
        if (found->w == wanted.width && found->h == wanted.height &&
            static_cast<int>(SDL_BITSPERPIXEL(found->format)) == wanted.bits &&
            found->refresh_rate == wanted.refresh)
            return true;
    }
    return false;
}

bool native_wayland()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "wayland") == 0;
}

NativeDisplayMode mode_of(const SDL_DisplayMode& mode)
{
    return {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate};
}

}  // namespace

NativeWindow* native_realise_window(const NativeWindowSpec* request)
{
    if (!address_space_for_gl()) return nullptr;
    hold_gl_library();
    set_gl_attributes(*request);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (request->resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (request->borderless) flags |= SDL_WINDOW_BORDERLESS;
    // Natively on Wayland the window has no frame of its own: SDL 2.26's libdecor frames crash at
    // F1 (switched off by a hint), and SDL 3, which has no such hint, draws one over the picture.
    if (native_wayland()) flags |= SDL_WINDOW_BORDERLESS;
    // SDL switches display modes only through a full-screen window.
    SDL_DisplayMode mode{};
    bool full_screen = request->full_screen != nullptr;
    if (full_screen && !find_sdl_mode(*request->full_screen, &mode)) return nullptr;
    // On X11 the layer switches the mode itself: SDL gets a borderless window of its size.
    bool ours = full_screen && full_screen_is_the_layers();
    int x = request->x, y = request->y, width = request->width, height = request->height;
    if (ours) {
        flags |= SDL_WINDOW_BORDERLESS;
        x = y = 0;
        width = mode.w;
        height = mode.h;
    } else if (full_screen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    // A GL driver that cannot load shows here first, as an X error from SDL's probe of it.
    begin_x_creation();
    SDL_Window* window = SDL_CreateWindow(request->title, x, y, width, height, flags);
    if (window != nullptr) note_x_window(window);
    bool made = window != nullptr && (ours || !full_screen || SDL_SetWindowDisplayMode(window, &mode) == 0) &&
                !x_creation_failed();
    if (window != nullptr && !made) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    end_x_creation();
    if (window == nullptr) return nullptr;
    // Still hidden: the output it is on is the one whose mode changes when it is shown.
    if (full_screen) note_desktop_mode(window);
    if (ours) adopt_full_screen_window(window, mode);
    track_window(window, true);
    return native_of(window);
}

void native_show_window(NativeWindow* window, NativeShow how)
{
    switch (how) {
    case native_hide: SDL_HideWindow(sdl_window(window)); break;
    case native_minimise: SDL_MinimizeWindow(sdl_window(window)); break;
    case native_restore: SDL_RestoreWindow(sdl_window(window)); break;
    case native_show:
        // Before SDL switches the mode: a SIGTSTP from now on waits for the poll.
        if (is_full_screen_window(sdl_window(window))) note_full_screen_shown(true);
        show_full_screen_window(sdl_window(window));
        break;
    }
}

void native_raise_window(NativeWindow* window)
{
    SDL_RaiseWindow(sdl_window(window));
}

void native_focus_window(NativeWindow* window)
{
    SDL_SetWindowInputFocus(sdl_window(window));
}

void native_destroy_window(NativeWindow* window)
{
    // Keys held now stay down for the program: Windows goes on sending them to the next focus window.
    track_window(sdl_window(window), false);
    bool full_screen = is_full_screen_window(sdl_window(window));
    forget_full_screen_window(sdl_window(window));
    destroy_keeping_held_keys(sdl_window(window));
    if (full_screen) {
        note_full_screen_shown(false);
        restore_desktop_mode();
    }
}

int native_list_display_modes(NativeDisplayMode* modes, int capacity, NativeDisplayMode* desktop)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return -1;
    *desktop = mode_of(mode);
    int count = SDL_GetNumDisplayModes(0);
    if (count < 0) return -1;
    int kept = 0;
    for (int i = 0; i < count && kept < capacity; ++i) {
        if (SDL_GetDisplayMode(0, i, &mode) == 0) modes[kept++] = mode_of(mode);
    }
    return kept;
}

void native_leave_full_screen(NativeWindow* window)
{
    // The desktop's own mode (SDL would restore the one it found at its start).
    leave_full_screen(sdl_window(window), restore_desktop_mode);
    note_full_screen_shown(false);
}

void native_show_cursor(bool shown)
{
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}
