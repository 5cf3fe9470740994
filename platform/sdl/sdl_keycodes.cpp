// platform/sdl/sdl_keycodes.cpp - SDL2 keycodes to Windows virtual keys. SDL2 keycodes are plain
// numbers: printable keys are their ASCII character, the rest scancode | (1 << 30); sdl_events.cpp
// checks these numbers against SDL's header at compile time, so this file needs no SDL header.
#include "platform/sdl/sdl_keycodes.h"

#include "platform/win32.h"

namespace {

const int32_t scancode_bit = 1 << 30;

// Non-printable keys by SDL scancode; extended marks the keys Windows flags in lParam bit 24.
struct ScancodeKey {
    int scancode;
    int vk;
    bool extended;
};
// clang-format off
const ScancodeKey scancode_keys[] = {
    {57, VK_CAPITAL, false},   {71, VK_SCROLL, false},  {72, VK_PAUSE, false},   // caps, scroll, pause
    {73, VK_INSERT, true},     {74, VK_HOME, true},     {75, VK_PRIOR, true},    // insert, home, page up
    {77, VK_END, true},        {78, VK_NEXT, true},                              // end, page down
    {79, VK_RIGHT, true},      {80, VK_LEFT, true},     {81, VK_DOWN, true},     {82, VK_UP, true},
    {83, VK_NUMLOCK, true},    {84, VK_DIVIDE, true},   {85, VK_MULTIPLY, false},  // num lock, KP / *
    {86, VK_SUBTRACT, false},  {87, VK_ADD, false},     {88, VK_RETURN, true},   // KP - + enter
    {98, VK_NUMPAD0, false},   {99, VK_DECIMAL, false},                          // KP 0 .
    {224, VK_CONTROL, false},  {225, VK_SHIFT, false},  {226, VK_MENU, false},   // left ctrl shift alt
    {228, VK_CONTROL, true},   {229, VK_SHIFT, false},  {230, VK_MENU, true},    // right ctrl shift alt
};
// clang-format on

// Printable keys other than letters and digits (US layout).
// clang-format off
const int ascii_keys[][2] = {
    {'\r', VK_RETURN}, {0x1B, VK_ESCAPE}, {'\b', VK_BACK},   {'\t', VK_TAB},    {' ', VK_SPACE},
    {0x7F, VK_DELETE}, {';', VK_OEM_1},   {'=', VK_OEM_PLUS}, {',', VK_OEM_COMMA}, {'-', VK_OEM_MINUS},
    {'.', VK_OEM_PERIOD}, {'/', VK_OEM_2}, {'`', VK_OEM_3},  {'[', VK_OEM_4},   {'\\', VK_OEM_5},
    {']', VK_OEM_6},   {'\'', VK_OEM_7},
};
// clang-format on

int virtual_key_from_scancode(int scancode, bool* extended)
{
    if (scancode >= 58 && scancode <= 69) return VK_F1 + (scancode - 58);           // F1..F12
    if (scancode >= 89 && scancode <= 97) return VK_NUMPAD0 + 1 + (scancode - 89);  // KP 1..9
    for (const ScancodeKey& key : scancode_keys) {
        if (key.scancode != scancode) continue;
        *extended = key.extended;
        return key.vk;
    }
    return 0;
}

}  // namespace

int virtual_key_from_sdl(int32_t keycode, bool* extended)
{
    *extended = false;
    if (keycode & scancode_bit) return virtual_key_from_scancode(keycode & ~scancode_bit, extended);
    if (keycode >= 'a' && keycode <= 'z') return keycode - 'a' + 'A';  // SDL reports lower case, Shift or not
    if (keycode >= '0' && keycode <= '9') return keycode;
    for (const auto& key : ascii_keys) {
        if (key[0] != keycode) continue;
        *extended = keycode == 0x7F;
        return key[1];
    }
    return 0;
}

uint32_t layout_letters(const int32_t* keycodes, int count)
{
    uint32_t letters = 0;
    for (int scancode = 0; scancode < count; ++scancode) {
        int32_t keycode = keycodes[scancode];
        if (keycode >= 'a' && keycode <= 'z') letters |= uint32_t(1) << (keycode - 'a');
    }
    return letters;
}

int virtual_key_of_layout(int32_t keycode, int scancode, uint32_t letters, bool* extended)
{
    int vk = virtual_key_from_sdl(keycode, extended);
    bool latin_letter = keycode >= 'a' && keycode <= 'z';
    if (latin_letter || scancode < first_letter_scancode || scancode > last_letter_scancode) return vk;
    int position = scancode - first_letter_scancode;
    if (letters & (uint32_t(1) << position)) return vk;
    *extended = false;
    return 'A' + position;
}
