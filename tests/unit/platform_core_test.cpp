// The core's rules about DCs, pixel formats, contexts, message boxes and what it asks of the
// native backend: the rules the program ships with, seen through the fake backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "platform/native.h"
#include "tests/support/window_setup.h"

namespace {

// The tests make Win32-style calls and check three things: the return value with its last error,
// the core's own state through core_view(), and the text log of what the core asked of the fake
// backend. The fixture resets the fake and registers one window class, whose procedure leaves each
// message to the default handling. create() gives a window known to the core alone; realised()
// sets a pixel format on its DC, and from then on there is a native window that can be shown,
// focused or destroyed. Many tests clear the log after their set-up, so that an expected list
// holds only the calls under test.
LRESULT CALLBACK test_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// Only the depth varies, so 16 and 24 bits give two different formats, while equal depths give
// windows whose formats match.
PIXELFORMATDESCRIPTOR format_with_depth(BYTE depth_bits)
{
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 16;
    format.cDepthBits = depth_bits;
    return format;
}

// Position of the first native call equal to `call` at or after `from`, or -1.
int native_call_at(const std::string& call, int from = 0)
{
    const std::vector<std::string>& calls = fake_native_calls();
    for (int i = from; i < static_cast<int>(calls.size()); ++i) {
        // The whole text must match: "realise 640x480" does not find "realise 640x480 full
        // screen".
        if (calls[i] == call) return i;
    }
    return -1;
}

int native_call_count(const std::string& call)
{
    const std::vector<std::string>& calls = fake_native_calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

class platform_core : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the registration, because the same class name is registered again
        // for each test.
        fake_reset();
        WNDCLASSA window_class{};
        // With CS_OWNDC a window keeps one DC for life, so a pixel format set through one GetDC is
        // still there at the next.
        window_class.style = CS_OWNDC;
        window_class.lpfnWndProc = test_proc;
        window_class.lpszClassName = "core";
        ASSERT_NE(RegisterClassA(&window_class), 0);
    }

    HWND create(DWORD style)
    {
        // Neither style used here includes WS_VISIBLE, so a window starts hidden and without the
        // focus until ShowWindow.
        return CreateWindowExA(0, "core", "core", style, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }

    // A window with its DC realised in the format chosen for `depth_bits`.
    HDC realised(HWND window, BYTE depth_bits)
    {
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR format = format_with_depth(depth_bits);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so fit
        // only void functions. On a failure the DC is still returned and the test goes on.
        EXPECT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format));
        return dc;
    }
};

}  // namespace

