// tests/unit/render_window_test.cpp - create_render_window and destroy_render_window against the
// fake platform: the window in each mode, the full-screen fallback, every failing step, teardown.
#include <gtest/gtest.h>

#include <string>

#include "app/render_window.h"
#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "tests/support/recording_gl.h"

namespace {

// The creations in this file pass this one string, and the windowed test reads it back from the
// window. The message boxes carry captions of their own.
const char title[] = "Varnick's OpenGL Framework";

// Style of the box for a failed creation step. The refusal to run windowed uses MB_ICONERROR and a
// failed teardown step MB_ICONINFORMATION, so the icon tells the three kinds of report apart.
const UINT warning_box = MB_OK | MB_ICONWARNING;

// Checks both sides of a teardown: the globals are null, and the platform's own counts are back at
// zero. A handle that was set to null without being released would pass the first check and fail
// the second.
void expect_nothing_acquired()
{
    EXPECT_EQ(window_handle, nullptr);
    EXPECT_EQ(device_context, nullptr);
    EXPECT_EQ(render_context, nullptr);
    EXPECT_EQ(core_view().window_count, 0);
    EXPECT_EQ(core_view().context_count, 0);
    EXPECT_FALSE(fake_class_registered("OpenGL"));
    EXPECT_FALSE(core_view().display_mode_changed);
    EXPECT_EQ(core_view().cursor_count, 0);
}

TEST(create_render_window, windowed_gives_a_framed_640x480_client_at_the_origin)
{
    ASSERT_TRUE(create_render_window(title, 640, 480, 16, false));
    const FakeWindow info = fake_window_info(window_handle);
    EXPECT_EQ(info.title, title);
    // Windows asks for WS_CLIPSIBLINGS and WS_CLIPCHILDREN on a window that OpenGL draws into, so
    // they stand in both modes beside the framed or popup style.
    EXPECT_EQ(info.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(info.ex_style, static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    // This measures the client area, not the outer window. The frame has to be added around
    // 640x480; a window created at 640x480 outside would leave a smaller area to draw in.
    EXPECT_EQ(info.client_width, 640);
    EXPECT_EQ(info.client_height, 480);
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(core_view().current_context, render_context);
    // Windows shows the cursor while its display count is 0 or more, so 0 means that no hide call
    // is outstanding.
    EXPECT_EQ(core_view().cursor_count, 0);
    EXPECT_FALSE(core_view().display_mode_changed);
    EXPECT_EQ(core_view().focus_window, window_handle);
    EXPECT_TRUE(window_active);
    EXPECT_TRUE(fake_boxes().empty());
    // The view is the requested size, and the modelview is current for the render state.
    EXPECT_EQ(rec_state().viewport[2], 640);
    EXPECT_EQ(rec_state().viewport[3], 480);
    EXPECT_EQ(rec_state().matrix_mode, static_cast<GLenum>(GL_MODELVIEW));
}

TEST(create_render_window, fullscreen_sets_the_mode_hides_the_cursor_and_teardown_restores)
{
    ASSERT_TRUE(create_render_window(title, 640, 480, 16, true));
    const FakeWindow info = fake_window_info(window_handle);
    // A popup has no frame, so here the client area and the whole window have the same size.
    EXPECT_EQ(info.style, static_cast<DWORD>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(info.ex_style, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(info.client_width, 640);
    EXPECT_EQ(info.client_height, 480);
    EXPECT_TRUE(core_view().display_mode_changed);
    EXPECT_EQ(fake_current_mode().bits, 16);
    // One hide call takes the count from 0 to -1. Hiding twice would give -2, and the single show
    // call of a teardown would then leave the cursor invisible.
    EXPECT_EQ(core_view().cursor_count, -1);
    EXPECT_TRUE(fullscreen);

    destroy_render_window();
    expect_nothing_acquired();
    EXPECT_TRUE(fullscreen);  // left as it was for the next creation
    EXPECT_TRUE(fake_boxes().empty());
}

TEST(create_render_window, refused_mode_offers_windowed_fallback)
{
    // Going windowed takes an explicit IDYES. The last row is the 0 that MessageBox returns when
    // it cannot show the box, and it must count as a refusal, just like IDNO.
    const struct {
        int answer;
        bool created;
    } cases[] = {{IDYES, true}, {IDNO, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        fake_reset();
        rec_reset();
        // The display offers nothing but 1024x768 at 24 bits, so the request for 640x480 at 16 is
        // turned down.
        fake_set_display_modes({{1024, 768, 24}});
        // The second answer is for the closing box that follows a refusal. After IDYES the first
        // one is enough.
        fake_answer_boxes({c.answer, IDOK});
        EXPECT_EQ(create_render_window(title, 640, 480, 16, true), c.created);
        ASSERT_GE(fake_boxes().size(), 1u);
        EXPECT_EQ(
            fake_boxes()[0].text,
            "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?");
        EXPECT_EQ(fake_boxes()[0].caption, "Orvo GL");
        EXPECT_EQ(fake_boxes()[0].style, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
        EXPECT_FALSE(core_view().display_mode_changed);
        EXPECT_EQ(core_view().cursor_count, 0);
        if (c.created) {
            // The flag has to follow the fallback, since it outlives this call: a window that
            // ended up framed must not be treated as full screen afterwards.
            EXPECT_FALSE(fullscreen);
            EXPECT_EQ(fake_window_info(window_handle).style & WS_POPUP, 0u);
            destroy_render_window();
            // The one logged call is the refused request itself. A second one would mean that the
            // teardown restored a mode that was never changed.
            EXPECT_EQ(fake_log_count("ChangeDisplaySettingsA"), 1);  // teardown leaves the mode alone
        } else {
            ASSERT_EQ(fake_boxes().size(), 2u);
            EXPECT_EQ(fake_boxes()[1].text, "Program Will Now Close.");
            EXPECT_EQ(fake_boxes()[1].caption, "ERROR");
            EXPECT_EQ(fake_boxes()[1].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
            EXPECT_EQ(core_view().window_count, 0);
            // The class is registered before the mode is asked for, so it already exists when the
            // user declines.
            EXPECT_TRUE(fake_class_registered("OpenGL"));  // no teardown on this path
        }
    }
}

TEST(create_render_window, each_failing_step_tears_down_then_reports)
{
    // The rows run in the order in which the resources depend on each other: a device context
    // needs the window, a rendering context needs a pixel format, and an entry point lookup needs
    // a current context.
    const struct {
        const char* call;
        const char* text;
        // clang-format off
    } steps[] = {
        {"CreateWindowExA", "Window Creation Error."},
        {"GetDC", "Can't Create A GL Device Context."},
        {"ChoosePixelFormat", "Can't Find A Suitable PixelFormat."},
        {"SetPixelFormat", "Can't Set The PixelFormat."},
        {"wglCreateContext", "Can't Create A GL Rendering Context."},
        {"wglMakeCurrent", "Can't Activate The GL Rendering Context."},
        {"wglGetProcAddress glActiveTextureARB", "Initialization Failed."},
        {"wglGetProcAddress glMultiTexCoord2fARB", "Initialization Failed."},
    };
    // clang-format on
    for (bool fullscreen_wanted : {false, true}) {
        // Each step fails once per mode, because a full-screen failure also has the display mode
        // and the cursor to give back.
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.call) + (fullscreen_wanted ? " full screen" : " windowed"));
            fake_reset();
            rec_reset();
            fake_fail_next(step.call);
            fake_answer_boxes({IDOK});
            EXPECT_FALSE(create_render_window(title, 640, 480, 16, fullscreen_wanted));
            // Exactly one box also proves that the teardown was silent. When CreateWindowExA
            // fails, for example, there is no device context to release, and that must not be
            // reported as a second error.
            ASSERT_EQ(fake_boxes().size(), 1u);
            EXPECT_EQ(fake_boxes()[0].text, step.text);
            EXPECT_EQ(fake_boxes()[0].caption, "ERROR");
            EXPECT_EQ(fake_boxes()[0].style, warning_box);
            // Teardown first: the class is gone (and a full-screen mode restored) when the box shows.
            EXPECT_TRUE(fake_log_has_in_order({"UnregisterClassA", std::string("MessageBoxA ") + step.text}))
                << fake_log_dump();
            // The first mode call sets full screen and the second restores the desktop, both
            // before the box, so the user reads the message on the normal screen.
            if (fullscreen_wanted) {
                EXPECT_TRUE(fake_log_has_in_order(
                    {"ChangeDisplaySettingsA", "ChangeDisplaySettingsA", "MessageBoxA"}));
            }
            expect_nothing_acquired();
        }
    }
}

TEST(create_render_window, failing_class_registration_reports_without_teardown)
{
    fake_fail_next("RegisterClassA");
    fake_answer_boxes({IDOK});
    EXPECT_FALSE(create_render_window(title, 640, 480, 16, true));
    ASSERT_EQ(fake_boxes().size(), 1u);
    EXPECT_EQ(fake_boxes()[0].text, "Failed To Register The Window Class.");
    EXPECT_EQ(fake_boxes()[0].caption, "ERROR");
    EXPECT_EQ(fake_boxes()[0].style, warning_box);
    EXPECT_EQ(fake_log_count("UnregisterClassA"), 0);
    // Full screen was requested, yet the mode is untouched: registration comes first, and its
    // failure returns before anything needs undoing.
    EXPECT_EQ(fake_log_count("ChangeDisplaySettingsA"), 0);
}

// pixel_format is filled once and then kept. The other creations in this file also ask for 16
// bits, so the result does not depend on which test ran first.
TEST(create_render_window, pixel_format_keeps_the_first_creations_depth)
{
    ASSERT_TRUE(create_render_window(title, 640, 480, 16, false));
    EXPECT_EQ(pixel_format.nSize, 40);
    EXPECT_EQ(pixel_format.nVersion, 1);
    EXPECT_EQ(pixel_format.dwFlags,
              static_cast<DWORD>(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER));
    EXPECT_EQ(pixel_format.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pixel_format.cColorBits, 16);
    EXPECT_EQ(pixel_format.cDepthBits, 16);
    EXPECT_EQ(pixel_format.cAlphaBits, 0);
    EXPECT_EQ(pixel_format.cStencilBits, 0);
    destroy_render_window();
    // Asks for 24 bits, but the descriptor left by the earlier creation still says 16.
    ASSERT_TRUE(create_render_window(title, 640, 480, 24, false));
    EXPECT_EQ(pixel_format.cColorBits, 16);
    destroy_render_window();
}

TEST(destroy_render_window, a_failing_step_is_reported_and_the_rest_still_runs)
{
    // The rows follow the teardown order, from the current context back to the window class. The
    // name with (NULL) picks the call that releases the context, not the one that made it current.
    const struct {
        const char* call;
        const char* text;
        // clang-format off
    } steps[] = {
        {"wglMakeCurrent(NULL)", "Release Of DC And RC Failed."},
        {"wglDeleteContext", "Release Rendering Context Failed."},
        {"ReleaseDC", "Release Device Context Failed."},
        {"DestroyWindow", "Could Not Release hWnd."},
        {"UnregisterClassA", "Could Not Unregister Class."},
    };
    // clang-format on
    for (const auto& step : steps) {
        SCOPED_TRACE(step.call);
        fake_reset();
        rec_reset();
        ASSERT_TRUE(create_render_window(title, 640, 480, 16, true));
        // Drops the calls logged by the creation. Otherwise its own ChangeDisplaySettingsA would
        // satisfy the order check below, even if the teardown restored the mode too late.
        fake_log_clear();
        fake_fail_next(step.call);
        // One failed step may make a later one fail as well, so the number of boxes is left open
        // and only the first is compared.
        fake_allow_unscripted_boxes(IDOK);
        destroy_render_window();
        ASSERT_GE(fake_boxes().size(), 1u);
        EXPECT_EQ(fake_boxes()[0].text, step.text);
        EXPECT_EQ(fake_boxes()[0].caption, "SHUTDOWN ERROR");
        EXPECT_EQ(fake_boxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        // The mode came back before any box, and every later step was still tried.
        EXPECT_TRUE(fake_log_has_in_order({"ChangeDisplaySettingsA", "MessageBoxA"}));
        // In the last row UnregisterClassA is itself the failing call, so it comes before its box
        // and the order cannot hold.
        EXPECT_TRUE(fake_log_has_in_order({std::string("MessageBoxA ") + step.text, "UnregisterClassA"}) ||
                    std::string(step.call) == "UnregisterClassA");
        EXPECT_EQ(fake_log_count("UnregisterClassA"), 1);
        // The handles are cleared even when their release failed, so a later teardown will not try
        // the same handle again.
        EXPECT_EQ(render_context, nullptr);
        EXPECT_EQ(device_context, nullptr);
        EXPECT_EQ(window_handle, nullptr);
        EXPECT_FALSE(core_view().display_mode_changed);
        EXPECT_EQ(core_view().cursor_count, 0);
    }
}

TEST(destroy_render_window, runs_safely_when_nothing_exists)
{
    fake_allow_unscripted_boxes(IDOK);
    // The flag keeps its value after a teardown, so an earlier full-screen test may have left it
    // true.
    fullscreen = false;
    destroy_render_window();
    // Only the class step can fail here: there is no class to unregister.
    ASSERT_EQ(fake_boxes().size(), 1u);
    EXPECT_EQ(fake_boxes()[0].text, "Could Not Unregister Class.");
    // A null handle skips its release call altogether, which is why these steps stay silent.
    EXPECT_EQ(fake_log_count("DestroyWindow"), 0);
    EXPECT_EQ(fake_log_count("ReleaseDC"), 0);
    EXPECT_EQ(fake_log_count("wglDeleteContext"), 0);
}

}  // namespace
