// SDL2 keycodes to Windows virtual keys (the table is plain numbers, without SDL; the SDL backend
// checks these keycode numbers against SDL's own header at compile time).
#include <gtest/gtest.h>

#include "platform/sdl/sdl_keycodes.h"
#include "platform/win32.h"

TEST(virtual_key_from_sdl, maps_keycodes_to_windows_virtual_keys)
{
    const struct {
        int32_t keycode;
        int vk;
        bool extended;
    } cases[] = {
        {'a', 'A', false},           {'l', 'L', false},          {'z', 'Z', false},  // SDL reports lower case
        {'0', '0', false},           {'9', '9', false},          {27, VK_ESCAPE, false},
        {'\r', VK_RETURN, false},    {' ', VK_SPACE, false},     {127, VK_DELETE, true},
        {0x4000003A, VK_F1, false},  {0x40000045, VK_F12, false},                     // F1, F12
        {0x4000004F, VK_RIGHT, true}, {0x40000050, VK_LEFT, true},                    // arrows
        {0x40000051, VK_DOWN, true}, {0x40000052, VK_UP, true},
        {0x400000E1, VK_SHIFT, false}, {0x400000E5, VK_SHIFT, false},                 // left, right shift
        {0x400000E0, VK_CONTROL, false}, {0x400000E4, VK_CONTROL, true},              // left, right ctrl
        {0x400000E2, VK_MENU, false}, {0x400000E6, VK_MENU, true},                    // left, right alt
        {0x40000059, VK_NUMPAD0 + 1, false}, {0x40000062, VK_NUMPAD0, false},          // keypad 1, 0
        {0x40000058, VK_RETURN, true},                                                // keypad enter
        {';', VK_OEM_1, false},      {'\'', VK_OEM_7, false},    {'`', VK_OEM_3, false},
        {0x40000065, 0, false},      {'@', 0, false},                                 // unmapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keycode);
        bool extended = !c.extended;
        EXPECT_EQ(virtual_key_from_sdl(c.keycode, &extended), c.vk);
        EXPECT_EQ(extended, c.extended);
    }
}