TEST_F(platform_core, own_dc_stays_with_its_window_and_releases_only_there)
{
    HWND first = create(WS_OVERLAPPEDWINDOW);
    HWND second = create(WS_OVERLAPPEDWINDOW);
    HDC dc = GetDC(first);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDC(first), dc);  // one DC per window, the same every time
    EXPECT_NE(GetDC(second), dc);
    EXPECT_EQ(ReleaseDC(first, dc), 1);
    EXPECT_EQ(ReleaseDC(first, dc), 1);  // releasing an own DC changes nothing
    EXPECT_EQ(GetDC(first), dc);
    // The DC belongs to the first window; naming another one releases nothing and returns 0.
    EXPECT_EQ(ReleaseDC(second, dc), 0);
    DestroyWindow(first);
    EXPECT_EQ(GetDC(first), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// A desktop backend takes no call trace: the calls work as ever and the core hands it no text.
TEST_F(platform_core, calls_work_and_reach_no_trace_when_the_backend_takes_none)
{
    // Switched off before the first window is made, so that its creation is covered too.
    fake_set_call_tracing(false);
    HWND window = create(WS_OVERLAPPEDWINDOW);
    ASSERT_NE(window, nullptr);
    HDC dc = realised(window, 16);
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_EQ(fake_log_count("CreateWindowExA"), 0) << fake_log_dump();
    EXPECT_EQ(fake_log_count("wglMakeCurrent"), 0) << fake_log_dump();
    EXPECT_EQ(fake_log_count("SwapBuffers"), 0) << fake_log_dump();
    EXPECT_GT(fake_log_count("WM_CREATE"), 0) << "messages are traced apart from calls";
    fake_set_call_tracing(true);
    EXPECT_TRUE(SwapBuffers(dc));
    // One, not two: the swap made while tracing was off is not written afterwards.
    EXPECT_EQ(fake_log_count("SwapBuffers"), 1) << fake_log_dump();
}

TEST_F(platform_core, a_context_becomes_current_only_on_a_dc_of_its_pixel_format)
{
    HWND shallow = create(WS_OVERLAPPEDWINDOW);
    HWND deep = create(WS_OVERLAPPEDWINDOW);
    HWND bare = create(WS_OVERLAPPEDWINDOW);
    HDC shallow_dc = realised(shallow, 16);
    HDC deep_dc = realised(deep, 24);
    // The window has a DC, but a context takes its pixel format from the DC, and none has been
    // set.
    EXPECT_EQ(wglCreateContext(GetDC(bare)), nullptr);  // no pixel format yet
    HGLRC context = wglCreateContext(shallow_dc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(core_view().current_context, nullptr);  // creating makes nothing current

    // The context was made for the 16-bit format and this DC has the 24-bit one. The refusal must
    // leave the current context as it was, which is still none.
    EXPECT_FALSE(wglMakeCurrent(deep_dc, context));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
    EXPECT_FALSE(wglMakeCurrent(GetDC(bare), context));
    EXPECT_EQ(core_view().current_context, nullptr);
    EXPECT_TRUE(wglMakeCurrent(shallow_dc, context));
    EXPECT_EQ(core_view().current_context, context);
}

TEST_F(platform_core, destroying_a_window_releases_its_current_context_before_the_native_window_goes)
{
    HWND window = create(WS_OVERLAPPEDWINDOW);
    HDC dc = realised(window, 16);
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    // Without this, native calls from the set-up could be taken for those of DestroyWindow.
    fake_log_clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(core_view().current_context, nullptr);
    int released = native_call_at("release current");
    ASSERT_GE(released, 0);
    // The search starts at the release, so a "destroy" that came earlier does not count. In the
    // other order the context would still be current on a window already gone.
    EXPECT_GT(native_call_at("destroy", released), released);
    EXPECT_EQ(core_view().context_count, 1);  // the context itself lives on until deleted
    EXPECT_TRUE(wglDeleteContext(context));
    // The first delete ended the handle, so a second one is refused as invalid.
    EXPECT_FALSE(wglDeleteContext(context));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(platform_core, proc_lookup_knows_only_the_multitexture_entries)
{
    HWND window = create(WS_OVERLAPPEDWINDOW);
    HDC dc = realised(window, 16);
    // wglGetProcAddress needs a current context, so without one the null results below would prove
    // nothing about the names.
    ASSERT_TRUE(wglMakeCurrent(dc, wglCreateContext(dc)));
    EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
    // A core GL function, the entry without its ARB suffix, another extension, and a known name
    // with one letter too many: the match must be on the whole name.
    for (const char* name : {"glBegin", "glActiveTexture", "wglSwapIntervalEXT", "glActiveTextureARBX"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(wglGetProcAddress(name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
}

TEST_F(platform_core, message_box_buttons_icons_and_the_answer_of_a_closed_box)
{
    const struct {
        UINT style;
        const char* buttons;
        // A question has no icon of its own here: MB_ICONQUESTION is expected as "information".
        const char* icon;
        // Closing a box counts as Cancel where there is such a button, as No for a plain Yes|No,
        // and as OK when that is the only choice.
        int closed_answer;
        // clang-format off
    } cases[] = {
        {MB_OK | MB_ICONERROR, "OK", "error", IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, "OK|Cancel", "warning", IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, "Yes|No", "information", IDNO},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, "Yes|No|Cancel", "information", IDCANCEL},
        {MB_YESNO, "Yes|No", "none", IDNO},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        fake_reset();
        // Answers are used up in order, one per box: closed without a button, the Yes button, then
        // a box that could not be shown.
        fake_answer_boxes({-1, IDYES, 0});
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.style), c.closed_answer);
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.style), IDYES);  // a button's answer as it is
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.style), 0);      // no box could be shown
        // The box that could not be shown is recorded as well.
        ASSERT_EQ(fake_boxes().size(), 3u);
        EXPECT_EQ(fake_boxes()[0].buttons, c.buttons);
        EXPECT_EQ(fake_boxes()[0].icon, c.icon);
        EXPECT_EQ(fake_boxes()[0].style, c.style);
    }
}

// A box nobody could see still tells whoever started the program what it said; one that was
// shown (answered or closed) writes nothing.
TEST_F(platform_core, a_message_box_that_cannot_be_shown_writes_its_caption_and_text_to_stderr)
{
    fake_answer_boxes({0, IDYES, -1});
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "The Requested Mode\nIs Not There.", "Orvo GL", MB_YESNO), 0);
    std::string unshown = testing::internal::GetCapturedStderr();
    // A second capture keeps the output of the two shown boxes apart from that of the first.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDNO);
    std::string shown = testing::internal::GetCapturedStderr();
    // Caption and text are joined by a colon, the line break inside the text stays, and a newline
    // ends the message.
    EXPECT_EQ(unshown,
              "A message box could not be shown. It said:\nOrvo GL: The Requested Mode\nIs Not There.\n");
    EXPECT_EQ(shown, "");
}

