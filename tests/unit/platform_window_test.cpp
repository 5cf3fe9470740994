// Classes, window message sequences, frame metrics, cursor counter and display modes of the
// platform layer (the core, driven through the fake backend).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "tests/support/window_setup.h"

namespace {

// Shared by the tests and test_proc, so SetUp puts it back before each test. While true, test_proc
// answers SC_SCREENSAVE itself and DefWindowProcA does not see the request.
bool refuse_screen_saver = true;
bool keep_system_commands = false;  // the procedure keeps SC_MINIMIZE and SC_RESTORE to itself

// Window procedure of the test class. Returning 0 without calling DefWindowProcA suppresses the
// default effect of a message; the tests switch that on and off through the two flags above to
// compare a program that keeps a command with one that passes it on.
LRESULT CALLBACK test_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Compares the whole wparam, so SC_SCREENSAVE with a low bit set, such as SCF_ISSECURE, falls
    // through to default processing. The screen saver test depends on this exact match.
    if (message == WM_SYSCOMMAND && refuse_screen_saver && wparam == SC_SCREENSAVE) return 0;
    if (message == WM_SYSCOMMAND && keep_system_commands && (wparam == SC_MINIMIZE || wparam == SC_RESTORE))
        return 0;
    // Default processing of WM_CLOSE would destroy the window. Here only a quit request is queued,
    // and the window lives on until a test destroys it.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Registers the class that create_like_program names. The result goes back unchecked because one
// test wants the failure: 0 means refused, with the reason in GetLastError.
ATOM register_test_class()
{
    WNDCLASSA window_class{};
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = test_proc;
    window_class.lpszClassName = "OpenGL";
    return RegisterClassA(&window_class);
}

// Creates a window the way the program does: client rectangle adjusted to the outer one at (0, 0).
HWND create_like_program(DWORD style, DWORD ex_style)
{
    // The adjusted rectangle may start at negative coordinates, since the frame grows outwards
    // from the client area. Only its width and height are passed on, so the outer window still
    // starts at (0, 0). A popup has no frame and keeps 640 x 480.
    RECT rect = {0, 0, 640, 480};
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    return CreateWindowExA(ex_style, "OpenGL", "Varnick's OpenGL Framework",
                           style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The native events of minimising, focus and sizing name the window's native window.
void realise(HWND window)
{
    // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(give_pixel_format(window));
}

// Runs the program's message loop until the queue is empty. Simulated native events take effect
// here and not in the fake_ call that raises them, so a test pumps before it checks the log.
// WM_QUIT does not end the loop; it is dispatched like any other message.
void pump()
{
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Gives each test a clean fake platform with the class "OpenGL" registered and no window yet.
class platform_window : public ::testing::Test {
protected:
    // The reset comes first because class registrations outlast a test in the same process: with
    // the name still taken, the registration below would return 0 and the assertion would stop the
    // test.
    void SetUp() override
    {
        fake_reset();
        refuse_screen_saver = true;
        keep_system_commands = false;
        ASSERT_NE(register_test_class(), 0);
    }
};

}  // namespace

TEST_F(platform_window, class_registry_refuses_duplicates_and_unregistering_while_a_window_exists)
{
    // SetUp has registered the name already, so this is the duplicate.
    EXPECT_EQ(register_test_class(), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    HWND window = create_like_program(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    // A class stays registered as long as a window of it exists. The same call succeeds once the
    // window is destroyed, and fails again with another error when the class is gone.
    EXPECT_FALSE(UnregisterClassA("OpenGL", GetModuleHandleA(nullptr)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("OpenGL", GetModuleHandleA(nullptr)));
    EXPECT_FALSE(UnregisterClassA("OpenGL", GetModuleHandleA(nullptr)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_EQ(create_like_program(WS_POPUP, 0), nullptr);  // no class, no window
    EXPECT_NE(register_test_class(), 0);                   // the name is free again
}

TEST_F(platform_window, popup_learns_its_size_inside_create_window)
{
    // A popup gets WM_SIZE during creation, before CreateWindowExA has returned a handle to the
    // program. In l=0x1e00280 the high word 0x1e0 is the height 480 and the low word 0x280 the
    // width 640. Depth 1 means that the message was not sent from inside another procedure call.
    HWND window = create_like_program(WS_POPUP, WS_EX_APPWINDOW);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(fake_log_has_in_order({"CreateWindowExA", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE",
                                       "WM_SIZE w=0x0 l=0x1e00280 -> 0 depth 1", "WM_MOVE"}))
        << fake_log_dump();
    EXPECT_EQ(fake_log_count("WM_GETMINMAXINFO"), 0);
    fake_log_clear();
    ShowWindow(window, SW_SHOW);
    // The size was reported during creation, so showing the window must not report it again.
    EXPECT_EQ(fake_log_count("WM_SIZE"), 0) << fake_log_dump();
    EXPECT_TRUE(fake_log_has_in_order(
        {"WM_SHOWWINDOW w=0x1", "WM_ACTIVATEAPP w=0x1", "WM_ACTIVATE w=0x1", "WM_SETFOCUS"}));
}

TEST_F(platform_window, overlapped_window_gets_its_size_on_the_first_show_only)
{
    // Unlike a popup, an overlapped window is asked for its size limits before WM_NCCREATE, and
    // its WM_SIZE and WM_MOVE wait for the first ShowWindow.
    HWND window = create_like_program(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(fake_log_has_in_order({"WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE"}));
    EXPECT_EQ(fake_log_count("WM_SIZE"), 0);
    EXPECT_EQ(fake_log_count("WM_MOVE"), 0);
    fake_log_clear();

    // ShowWindow returns the previous visibility and not success: false on the first show, true on
    // the repeated one below.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));  // was hidden
    // The space that ends "WM_ACTIVATE w=0x1 " closes the number. Without it the text would also
    // fit w=0x10000, the deactivation of a minimised window.
    EXPECT_TRUE(fake_log_has_in_order({"WM_SHOWWINDOW w=0x1", "WM_WINDOWPOSCHANGING", "WM_ACTIVATEAPP w=0x1",
                                       "WM_NCACTIVATE w=0x1", "WM_ACTIVATE w=0x1 ", "WM_SETFOCUS",
                                       "WM_WINDOWPOSCHANGED", "WM_SIZE w=0x0 l=0x1e00280", "WM_MOVE"}))
        << fake_log_dump();
    EXPECT_EQ(fake_log_count("WM_SIZE"), 1);
    fake_log_clear();

    // Already shown, foreground and focused: Windows sends nothing.
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(SetForegroundWindow(window));
    EXPECT_EQ(SetFocus(window), window);
    // The prefix "WM_" counts every logged message but leaves out entries for API calls such as
    // CreateWindowExA.
    EXPECT_EQ(fake_log_count("WM_"), 0) << fake_log_dump();
}

TEST_F(platform_window, minimising_reports_the_minimised_flag_and_restoring_clears_it)
{
    HWND window = create_like_program(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
    // Must come before the native events: they are addressed to the native window, which exists
    // only once the pixel format is set.
    realise(window);
    ShowWindow(window, SW_SHOW);
    fake_log_clear();
    fake_minimise();
    fake_minimise();  // a repeated native event changes nothing
    pump();
    // WM_SIZE carries SIZE_MINIMIZED (1) and a size of zero. In WM_ACTIVATE w=0x10000 the low word
    // 0 means inactive and the high word 1 means minimised.
    EXPECT_TRUE(fake_log_has_in_order({"WM_SIZE w=0x1 l=0x0", "WM_ACTIVATE w=0x10000", "WM_KILLFOCUS"}))
        << fake_log_dump();
    EXPECT_EQ(fake_log_count("WM_SIZE"), 1);
    EXPECT_EQ(core_view().focus_window, nullptr);
    EXPECT_TRUE(fake_window_info(window).minimised);

    fake_log_clear();
    // The key has to be pressed before the restore. Events keep their order, so it is handled
    // while no window has the focus; after the restore it would reach the window as WM_KEYDOWN.
    fake_key('T', true);  // nobody has the focus: no key reaches the window
    fake_restore();
    pump();
    EXPECT_TRUE(fake_log_has_in_order({"WM_SIZE w=0x0 l=0x1e00280", "WM_ACTIVATE w=0x1 ", "WM_SETFOCUS"}))
        << fake_log_dump();
    EXPECT_EQ(fake_log_count("WM_KEYDOWN"), 0);
    EXPECT_EQ(core_view().focus_window, window);
}

TEST_F(platform_window, minimise_and_restore_by_the_user_come_as_system_commands)
{
    HWND window = create_like_program(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
    realise(window);
    ShowWindow(window, SW_SHOW);
    fake_log_clear();
    fake_minimise();
    pump();
    // As the minimise button does on Windows: the default of SC_MINIMIZE minimises, and the
    // change of size asks for the limits and the client rectangle first.
    EXPECT_TRUE(fake_log_has_in_order({"WM_SYSCOMMAND w=0xf020", "WM_WINDOWPOSCHANGING", "WM_GETMINMAXINFO",
                                       "WM_NCCALCSIZE w=0x1", "WM_WINDOWPOSCHANGED", "WM_SIZE w=0x1 l=0x0",
                                       "WM_ACTIVATE w=0x10000"}))
        << fake_log_dump();
    EXPECT_TRUE(fake_window_info(window).minimised);

    fake_log_clear();
    fake_restore();
    pump();
    // 0xf120 is SC_RESTORE. WM_QUERYOPEN comes before any change, and activation and focus follow
    // only when the window has its old size of 640 x 480 again.
    EXPECT_TRUE(fake_log_has_in_order({"WM_SYSCOMMAND w=0xf120", "WM_QUERYOPEN", "WM_WINDOWPOSCHANGING",
                                       "WM_GETMINMAXINFO", "WM_NCCALCSIZE w=0x1", "WM_WINDOWPOSCHANGED",
                                       "WM_SIZE w=0x0 l=0x1e00280", "WM_ACTIVATE w=0x1 ", "WM_SETFOCUS"}))
        << fake_log_dump();
    EXPECT_FALSE(fake_window_info(window).minimised);
}

TEST_F(platform_window, a_procedure_that_keeps_sc_minimize_keeps_its_window_up)
{
    HWND window = create_like_program(WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW);
    realise(window);
    ShowWindow(window, SW_SHOW);
    // Set only after the window is shown, so that the one thing refused is the command raised by
    // fake_minimise. test_proc then returns 0 and the default minimising does not run.
    keep_system_commands = true;
    fake_log_clear();
    fake_minimise();
    pump();
    EXPECT_EQ(fake_log_count("WM_SIZE"), 0) << fake_log_dump();
    EXPECT_FALSE(fake_window_info(window).minimised);
    // The window manager minimised the native window already: it is brought back.
    const std::vector<std::string>& calls = fake_native_calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "restore"), 1);
    // No native minimise was asked for, because SC_MINIMIZE did not reach DefWindowProcA.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "minimise"), 0);
}

TEST_F(platform_window, a_new_size_asks_for_limits_only_where_the_window_has_them)
{
    for (DWORD style : {static_cast<DWORD>(WS_OVERLAPPEDWINDOW), static_cast<DWORD>(WS_POPUP)}) {
        SCOPED_TRACE(style);
        HWND window = create_like_program(style, 0);
        realise(window);
        ShowWindow(window, SW_SHOW);
        fake_log_clear();
        fake_resize(800, 600);
        pump();
        // 0x2580320 is 600 in the high word (0x258) and 800 in the low word (0x320).
        EXPECT_TRUE(fake_log_has_in_order({"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE w=0x1",
                                           "WM_WINDOWPOSCHANGED", "WM_SIZE w=0x0 l=0x2580320"}))
            << fake_log_dump();
        // WS_OVERLAPPED has limits (DefWindowProcA asks inside WM_WINDOWPOSCHANGING); a popup
        // without a sizing border has none.
        EXPECT_EQ(fake_log_count("WM_GETMINMAXINFO"), style == WS_POPUP ? 0 : 1);
        // fake_resize names no window, so the window of this pass has to go before the next pass
        // creates its own.
        DestroyWindow(window);
    }
}

TEST_F(platform_window, focus_loss_without_minimising_keeps_the_high_word_zero)
{
    HWND window = create_like_program(WS_POPUP, WS_EX_APPWINDOW);
    realise(window);
    ShowWindow(window, SW_SHOW);
    fake_log_clear();
    // Loss and gain are both raised before the pump and must not cancel out: the program sees the
    // full deactivation and then the full activation. WM_ACTIVATE w=0x0 has a zero high word
    // because the window is not minimised.
    fake_focus_loss();
    fake_focus_gain();
    pump();
    EXPECT_TRUE(fake_log_has_in_order({"WM_ACTIVATE w=0x0 ", "WM_ACTIVATEAPP w=0x0", "WM_KILLFOCUS",
                                       "WM_ACTIVATEAPP w=0x1", "WM_ACTIVATE w=0x1 ", "WM_SETFOCUS"}))
        << fake_log_dump();
}

TEST_F(platform_window, resizing_reports_the_new_client_size_once)
{
    HWND window = create_like_program(WS_OVERLAPPEDWINDOW, 0);
    realise(window);
    ShowWindow(window, SW_SHOW);
    fake_log_clear();
    fake_resize(1024, 700);
    fake_resize(1024, 700);
    pump();
    // 0x2bc is 700 and 0x400 is 1024. This count and the next together show that the second, equal
    // resize sent nothing and that no other size was reported on the way.
    EXPECT_EQ(fake_log_count("WM_SIZE w=0x0 l=0x2bc0400"), 1) << fake_log_dump();
    EXPECT_EQ(fake_log_count("WM_SIZE"), 1);
    EXPECT_EQ(fake_window_info(window).client_width, 1024);
}

TEST_F(platform_window, destroying_the_active_window_deactivates_it_first)
{
    HWND window = create_like_program(WS_OVERLAPPEDWINDOW, 0);
    ShowWindow(window, SW_SHOW);
    fake_log_clear();
    EXPECT_TRUE(DestroyWindow(window));
    // Destroying hides the window first, then takes activation and focus away, and only then sends
    // WM_DESTROY, so the program handles the loss of focus while its window still exists.
    EXPECT_TRUE(fake_log_has_in_order({"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_NCACTIVATE w=0x0",
                                       "WM_ACTIVATE w=0x0", "WM_ACTIVATEAPP w=0x0", "WM_KILLFOCUS",
                                       "WM_DESTROY", "WM_NCDESTROY"}))
        << fake_log_dump();
    EXPECT_EQ(fake_log_count("WM_MOVE"), 0);  // hiding moves and sizes nothing
    EXPECT_EQ(fake_log_count("WM_SIZE"), 0);
    EXPECT_EQ(core_view().active_window, nullptr);
    EXPECT_FALSE(DestroyWindow(window));  // stale handle
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // A stale handle gives no device context either.
    EXPECT_EQ(GetDC(window), nullptr);
}

TEST_F(platform_window, adjusted_rectangle_gives_a_640_by_480_client_at_the_origin)
{
    const DWORD styles[] = {WS_POPUP, WS_OVERLAPPEDWINDOW};
    for (DWORD style : styles) {
        SCOPED_TRACE(style);
        HWND window = create_like_program(style, WS_EX_APPWINDOW);
        // Adjusting adds the frame to 640 x 480 and creation takes it off again. The client size
        // comes out right only if both use the same frame metrics for the style.
        FakeWindow info = fake_window_info(window);
        EXPECT_EQ(info.client_width, 640);
        EXPECT_EQ(info.client_height, 480);
        EXPECT_EQ(info.x, 0);
        EXPECT_EQ(info.y, 0);
        DestroyWindow(window);
    }
}

TEST_F(platform_window, show_cursor_keeps_a_display_counter)
{
    // ShowCursor returns the new counter, which starts at 0. Windows shows the cursor while it is
    // 0 or more, so two hides need two shows to undo them.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(core_view().cursor_count, 0);
}

TEST_F(platform_window, display_change_accepts_only_offered_modes)
{
    // 1024 x 768 x 24 serves as the current mode, which supplies the depth when a request leaves
    // it unflagged.
    fake_set_display_modes({{1024, 768, 24}, {800, 600, 24}, {640, 480, 16}});
    const struct {
        // Only members flagged in fields take part in the match. In the last case bits is 16 but
        // unflagged, so the current 24 applies and 800 x 600 x 24 is found; with the flag set, the
        // same numbers are refused.
        DWORD width, height, bits, fields;
        LONG result;
        // clang-format off
    } cases[] = {
        {640, 480, 16, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, DISP_CHANGE_SUCCESSFUL},
        {800, 600, 32, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, DISP_CHANGE_SUCCESSFUL},  // 24 is "32"
        {800, 600, 16, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, DISP_CHANGE_BADMODE},    // depth is fixed
        {640, 480, 24, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, DISP_CHANGE_BADMODE},
        {700, 500, 16, DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL, DISP_CHANGE_BADMODE},    // never the closest
        {800, 600, 16, DM_PELSWIDTH | DM_PELSHEIGHT, DISP_CHANGE_SUCCESSFUL},  // unflagged depth: the current
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        DEVMODEA mode = display_mode_request(c.width, c.height, c.bits, c.fields);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), c.result);
        // No window exists in this test, so the flag records an accepted request and not a switch
        // of the screen. A refused request must leave it false.
        EXPECT_EQ(core_view().display_mode_changed, c.result == DISP_CHANGE_SUCCESSFUL);
        // A null mode restores the original one. It succeeds even when nothing was changed, and it
        // gives the next case an unchanged start.
        EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
        EXPECT_FALSE(core_view().display_mode_changed);
    }
}

TEST_F(platform_window, changed_mode_shows_with_the_realised_popup_and_goes_with_the_restore)
{
    fake_set_display_modes({{1024, 768, 24}, {640, 480, 16}});
    DEVMODEA mode = display_mode_request(640, 480, 16);
    // Requested before the window exists, the order this test is about: success here means only
    // that the mode is offered and remembered.
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    HWND window = create_like_program(WS_POPUP, WS_EX_APPWINDOW);
    EXPECT_EQ(fake_current_mode().width, 1024);  // the switch waits for the native window

    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.cColorBits = 16;
    format.cDepthBits = 16;
    HDC dc = GetDC(window);
    int index = ChoosePixelFormat(dc, &format);
    ASSERT_NE(index, 0);
    // Setting the pixel format brings the native window into being, and the remembered 640 x 480 x
    // 16 mode takes effect with it.
    ASSERT_TRUE(SetPixelFormat(dc, index, &format));
    EXPECT_FALSE(SetPixelFormat(dc, index + 1, &format));  // once per window
    EXPECT_EQ(fake_current_mode().width, 640);
    EXPECT_EQ(fake_current_mode().bits, 16);

    // The restore acts at once although the popup is still open.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(fake_current_mode().width, 1024);
}

TEST_F(platform_window, screen_saver_runs_only_when_the_request_reaches_default_processing)
{
    HWND window = create_like_program(WS_POPUP, WS_EX_APPWINDOW);
    ShowWindow(window, SW_SHOW);
    fake_syscommand(SC_SCREENSAVE, 0);
    pump();
    EXPECT_FALSE(fake_screen_saver_allowed());
    // The added bit gets past the exact comparison in test_proc, and DefWindowProcA still takes
    // the command for a screen saver request.
    fake_syscommand(SC_SCREENSAVE | SCF_ISSECURE, 0);  // not the exact value the procedure refuses
    pump();
    EXPECT_TRUE(fake_screen_saver_allowed());
    refuse_screen_saver = false;
    fake_syscommand(SC_SCREENSAVE, 0);
    pump();
    EXPECT_TRUE(fake_screen_saver_allowed());
}

TEST_F(platform_window, proc_addresses_need_a_current_context_and_die_with_it)
{
    HWND window = create_like_program(WS_POPUP, WS_EX_APPWINDOW);
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    // The order is fixed: pixel format, context, make current, and only then wglGetProcAddress.
    // Each step is checked to fail or return null when the one before it is left out.
    EXPECT_EQ(wglCreateContext(dc), nullptr);  // no pixel format yet
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(core_view().current_context, nullptr);  // creating does not make it current
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_NE(wglGetProcAddress("glMultiTexCoord2fARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glInventedEXT"), nullptr);
    // The armed failure names the call together with its argument, so the lookup of
    // glActiveTextureARB in between neither fails nor uses it up.
    fake_fail_next("wglGetProcAddress glMultiTexCoord2fARB");
    EXPECT_NE(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress("glMultiTexCoord2fARB"), nullptr);
    // Deleting the current context also leaves none current, which makes later lookups return
    // null. A second deletion of the same handle fails.
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(core_view().current_context, nullptr);
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_FALSE(wglDeleteContext(context));
}

TEST_F(platform_window, armed_failure_hits_the_nth_call_only)
{
    // Counting starts when the failure is armed, and creating the window does not use up a count:
    // the first GetDC below succeeds, the second returns null, the third succeeds again.
    fake_fail_nth("GetDC", 2);
    HWND window = create_like_program(WS_POPUP, 0);
    EXPECT_NE(GetDC(window), nullptr);
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_NE(GetDC(window), nullptr);
}
