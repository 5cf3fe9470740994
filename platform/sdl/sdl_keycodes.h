// platform/sdl/sdl_keycodes.h - the Windows virtual key of an SDL2 keycode. Plain numbers, no SDL
// header, so the table is tested without a display.
#pragma once

#include <cstdint>

// Windows virtual key of an SDL2 keycode (SDL_Keycode values), 0 when unmapped; *extended is set
// for the keys Windows flags as extended in lParam bit 24.
int virtual_key_from_sdl(int32_t keycode, bool* extended);
