// platform/sdl/sdl_x11_held_keys.cpp - keys held while a focus window is destroyed stay down.
// SDL_DestroyWindow resets SDL's keyboard and queues a KEYUP for every held key; Windows keeps
// them down for the next focus window. Those KEYUPs are dropped; SDL, believing the keys up,
// swallows their real release, so the X server is asked (XQueryKeymap) until it reports each up.
#include "platform/sdl/sdl_keycodes.h"
#include "platform/sdl/sdl_x11.h"

#include <X11/keysym.h>

namespace {

struct HeldKey {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    KeyCode x_keycode;
};
const int max_held = 16;
HeldKey held[max_held];  // keys down for the program that SDL believes released
int held_count = 0;
Uint32 destroyed_window = 0;  // the window whose reset KEYUPs are being dropped

// Keysyms of the non-printable keys the program maps to virtual keys.
// clang-format off
const struct {
    SDL_Keycode sym;
    KeySym keysym;
} named_keys[] = {
    {SDLK_RETURN, XK_Return},        {SDLK_ESCAPE, XK_Escape},        {SDLK_BACKSPACE, XK_BackSpace},
    {SDLK_TAB, XK_Tab},              {SDLK_DELETE, XK_Delete},        {SDLK_CAPSLOCK, XK_Caps_Lock},
    {SDLK_SCROLLLOCK, XK_Scroll_Lock}, {SDLK_PAUSE, XK_Pause},        {SDLK_INSERT, XK_Insert},
    {SDLK_HOME, XK_Home},            {SDLK_PAGEUP, XK_Prior},         {SDLK_END, XK_End},
    {SDLK_PAGEDOWN, XK_Next},        {SDLK_RIGHT, XK_Right},          {SDLK_LEFT, XK_Left},
    {SDLK_DOWN, XK_Down},            {SDLK_UP, XK_Up},                {SDLK_NUMLOCKCLEAR, XK_Num_Lock},
    {SDLK_KP_DIVIDE, XK_KP_Divide},  {SDLK_KP_MULTIPLY, XK_KP_Multiply}, {SDLK_KP_MINUS, XK_KP_Subtract},
    {SDLK_KP_PLUS, XK_KP_Add},       {SDLK_KP_ENTER, XK_KP_Enter},    {SDLK_KP_0, XK_KP_0},
    {SDLK_KP_PERIOD, XK_KP_Decimal}, {SDLK_LCTRL, XK_Control_L},      {SDLK_LSHIFT, XK_Shift_L},
    {SDLK_LALT, XK_Alt_L},           {SDLK_RCTRL, XK_Control_R},      {SDLK_RSHIFT, XK_Shift_R},
    {SDLK_RALT, XK_Alt_R},
};
// clang-format on

// The X keysym of an SDL keycode, 0 when there is none here.
KeySym keysym_of(SDL_Keycode sym)
{
    if (sym >= ' ' && sym < 0x7F) return static_cast<KeySym>(sym);  // Latin-1 keysyms are the character
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return XK_F1 + static_cast<KeySym>(sym - SDLK_F1);
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return XK_KP_1 + static_cast<KeySym>(sym - SDLK_KP_1);
    for (const auto& key : named_keys) {
        if (key.sym == sym) return key.keysym;
    }
    return 0;
}

// Whether the key is down for the program while SDL believes it released.
bool is_held(SDL_Scancode scancode)
{
    for (int i = 0; i < held_count; ++i) {
        if (held[i].scancode == scancode) return true;
    }
    return false;
}

// Keeps a key SDL released for the program; keys it cannot follow on X, or never sees,
// keep SDL's KEYUP.
void hold_key(SDL_Scancode scancode)
{
    SDL_Keycode sym = SDL_GetKeyFromScancode(scancode);
    bool extended = false;
    KeySym keysym = keysym_of(sym);
    if (held_count == max_held || keysym == 0 || virtual_key_from_sdl(sym, &extended) == 0) return;
    KeyCode x_keycode = XKeysymToKeycode(sdl_x_display(), keysym);
    if (x_keycode != 0) held[held_count++] = {scancode, sym, x_keycode};
}

// SDL_FilterEvents: drops the KEYUPs the destroyed window's keyboard reset queued for held keys.
int SDLCALL keep_unless_reset_release(void*, SDL_Event* event)
{
    bool reset_release = event->type == SDL_KEYUP && event->key.windowID == destroyed_window &&
                         is_held(event->key.keysym.scancode);
    return reset_release ? 0 : 1;
}

}  // namespace

void destroy_keeping_held_keys(SDL_Window* native)
{
    if (sdl_x_display() == nullptr) {
        SDL_DestroyWindow(native);  // elsewhere than X11 SDL's releases go through
        return;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (count > SDL_NUM_SCANCODES) count = SDL_NUM_SCANCODES;
    Uint8 before[SDL_NUM_SCANCODES];
    SDL_memcpy(before, state, static_cast<size_t>(count));
    destroyed_window = SDL_GetWindowID(native);
    SDL_DestroyWindow(native);
    int already_held = held_count;
    for (int scancode = 0; scancode < count; ++scancode) {
        if (before[scancode] && !state[scancode]) hold_key(static_cast<SDL_Scancode>(scancode));
    }
    if (held_count > already_held) SDL_FilterEvents(keep_unless_reset_release, nullptr);
}

bool held_across_destroy(SDL_Scancode scancode)
{
    return is_held(scancode);
}

bool take_back_held_key(SDL_Scancode scancode)
{
    for (int i = 0; i < held_count; ++i) {
        if (held[i].scancode != scancode) continue;
        held[i] = held[--held_count];
        return true;
    }
    return false;
}

void release_held_keys()
{
    if (held_count == 0) return;
    char keys[32];
    XQueryKeymap(sdl_x_display(), keys);
    for (int i = held_count - 1; i >= 0; --i) {
        KeyCode code = held[i].x_keycode;
        if (keys[code / 8] & (1 << (code % 8))) continue;
        HeldKey key = held[i];
        held[i] = held[--held_count];
        deliver_sdl_key(key.sym, key.scancode, false, false);
    }
}
