// Message queue rules of the platform layer (the core, driven through the fake backend).
#include <gtest/gtest.h>

#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "tests/support/window_setup.h"

namespace {

LRESULT CALLBACK closing_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// A registered class and a shown popup that has the focus, as the program has once running.
HWND shown_window()
{
    fake_reset();
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = closing_proc;
    window_class.lpszClassName = "queue";
    EXPECT_NE(RegisterClassA(&window_class), 0);
    HWND window =
        CreateWindowExA(0, "queue", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(give_pixel_format(window));  // the close button and sizing act on its native window
    ShowWindow(window, SW_SHOW);
    fake_log_clear();
    return window;
}

MSG sentinel()
{
    return MSG{nullptr, 0xBEEF, 0x1234, 0x5678, 0, {0, 0}};
}

}  // namespace

TEST(message_queue, one_message_per_call_sent_then_posted_then_quit_then_input)
{
    HWND window = shown_window();
    fake_key('A', true);
    PostQuitMessage(7);
    fake_post(window, WM_USER, 1, 0);  // posted after the quit request, still taken first
    fake_resize(800, 600);             // sent while PeekMessageA runs
    MSG msg = sentinel();

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_TRUE(fake_log_has_in_order({"WM_WINDOWPOSCHANGED", "WM_SIZE w=0x0 l=0x2580320"}))
        << fake_log_dump();

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.hwnd, nullptr);

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(msg.hwnd, window);

    // Empty: the record keeps what the last taken message left in it.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
}

TEST(message_queue, empty_queue_leaves_the_record_untouched)
{
    shown_window();
    MSG msg = sentinel();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0xBEEFu);
    EXPECT_EQ(msg.wParam, 0x1234u);
    EXPECT_EQ(msg.lParam, 0x5678);
}

TEST(message_queue, quit_requests_coalesce_into_one_wm_quit_with_the_last_code)
{
    shown_window();
    PostQuitMessage(1);
    PostQuitMessage(2);
    MSG msg = sentinel();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // a look leaves it queued
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(message_queue, close_button_posts_sc_close_whose_default_processing_sends_wm_close)
{
    shown_window();
    fake_close_button();
    MSG msg = sentinel();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(fake_log_count("WM_CLOSE"), 0);  // nothing runs before the program dispatches

    DispatchMessageA(&msg);
    EXPECT_TRUE(fake_log_has_in_order({"WM_SYSCOMMAND w=0xf060", "WM_CLOSE w=0x0 l=0x0 -> 0 depth 2"}))
        << fake_log_dump();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST(message_queue, key_messages_carry_the_scan_codes_of_a_windows_keyboard)
{
    shown_window();
    // Windows' scan codes (PC set 1), whatever code the backend has for the key.
    const struct {
        int vk;
        int scan_code;
    } keys[] = {{'A', 0x1E},    {'T', 0x14},      {'1', 0x02},     {VK_ESCAPE, 0x01},    {VK_F1, 0x3B},
                {VK_F12, 0x58}, {VK_SPACE, 0x39}, {VK_LEFT, 0x4B}, {VK_OEM_PERIOD, 0x34}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.vk);
        fake_key(key.vk, true);
        MSG msg = sentinel();
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ((msg.lParam >> 16) & 0xFF, key.scan_code);
        fake_key(key.vk, false);
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ((msg.lParam >> 16) & 0xFF, key.scan_code);
    }
}

TEST(message_queue, key_messages_carry_windows_lparam_flags_and_alt_makes_system_keys)
{
    shown_window();
    fake_key(VK_F1, true);
    fake_key(VK_F1, true, true);  // auto-repeat
    fake_key(VK_F1, false);
    fake_key(VK_MENU, true);
    fake_key(VK_F4, true);
    const struct {
        UINT message;
        WPARAM vk;
        uint32_t flags;  // lParam bits 29-31
        // clang-format off
    } expected[] = {
        {WM_KEYDOWN, VK_F1, 0},
        {WM_KEYDOWN, VK_F1, 1u << 30},
        {WM_KEYUP, VK_F1, 3u << 30},
        {WM_SYSKEYDOWN, VK_MENU, 1u << 29},
        {WM_SYSKEYDOWN, VK_F4, 1u << 29},
    };
    // clang-format on
    for (const auto& want : expected) {
        SCOPED_TRACE(want.vk);
        MSG msg = sentinel();
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, want.message);
        EXPECT_EQ(msg.wParam, want.vk);
        EXPECT_EQ(static_cast<uint32_t>(msg.lParam) & 0xE0000000u, want.flags);
        EXPECT_EQ(msg.lParam & 0xFFFF, 1);  // repeat count
        if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4) {
            DispatchMessageA(&msg);  // Alt+F4 goes the close-button way
            ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_SYSCOMMAND));
            EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_CLOSE));
        }
    }
}

