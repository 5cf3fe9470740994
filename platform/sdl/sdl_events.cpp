// platform/sdl/sdl_events.cpp - SDL events into the core's device events, run from PeekMessageA;
// the screen-saver request; the message-box keyboard reset. An empty queue costs one SDL_PollEvent
// (and, only while a key is held across a window's destruction, one X round trip).
#include "platform/sdl/sdl_internal.h"

// The core's key table is written in SDL2 keycode numbers; these anchor it to SDL's header.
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

const Uint32 saver_idle_ms = 60000;  // idle time before the active window is asked about the saver
Uint32 last_input_ticks = 0;
bool saver_granted = false;          // the active window let the saver run in this idle spell
bool saver_allowed = true;           // what SDL was last told (SDL_Init left it allowed)

void note_input()
{
    last_input_ticks = SDL_GetTicks();
    saver_granted = false;
}

void allow_saver(bool allowed)
{
    if (allowed == saver_allowed) return;
    saver_allowed = allowed;
    if (allowed) {
        SDL_EnableScreenSaver();
        resume_x_screen_saver();
    } else {
        SDL_DisableScreenSaver();
    }
}

// Windows asks the active window before the saver starts; refusing keeps it off and the question
// comes again after the next idle spell. Without an active window the system decides.
void check_screen_saver()
{
    WindowRecord* record = find_window(active_window);
    if (record == nullptr || saver_granted) {
        allow_saver(true);
        return;
    }
    allow_saver(false);
    Uint32 now = SDL_GetTicks();
    if (now - last_input_ticks < saver_idle_ms) return;
    last_input_ticks = now;
    screen_saver_request_granted = false;
    send_message(record, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    saver_granted = screen_saver_request_granted;
    allow_saver(saver_granted);
}

HWND record_of(Uint32 window_id)
{
    SDL_Window* native = SDL_GetWindowFromID(window_id);
    for (const WindowRecord& record : window_records) {
        if (record.in_use && native != nullptr && record.native == native) return record.handle;
    }
    return nullptr;
}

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
    device_event event{device_event_kind::resize, window.data1, window.data2, false, false, false, 0, 0};
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE: event.kind = device_event_kind::close_button; break;
    case SDL_WINDOWEVENT_MINIMIZED: event.kind = device_event_kind::minimise; break;
    case SDL_WINDOWEVENT_RESTORED: event.kind = device_event_kind::restore; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: event.kind = device_event_kind::resize; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: event.kind = device_event_kind::focus_lost; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: event.kind = device_event_kind::focus_gained; break;
    default: return;
    }
    apply_device_event(event, record_of(window.windowID));
}

}  // namespace

void queue_sdl_key(SDL_Keycode sym, SDL_Scancode scancode, bool down, bool repeat)
{
    note_input();
    device_event event{device_event_kind::key, 0, 0, down, repeat, false, 0, 0};
    event.a = virtual_key_from_sdl(sym, &event.extended);
    event.b = scancode;  // SDL's USB-style code, not the PC scan code; nothing reads it
    if (event.a != 0) apply_device_event(event, nullptr);
}

void note_message_box_end(Uint32 end_ticks)
{
    last_input_ticks = end_ticks;
}

void pump_platform_events()
{
    deliver_quit_signal();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: translate_key(event.key); break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL: note_input(); break;
        case SDL_WINDOWEVENT: translate_window_event(event.window); break;
        default: break;  // SDL_QUIT included: closing is the window's WM_SYSCOMMAND
        }
    }
    check_screen_saver();
}

int note_message(HWND, UINT, WPARAM, LPARAM, int)
{
    return 0;
}

void note_message_result(int, LRESULT) {}

// Only here is a held key's real release looked for, so a busy queue costs no X round trip.
void note_empty_queue()
{
    release_held_keys();
}
