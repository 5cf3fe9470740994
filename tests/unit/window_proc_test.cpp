// tests/unit/window_proc_test.cpp - render_window_proc's message table and resize_view's projection.
#include <gtest/gtest.h>

#include <cstring>

#include "app/render_window.h"
#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "tests/support/recording_gl.h"

namespace {

// Drives render_window_proc and resize_view directly and checks what they leave behind in global
// state, the fake platform and the recording GL context. The fixture opens a real window object
// through create_render_window before each of its tests and destroys it afterwards. Messages go
// through send straight into the procedure, not through the queue, so each effect can be checked
// as soon as the call returns. The resize_view test uses no window and sets up its own recording
// context.
class window_proc : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(create_render_window("t", 640, 480, 16, false));
    }
    void TearDown() override
    {
        // GoogleTest runs this even if the assertion in SetUp failed, so it can follow an
        // unsuccessful create.
        destroy_render_window();
    }
    LRESULT send(UINT message, WPARAM wparam, LPARAM lparam = 0)
    {
        return render_window_proc(window_handle, message, wparam, lparam);
    }
};

TEST_F(window_proc, activate_follows_the_minimised_flag_only)
{
    // The low word is the activation state and the high word the minimised flag: WA_ACTIVE with 1
    // gives 0x10001 and must read as inactive, while WA_INACTIVE with 0 gives 0 and must read as
    // active.
    const struct {
        WPARAM wparam;
        bool active;
        // clang-format off
    } cases[] = {
        {MAKEWPARAM(WA_INACTIVE, 1), false}, {MAKEWPARAM(WA_ACTIVE, 0), true},
        {MAKEWPARAM(WA_ACTIVE, 1), false},   {MAKEWPARAM(WA_INACTIVE, 0), true},  // focus lost, not minimised
        {MAKEWPARAM(WA_CLICKACTIVE, 0), true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wparam);
        EXPECT_EQ(send(WM_ACTIVATE, c.wparam), 0);
        EXPECT_EQ(window_active, c.active);
    }
}

TEST_F(window_proc, keys_set_and_clear_their_entry_and_codes_past_the_table_change_nothing)
{
    EXPECT_EQ(send(WM_KEYDOWN, 'T'), 0);
    EXPECT_TRUE(key_down['T']);
    // Bit 30 of lparam says the key was already down.
    EXPECT_EQ(send(WM_KEYDOWN, 'T', 0x40000000), 0);  // auto-repeat sets it again
    EXPECT_TRUE(key_down['T']);
    EXPECT_EQ(send(WM_KEYUP, 'T'), 0);
    EXPECT_FALSE(key_down['T']);

    bool before[256];
    std::memcpy(before, key_down, sizeof before);
    // 256 is the first index past the table; cut to 16 bits, 0x10000 would turn into the valid
    // index 0.
    for (WPARAM code : {WPARAM{256}, WPARAM{300}, WPARAM{0x10000}, ~WPARAM{0}}) {
        EXPECT_EQ(send(WM_KEYDOWN, code), 0);
        EXPECT_EQ(send(WM_KEYUP, code), 0);
    }
    EXPECT_EQ(std::memcmp(before, key_down, sizeof before), 0);
    // System keys go to default processing and are not recorded.
    send(WM_SYSKEYDOWN, 'T');
    EXPECT_FALSE(key_down['T']);
}

TEST_F(window_proc, screen_saver_and_monitor_power_are_refused_other_commands_pass)
{
    EXPECT_EQ(send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
    EXPECT_FALSE(fake_screen_saver_allowed());
    EXPECT_EQ(send(WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
    EXPECT_FALSE(fake_screen_saver_allowed());
    // Only the exact value is refused: a secure-saver request takes its default course.
    send(WM_SYSCOMMAND, SC_SCREENSAVE | SCF_ISSECURE);
    // The flag was false just before, so this send must have changed it.
    EXPECT_TRUE(fake_screen_saver_allowed());
}

TEST_F(window_proc, close_command_posts_quit_with_code_zero_and_keeps_the_window)
{
    send(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_NE(core_view().window_count, 0);
    MSG message = {};
    // PM_REMOVE takes the quit message off the queue, so it is not left pending for later code.
    ASSERT_TRUE(PeekMessageA(&message, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(window_proc, size_resizes_the_view_to_the_new_client_area)
{
    EXPECT_EQ(send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 700)), 0);
    EXPECT_EQ(rec_state().viewport[2], 1024);
    EXPECT_EQ(rec_state().viewport[3], 700);
    EXPECT_DOUBLE_EQ(rec_state().perspective.aspect, 1024.0 / 700.0);
}

TEST(resize_view, projection_and_viewport)
{
    rec_make_current(rec_create_context());
    const struct {
        int width, height;
        // Differs from height only when height is 0: it becomes 1, so 800 x 0 gives an aspect of
        // 800 / 1.
        int viewport_height;
        double aspect;
        // clang-format off
    } cases[] = {
        {640, 480, 480, 640.0 / 480.0},
        {3, 2, 2, 1.5},  // floating division, not 1
        {0, 0, 1, 0.0},  // minimised
        {800, 0, 1, 800.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        glMatrixMode(GL_TEXTURE);  // resize_view must select its matrices itself
        resize_view(c.width, c.height);
        const RecContext& gl = rec_state();
        EXPECT_EQ(gl.viewport[0], 0);
        EXPECT_EQ(gl.viewport[1], 0);
        EXPECT_EQ(gl.viewport[2], c.width);
        EXPECT_EQ(gl.viewport[3], c.viewport_height);
        EXPECT_EQ(gl.perspective.matrix_mode, static_cast<GLenum>(GL_PROJECTION));
        EXPECT_EQ(gl.perspective.fovy, 45.0);
        EXPECT_EQ(gl.perspective.aspect, c.aspect);
        // This is 0.1f widened to double; the double 0.1 would fail the exact comparison.
        EXPECT_EQ(gl.perspective.z_near, 0.10000000149011612);
        EXPECT_EQ(gl.perspective.z_far, 100.0);
        EXPECT_EQ(gl.projection.stack.size(), 1u);
        EXPECT_EQ(gl.matrix_mode, static_cast<GLenum>(GL_MODELVIEW));
        EXPECT_EQ(std::memcmp(gl.modelview_top().m, rec_identity().m, sizeof(RecMat4)), 0);
    }
}

}  // namespace
