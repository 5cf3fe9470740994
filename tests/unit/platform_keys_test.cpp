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
        // clang-format off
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
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keycode);
        bool extended = !c.extended;
        EXPECT_EQ(virtual_key_from_sdl(c.keycode, &extended), c.vk);
        EXPECT_EQ(extended, c.extended);
    }
}

namespace {

// SDL2 keycodes of a layout's keys, by scancode: the US letter keys carry `letters` (the label
// of A first, then B, ... as UTF-32 code points, what SDL reports), every other key is unlabelled
// but for the extras.
struct Layout {
    int32_t keycodes[512];
};

Layout layout(const char32_t* letters, std::initializer_list<std::pair<int, int32_t>> extras = {})
{
    Layout made{};
    for (int i = 0; i < 26; ++i) made.keycodes[first_letter_scancode + i] = static_cast<int32_t>(letters[i]);
    for (const auto& extra : extras) made.keycodes[extra.first] = extra.second;
    return made;
}

}  // namespace

TEST(virtual_key_of_layout, latin_labels_are_followed_and_other_letter_keys_take_their_us_position)
{
    // Letter keys A..Z of a US keyboard, and in the extras the keys at ; , . / (scancodes 51, 54,
    // 55, 56) where Dvorak and AZERTY put letters.
    const Layout us = layout(U"abcdefghijklmnopqrstuvwxyz");
    const Layout french = layout(U"qbcdefghijkl,noparstuvzxyw", {{51, 'm'}});
    const Layout dvorak = layout(U"axje.uidchtnmbrl'poygk,qf;", {{51, 's'}, {54, 'w'}, {55, 'v'}, {56, 'z'}});
    const Layout russian = layout(
        U"\u0444\u0438\u0441\u0432\u0443\u0430\u043f\u0440\u0448\u043e\u043b\u0434\u044c"
        U"\u0442\u0449\u0437\u0439\u043a\u044b\u0435\u0433\u043c\u0446\u0447\u043d\u044f");
    // Greek puts ; on the Q key and the final sigma on W.
    const Layout greek = layout(
        U"\u03b1\u03b2\u03c8\u03b4\u03b5\u03c6\u03b3\u03b7\u03b9\u03be\u03ba\u03bb\u03bc"
        U"\u03bd\u03bf\u03c0;\u03c1\u03c3\u03c4\u03b8\u03c9\u03c2\u03c7\u03c5\u03b6");
    const struct {
        const char* name;
        const Layout* keys;
        char position;  // the key, by its place on a US keyboard
        int vk;
        // clang-format off
    } cases[] = {
        {"us", &us, 'd', 'D'},           {"us", &us, 't', 'T'},
        {"fr", &french, 'q', 'A'},       {"fr", &french, 'a', 'Q'},      {"fr", &french, 'm', VK_OEM_COMMA},
        {"dvorak", &dvorak, 'h', 'D'},   {"dvorak", &dvorak, 'd', 'E'},  {"dvorak", &dvorak, 'q', VK_OEM_7},
        {"dvorak", &dvorak, 'z', VK_OEM_1},
        {"ru", &russian, 'd', 'D'},      {"ru", &russian, 'a', 'A'},     {"ru", &russian, 'z', 'Z'},
        {"gr", &greek, 'd', 'D'},        {"gr", &greek, 'q', 'Q'},       {"gr", &greek, 'w', 'W'},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " key " << c.position);
        int scancode = first_letter_scancode + (c.position - 'a');
        uint32_t letters = layout_letters(c.keys->keycodes, 512);
        bool extended = true;
        EXPECT_EQ(virtual_key_of_layout(c.keys->keycodes[scancode], scancode, letters, &extended), c.vk);
        EXPECT_FALSE(extended);
    }
    // Keys off the letter block keep their label, or nothing: the Russian key at [ (scancode 47).
    bool extended = false;
    const Layout russian_bracket = layout(
        U"\u0444\u0438\u0441\u0432\u0443\u0430\u043f\u0440\u0448\u043e\u043b\u0434"
        U"\u044c\u0442\u0449\u0437\u0439\u043a\u044b\u0435\u0433\u043c\u0446\u0447"
        U"\u043d\u044f",
        {{47, 0x445}, {30, '1'}});
    uint32_t letters = layout_letters(russian_bracket.keycodes, 512);
    EXPECT_EQ(virtual_key_of_layout(0x445, 47, letters, &extended), 0);
    EXPECT_EQ(virtual_key_of_layout('1', 30, letters, &extended), '1');
}