TEST(message_queue, translated_character_comes_before_the_key_release)
{
    shown_window();
    fake_key('L', true);
    fake_key('L', false);
    MSG msg = sentinel();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    TranslateMessage(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('l'));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
}

TEST(message_queue, messages_of_a_destroyed_window_are_dropped)
{
    HWND window = shown_window();
    fake_key('T', true);
    fake_close_button();
    MSG msg = sentinel();
    fake_post(window, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // the device events are queued now
    ASSERT_TRUE(DestroyWindow(window));
    msg = sentinel();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0xBEEFu);
}

namespace {

// Takes every queued message; key messages set or clear their key in *keys. Returns how many
// key messages there were.
int drain_keys(bool (&keys)[256])
{
    int key_messages = 0;
    MSG msg = sentinel();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
            keys[msg.wParam & 0xFF] = msg.message == WM_KEYDOWN;
            ++key_messages;
        }
    }
    return key_messages;
}

}  // namespace

TEST(message_queue, input_holds_as_many_messages_as_windows_queue_does)
{
    shown_window();
    for (int i = 0; i < 4999; ++i) {
        fake_key('D', true);
        fake_key('D', false);
    }
    fake_key('T', true);
    bool keys[256] = {};
    EXPECT_EQ(drain_keys(keys), 9999);  // nothing coalesced below 10,000
    EXPECT_FALSE(keys['D']);
    EXPECT_TRUE(keys['T']);
}

TEST(message_queue, a_burst_past_the_capacity_keeps_the_last_transition_of_every_key)
{
    shown_window();
    // 5,000 taps of D with T going down in the middle, A and F pressed at the end, F released
    // again, and auto-repeats of A: far more than the queue holds.
    for (int i = 0; i < 5000; ++i) {
        fake_key('D', true);
        fake_key('D', false);
        if (i == 2500) fake_key('T', true);
    }
    fake_key('A', true);
    fake_key('F', true);
    for (int i = 0; i < 3000; ++i) fake_key('A', true, true);
    fake_key('F', false);
    fake_key('D', true);
    bool keys[256] = {};
    keys['F'] = true;  // a lost release would leave it so
    int taken = drain_keys(keys);
    EXPECT_TRUE(keys['D']);
    EXPECT_TRUE(keys['T']);
    EXPECT_TRUE(keys['A']);
    EXPECT_FALSE(keys['F']);
    EXPECT_LE(taken, 10000);

    // Later input goes on as usual, and the flags of the kept messages are Windows' own.
    fake_key('D', false);
    MSG msg = sentinel();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('D'));
    EXPECT_EQ(static_cast<uint32_t>(msg.lParam) & 0xC0000000u, 0xC0000000u);
}

TEST(message_queue, events_delivered_outside_a_poll_wait_for_the_next_one_in_their_order)
{
    HWND window = shown_window();
    fake_deliver_at_once(true);  // as a web page's callbacks deliver, while the program waits
    fake_key('D', true);
    fake_focus_loss();
    fake_key('T', true);  // nothing of the program has the keyboard by then
    EXPECT_EQ(fake_log_count("WM_"), 0) << "a procedure ran outside the program's own calls:\n"
                                        << fake_log_dump();
    EXPECT_TRUE(native_key_held('D'));

    MSG msg = sentinel();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('D'));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_TRUE(fake_log_has_in_order({"WM_ACTIVATE w=0x0", "WM_KILLFOCUS"})) << fake_log_dump();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "T reached the window";

    // The canvas clicked and a key pressed before the program looked: the key goes to the window
    // that got the focus, not elsewhere.
    fake_focus_gain();
    fake_key('A', true);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(core_view().focus_window, window);
}

TEST(message_queue, a_burst_outside_a_poll_keeps_the_last_transition_of_every_key)
{
    HWND window = shown_window();
    fake_deliver_at_once(true);
    fake_key('T', true);
    for (int i = 0; i < 12000; ++i) fake_key('D', true, i > 0);
    fake_key('D', false);
    bool keys[256] = {};
    keys['D'] = true;  // a lost release would leave it so
    EXPECT_LE(drain_keys(keys), 10000);
    EXPECT_FALSE(keys['D']);
    EXPECT_TRUE(keys['T']);
    EXPECT_FALSE(native_key_held('D'));
    EXPECT_EQ(core_view().focus_window, window);
}

TEST(message_queue, a_window_destroyed_while_its_event_waits_takes_the_event_with_it)
{
    HWND first = shown_window();
    fake_deliver_at_once(true);
    fake_focus_loss();
    ASSERT_TRUE(DestroyWindow(first));
    // A new window, which a backend may give the same native window slot.
    HWND second =
        CreateWindowExA(0, "queue", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(give_pixel_format(second));
    ShowWindow(second, SW_SHOW);
    MSG msg = sentinel();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(core_view().active_window, second);
    EXPECT_EQ(core_view().focus_window, second);
}