TEST_F(platform_core, a_message_box_hands_the_focus_back_to_the_shown_window_that_had_it)
{
    // The boxes in this test need no scripted answers; each one is answered with OK.
    fake_allow_unscripted_boxes(IDOK);
    HWND window = create(WS_OVERLAPPEDWINDOW);
    realised(window, 16);
    MessageBoxA(nullptr, "hidden", "caption", MB_OK);
    EXPECT_EQ(native_call_count("focus"), 0);  // nothing had the focus yet

    ShowWindow(window, SW_SHOW);
    ASSERT_EQ(core_view().focus_window, window);
    fake_log_clear();
    MessageBoxA(nullptr, "shown", "caption", MB_OK);
    // The full list is compared, so the order counts: the window is raised first and then given
    // the focus, with no other native call.
    EXPECT_EQ(fake_native_calls(), (std::vector<std::string>{"raise", "focus"}));

    // A minimised window cannot take the focus, so the box must not hand it back.
    ShowWindow(window, SW_MINIMIZE);
    fake_log_clear();
    MessageBoxA(nullptr, "minimised", "caption", MB_OK);
    EXPECT_EQ(native_call_count("focus"), 0);
}

TEST_F(platform_core, native_focus_and_raise_only_for_a_realised_window_that_can_take_them)
{
    HWND window = create(WS_OVERLAPPEDWINDOW);
    SetFocus(window);
    SetForegroundWindow(window);
    EXPECT_TRUE(fake_native_calls().empty());  // no native window yet

    realised(window, 16);
    // Takes the focus away again, so that the SetFocus below is a real change and not a repeat of
    // the one above.
    SetFocus(nullptr);
    fake_log_clear();
    SetFocus(window);  // hidden: the core's focus moves, the native one cannot
    EXPECT_EQ(core_view().focus_window, window);
    EXPECT_EQ(native_call_count("focus"), 0);

    ShowWindow(window, SW_SHOW);  // active now, so raising it again asks nothing
    SetFocus(nullptr);
    fake_log_clear();
    SetForegroundWindow(window);
    SetFocus(window);
    // The two calls together ask for a single focus and no raise.
    EXPECT_EQ(fake_native_calls(), (std::vector<std::string>{"focus"}));
}

TEST_F(platform_core, display_restore_takes_only_full_screen_windows_out_of_full_screen)
{
    // The only mode on offer is the one requested below, so the change to full screen can succeed.
    fake_set_display_modes({{640, 480, 16}});
    HWND plain = create(WS_OVERLAPPEDWINDOW);
    realised(plain, 16);
    DEVMODEA mode = display_mode_request(640, 480, 16);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // Created while the display change is in force, so this popup is realised full screen; the
    // plain window, realised earlier, is not.
    HWND popup = create(WS_POPUP);
    realised(popup, 16);
    EXPECT_GE(native_call_at("realise 640x480 full screen"), 0);
    EXPECT_EQ(native_call_count("realise 640x480"), 1);  // the plain window, before the change

    fake_log_clear();
    ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    // Two windows are realised but only one call is made: the plain window is left alone.
    EXPECT_EQ(fake_native_calls(), (std::vector<std::string>{"leave full screen"}));
    fake_log_clear();
    ChangeDisplaySettingsA(nullptr, 0);  // already plain: nothing to leave
    EXPECT_TRUE(fake_native_calls().empty());
}

TEST_F(platform_core, the_native_cursor_follows_the_display_counter)
{
    ShowCursor(FALSE);
    ShowCursor(FALSE);
    ShowCursor(TRUE);
    ShowCursor(TRUE);
    // The counter starts at 0 and the cursor shows while it is not negative. The four calls take
    // it to -1, -2, -1 and 0, so only the last one shows the cursor again.
    EXPECT_EQ(fake_native_calls(),
              (std::vector<std::string>{"cursor hidden", "cursor hidden", "cursor hidden", "cursor shown"}));
}

TEST_F(platform_core, native_events_of_unknown_windows_and_unmapped_keys_change_nothing)
{
    HWND window = create(WS_OVERLAPPEDWINDOW);
    realised(window, 16);
    ShowWindow(window, SW_SHOW);
    // Empties the queue of whatever creating and showing the window left there; otherwise the
    // PeekMessageA checks below would pick up those messages.
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    fake_log_clear();

    NativeEvent stray{};
    stray.kind = native_close_button;
    stray.window = nullptr;  // a window the core never realised, or one already gone
    native_deliver_event(&stray);
    NativeEvent unmapped{};
    unmapped.kind = native_key;
    // 0 stands for a key without a virtual key.
    unmapped.virtual_key = 0;
    unmapped.down = true;
    native_deliver_event(&unmapped);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The empty queue rules out posted messages; the log also rules out any sent straight to the
    // window procedure.
    EXPECT_EQ(fake_log_count("WM_"), 0) << fake_log_dump();

    // A mapped key proves that delivery works at all, so the silence above means something. The
    // event names no window: the key goes to the one that got the focus when it was shown.
    NativeEvent key{};
    key.kind = native_key;
    key.virtual_key = 'T';
    key.down = true;
    native_deliver_event(&key);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.hwnd, window);
}
