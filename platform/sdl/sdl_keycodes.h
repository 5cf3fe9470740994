// platform/sdl/sdl_keycodes.h - the Windows virtual key of an SDL2 keycode. Plain numbers, no SDL
// header, so the table is tested without a display.
#pragma once

#include <cstdint>

// Windows virtual key of an SDL2 keycode (SDL_Keycode values), 0 when unmapped; *extended is set
// for the keys Windows flags as extended in lParam bit 24.
int virtual_key_from_sdl(int32_t keycode, bool* extended);

// SDL2's scancodes of the letter keys of a US keyboard: A is 4, Z is 29, in alphabetical order.
const int first_letter_scancode = 4;
const int last_letter_scancode = 29;
// The letters (bit 0 for A, bit 25 for Z) that some key of a layout carries, from the keycode of
// each scancode of that layout (keycodes[scancode], `count` of them).
uint32_t layout_letters(const int32_t* keycodes, int count);
// The virtual key of a key of a layout whose keys carry `letters`: the key's label
// (virtual_key_from_sdl), except that a letter key of a US keyboard whose label is no Latin letter
// (Cyrillic, Greek, ...) takes the letter of its position, as long as no other key of the layout
// carries that letter (a Latin layout such as Dvorak keeps its punctuation keys).
int virtual_key_of_layout(int32_t keycode, int scancode, uint32_t letters, bool* extended);
