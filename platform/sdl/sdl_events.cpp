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

uint32_t letters_on_layout = 0;  // the letters some key of SDL's current keymap carries
bool layout_read = false;        // read at the first key and at every keymap change
// The virtual key each key went down as, by scancode, 0 while it is up: its release and repeats
// keep it, so a layout switched while the key is held cannot leave the pressed key down.
int pressed_as[SDL_NUM_SCANCODES];
int pressed_count = 0;  // keys down in pressed_as
// The frame in which each key last went down. A press that reached SDL's queue without passing
// its key state (SDL_PushEvent by an embedder, as the benchmark's driver does) is then held until
// a frame has been shown, so the program sees it, before the state's "up" lets it go.
unsigned pressed_in_frame[SDL_NUM_SCANCODES];
unsigned frames_shown = 0;

// SDL keeps its key state even for an event its full queue (65,535 events) had to drop: a key the
// program holds that SDL has up, without a release on its way, comes up now. Keys held across a
// window's destruction are up for SDL on purpose and are left to sdl_held_keys.cpp.
void release_keys_sdl_dropped()
{
    if (pressed_count == 0) return;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (count > SDL_NUM_SCANCODES) count = SDL_NUM_SCANCODES;
    for (int scancode = 1; scancode < count; ++scancode) {
        SDL_Scancode key = static_cast<SDL_Scancode>(scancode);
        if (pressed_as[scancode] == 0 || state[scancode] || pressed_in_frame[scancode] == frames_shown ||
            held_across_destroy(key))
            continue;
        deliver_sdl_key(SDL_GetKeyFromScancode(key), key, false, false);
    }
}

void read_layout()
{
    static int32_t keycodes[SDL_NUM_SCANCODES];
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        keycodes[scancode] = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    letters_on_layout = layout_letters(keycodes, SDL_NUM_SCANCODES);
    layout_read = true;
}

void translate_key(const SDL_KeyboardEvent& key)
{
    // A message box resets SDL's keyboard: held keys come up when it returns. They are passed on,
    // because SDL then sends no release of its own, and a dropped one would leave a key held for good.
    // A key held across a window's destruction that SDL reports again (auto-repeat, or the
    // modifier re-sync at focus-in) was never up for the program: its key-down is a repeat.
    bool was_held = take_back_held_key(key.keysym.scancode);
    deliver_sdl_key(key.keysym.sym, key.keysym.scancode, key.type == SDL_KEYDOWN,
                    key.repeat != 0 || was_held);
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

void deliver_sdl_key(SDL_Keycode sym, SDL_Scancode scancode, bool down, bool repeat)
{
    if (!layout_read) read_layout();
    NativeEvent event{};
    event.kind = native_key;
    event.virtual_key = virtual_key_of_layout(sym, scancode, letters_on_layout, &event.extended);
    if (scancode > 0 && scancode < SDL_NUM_SCANCODES) {
        int& pressed = pressed_as[scancode];
        if (pressed != 0) event.virtual_key = pressed;
        pressed_count += (down && event.virtual_key != 0 ? 1 : 0) - (pressed != 0 ? 1 : 0);
        pressed = down ? event.virtual_key : 0;
        if (down) pressed_in_frame[scancode] = frames_shown;
    }
    event.scan_code = scancode;  // SDL's USB-style code, not the PC scan code; nothing reads it
    event.down = down;
    event.repeat = repeat;
    native_deliver_event(&event);
}

void note_frame_shown()
{
    ++frames_shown;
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
        case SDL_KEYMAPCHANGED: layout_read = false; break;
        default: break;  // SDL_QUIT included: closing is the window's WM_SYSCOMMAND
        }
    }
    release_keys_sdl_dropped();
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
