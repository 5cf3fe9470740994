// platform/sdl/sdl_events.cpp - SDL events into native events, run from each PeekMessageA; the
// screen saver; the test seams, which a desktop backend answers with "never". An empty queue costs
// one SDL_PollEvent (and, only while a key is held across a window's destruction, one X round trip).
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_keycodes.h"

// The key table (sdl_keycodes.cpp) is written in SDL2 keycode numbers; these anchor it to SDL's header.
static_assert(SDLK_a == 'a' && SDLK_0 == '0' && SDLK_ESCAPE == 0x1B && SDLK_DELETE == 0x7F, "ASCII keycodes");
static_assert(SDLK_F1 == (SDL_SCANCODE_F1 | (1 << 30)) && SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_F12 == 69,
              "function keys");
static_assert(SDL_SCANCODE_CAPSLOCK == 57 && SDL_SCANCODE_INSERT == 73 && SDL_SCANCODE_UP == 82 &&
                  SDL_SCANCODE_KP_ENTER == 88,
              "editing and arrow keys");
static_assert(SDL_SCANCODE_KP_1 == 89 && SDL_SCANCODE_KP_9 == 97 && SDL_SCANCODE_KP_0 == 98 &&
                  SDL_SCANCODE_KP_PERIOD == 99,
              "keypad");
static_assert(SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_LALT == 226 && SDL_SCANCODE_RALT == 230, "modifiers");

namespace {

void translate_key(const SDL_KeyboardEvent& key)
{
    // A message box resets SDL's keyboard: held keys come up when it returns. They are passed on,
    // because SDL then sends no release of its own, and a dropped one would leave a key held for good.
    // A key held across a window's destruction that SDL reports again (auto-repeat, or the
    // modifier re-sync at focus-in) was never up for the program: its key-down is a repeat.
    bool was_held = take_back_held_key(key.keysym.scancode);
    queue_sdl_key(key.keysym.sym, key.keysym.scancode, key.type == SDL_KEYDOWN, key.repeat != 0 || was_held);
}

void translate_window_event(const SDL_WindowEvent& window)
{
    NativeEvent event{};
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE: event.kind = native_close_button; break;
    case SDL_WINDOWEVENT_MINIMIZED: event.kind = native_minimised; break;
    case SDL_WINDOWEVENT_RESTORED: event.kind = native_restored; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: event.kind = native_resized; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: event.kind = native_focus_lost; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: event.kind = native_focus_gained; break;
    default: return;
    }
    event.window = native_of(SDL_GetWindowFromID(window.windowID));
    event.width = window.data1;
    event.height = window.data2;
    native_deliver_event(&event);
}

void deliver_pointer()
{
    NativeEvent event{};
    event.kind = native_pointer;
    native_deliver_event(&event);
}

}  // namespace

void queue_sdl_key(SDL_Keycode sym, SDL_Scancode scancode, bool down, bool repeat)
{
    NativeEvent event{};
    event.kind = native_key;
    event.virtual_key = virtual_key_from_sdl(sym, &event.extended);
    event.scan_code = scancode;  // SDL's USB-style code, not the PC scan code; nothing reads it
    event.down = down;
    event.repeat = repeat;
    native_deliver_event(&event);
}

void native_poll_events()
{
    deliver_quit_signal();
    stop_if_asked();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: translate_key(event.key); break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL: deliver_pointer(); break;
        case SDL_WINDOWEVENT: translate_window_event(event.window); break;
        default: break;  // SDL_QUIT included: closing is the window's WM_SYSCOMMAND
        }
    }
}

// Only here is a held key's real release looked for, so a busy queue costs no X round trip.
void native_idle()
{
    release_held_keys();
}

void native_allow_screen_saver(bool allowed)
{
    if (allowed) {
        SDL_EnableScreenSaver();
        resume_x_screen_saver();
    } else {
        SDL_DisableScreenSaver();
    }
}
