// tests/unit/main_loop_test.cpp - WinMain against the fake platform: the start question, the frame
// step's keys (Esc, L, F1, navigation), an inactive window, close, and failed creations.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/main_loop.h"
#include "app/render_window.h"
#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "scene/camera.h"
#include "tests/support/recording_gl.h"
#include "tests/unit/program_state.h"

namespace {

// What to do inside the swap of a given frame. The frame step goes on with the L toggle, F1 and
// navigation of that step; input queued here is taken before the next step.
using Script = std::map<int, std::function<void()>>;

int run_program(int start_answer, Script script)
{
    fake_answer_boxes({start_answer});
    fake_on_frame([script](int frame) {
        auto step = script.find(frame);
        if (step != script.end()) {
            step->second();
        }
    });
    return WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
}

void press(int vk)
{
    fake_key(vk, true);
}

void release(int vk)
{
    fake_key(vk, false);
}

bool lighting_enabled()
{
    return rec_state().enabled.count(GL_LIGHTING) != 0;
}

TEST(main_loop, start_question_decides_the_first_mode)
{
    const struct {
        int answer;
        bool popup;
    } cases[] = {{IDNO, false}, {IDYES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        reset_program_state();
        DWORD style = 0;
        // clang-format off
        run_program(c.answer, {{1, [&] {
                                    style = fake_window_info(fake_window()).style;
                                    press(VK_ESCAPE);
                                }}});
        // clang-format on
        ASSERT_FALSE(fake_boxes().empty());
        EXPECT_EQ(fake_boxes()[0].text, "Would You Like To Run In Fullscreen Mode?");
        EXPECT_EQ(fake_boxes()[0].caption, "Start FullScreen?");
        EXPECT_EQ(fake_boxes()[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ((style & WS_POPUP) != 0, c.popup);
        EXPECT_EQ(fake_log_count("ChangeDisplaySettingsA"), c.popup ? 2 : 0);  // set, then restored
    }
}

TEST(main_loop, close_button_ends_with_exit_code_zero_and_no_further_frame)
{
    int frames_at_close = 0;
    // clang-format off
    int code = run_program(IDNO, {{2, [&] {
                                       frames_at_close = fake_frame_count();
                                       fake_close_button();
                                   }}});
    // clang-format on
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fake_frame_count(), frames_at_close);
    EXPECT_EQ(window_handle, nullptr);
    EXPECT_FALSE(fake_class_registered("OpenGL"));
    EXPECT_EQ(core_view().current_context, nullptr);
}

TEST(main_loop, esc_ends_after_one_more_step_without_drawing_and_returns_last_wparam)
{
    float z_before_esc_step = 0;
    // clang-format off
    int code = run_program(IDNO, {{1, [&] {
                                       press('T');  // held: navigation runs in the Esc step too
                                   }},
                                  {3, [&] {
                                       press(VK_ESCAPE);
                                       z_before_esc_step = camera_z;
                                   }}});
    // clang-format on
    EXPECT_EQ(fake_frame_count(), 3);
    // Frame 3's own step moved once after its swap, and the Esc step moved once more.
    EXPECT_FLOAT_EQ(camera_z, static_cast<float>(static_cast<float>(z_before_esc_step - 0.05) - 0.05));
    EXPECT_EQ(code, VK_ESCAPE);  // the wParam of the last message taken
    EXPECT_EQ(window_handle, nullptr);
}

TEST(main_loop, esc_and_f1_in_one_step_recreate_then_end)
{
    // clang-format off
    int code = run_program(IDNO, {{1, [] {
                                       press(VK_ESCAPE);
                                       press(VK_F1);
                                   }}});
    // clang-format on
    EXPECT_EQ(fake_frame_count(), 1);
    EXPECT_EQ(fake_log_count("CreateWindowExA"), 2);
    EXPECT_EQ(fake_log_count("DestroyWindow"), 2);
    EXPECT_TRUE(fullscreen);  // the second window was the full-screen one
    EXPECT_FALSE(key_down[VK_F1]);
    EXPECT_EQ(code, VK_F1);
    EXPECT_FALSE(core_view().display_mode_changed);
    EXPECT_EQ(core_view().cursor_count, 0);
}

TEST(main_loop, f1_switches_mode_each_press_and_keeps_drawing)
{
    std::vector<bool> popup;
    auto note_mode = [&] { popup.push_back((fake_window_info(fake_window()).style & WS_POPUP) != 0); };
    // clang-format off
    run_program(IDNO, {{1, [&] {
                            note_mode();
                            press(VK_F1);
                        }},
                       {2, [&] {
                            note_mode();  // this step draws before it switches
                            release(VK_F1);
                            press(VK_F1);
                        }},
                       {3, note_mode},
                       {4, [&] {
                            note_mode();
                            press(VK_ESCAPE);
                        }}});
    // clang-format on
    EXPECT_EQ(popup, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(fake_log_count("wglCreateContext"), 3);
}

TEST(main_loop, holding_l_toggles_once_and_a_new_press_toggles_again)
{
    std::vector<bool> lit;  // as each frame was drawn
    auto note = [&] { lit.push_back(lighting_enabled()); };
    // clang-format off
    run_program(IDNO, {{1, [&] { press('L'); }},
                       {2, [&] { note(); fake_key('L', true, true); }},  // auto-repeat keeps it down
                       {3, [&] { note(); release('L'); }},
                       {4, [&] { note(); press('L'); }},
                       {5, note},
                       {6, [&] {
                            note();
                            press(VK_ESCAPE);
                        }}});
    // clang-format on
    EXPECT_EQ(lit, (std::vector<bool>{false, true, true, true, false}));
    EXPECT_FALSE(lighting_on);
}

TEST(main_loop, press_and_release_before_a_step_are_never_seen)
{
    for (int vk : {static_cast<int>(VK_ESCAPE), static_cast<int>('L'), static_cast<int>(VK_F1)}) {
        SCOPED_TRACE(vk);
        reset_program_state();
        int frames = 0;
        // clang-format off
        run_program(IDNO, {{1, [vk] {
                                press(vk);
                                release(vk);
                            }},
                           {3, [&] {
                                frames = fake_frame_count();
                                press(VK_ESCAPE);
                            }}});
        // clang-format on
        EXPECT_EQ(frames, 3);
        EXPECT_FALSE(lighting_on);
        EXPECT_EQ(fake_log_count("CreateWindowExA"), 1);
    }
}

TEST(main_loop, inactive_window_draws_nothing_ignores_esc_and_l_but_switches_and_navigates)
{
    float x_before = 0;
    bool active_in_switch_step = true;
    fake_on_idle([&](int) {
        if (key_down[VK_F1]) {
            active_in_switch_step = window_active;  // the step about to run sees this
        }
    });
    // clang-format off
    run_program(IDNO, {{1, [&] {
                            x_before = camera_x;
                            // Keys go down while focused, then the window is minimised.
                            press('H');
                            press(VK_ESCAPE);
                            press('L');
                            press(VK_F1);
                            fake_minimise();
                        }}});
    // clang-format on
    EXPECT_FALSE(active_in_switch_step);
    // The minimised step drew nothing, kept running despite Esc, did not toggle lighting, and
    // re-created the window; the new active window's step then saw Esc still held.
    EXPECT_EQ(fake_frame_count(), 1);
    EXPECT_FALSE(lighting_on);
    EXPECT_EQ(fake_log_count("CreateWindowExA"), 2);
    EXPECT_FLOAT_EQ(camera_x, static_cast<float>(static_cast<float>(x_before + 0.05) + 0.05));
}

TEST(main_loop, failed_creation_at_start_returns_zero_without_teardown)
{
    fake_fail_next("CreateWindowExA");
    fake_allow_unscripted_boxes(IDOK);
    int code = run_program(IDNO, {});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fake_frame_count(), 0);
    EXPECT_EQ(fake_log_count("DestroyWindow"), 0);     // the window was never made
    EXPECT_EQ(fake_log_count("UnregisterClassA"), 1);  // the creation's own teardown only
}

TEST(main_loop, failed_recreation_on_f1_returns_zero_at_once)
{
    fake_allow_unscripted_boxes(IDOK);
    // clang-format off
    int code = run_program(IDNO, {{1, [] {
                                       fake_fail_next("wglCreateContext");
                                       press(VK_F1);
                                   }}});
    // clang-format on
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fake_frame_count(), 2);  // frame 2 was drawn before the switch in the same step
    ASSERT_EQ(fake_boxes().size(), 2u);
    EXPECT_EQ(fake_boxes()[1].text, "Can't Create A GL Rendering Context.");
    EXPECT_EQ(window_handle, nullptr);
    EXPECT_EQ(fake_log_count("UnregisterClassA"), 2);  // the switch's teardown, then the failed creation's
}

TEST(main_loop, f1_with_lighting_on_gives_an_unlit_context_and_the_second_press_lights_it)
{
    std::vector<bool> lit;  // GL state as each frame was drawn
    std::vector<bool> flag;
    auto note = [&] {
        lit.push_back(lighting_enabled());
        flag.push_back(lighting_on);
    };
    // clang-format off
    run_program(IDNO, {{1, [] { press('L'); }},
                       {2, [&] { note(); release('L'); press(VK_F1); }},
                       {3, [&] { note(); release(VK_F1); press('L'); }},  // lit; then the switch
                       {4, [&] { note(); release('L'); }},                // new context; this press turns the flag off
                       {5, [&] { note(); press('L'); }},
                       {6, note},                                          // this press lights it
                       {7, [&] { note(); press(VK_ESCAPE); }}});
    // clang-format on
    EXPECT_EQ(lit, (std::vector<bool>{false, true, false, false, false, true}));
    EXPECT_EQ(flag, (std::vector<bool>{false, true, true, false, false, true}));
}

}  // namespace
