// Camera navigation and the look-at target: steps, thresholds, wraps, float/double rounding,
// mirroring, and the gluLookAt that place_camera applies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/render_window.h"
#include "scene/camera.h"
#include "tests/support/recording_gl.h"

namespace {

struct Camera {
    float x, z, angle;
};

void set_camera(Camera c)
{
    camera_x = c.x;
    camera_z = c.z;
    camera_angle = c.angle;
}

// Holds exactly the given letters.
void hold(const char* letters)
{
    std::memset(key_down, 0, sizeof key_down);
    for (const char* p = letters; *p; p++) {
        key_down[static_cast<unsigned char>(*p)] = true;
    }
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec_reset();
        rec_make_current(rec_create_context());
    }
    void TearDown() override
    {
        hold("");
        rec_reset();
    }
};

TEST_F(CameraTest, start_values)
{
    EXPECT_EQ(camera_x, 30.0f);
    EXPECT_EQ(camera_z, 60.0f);
    EXPECT_EQ(camera_angle, 225.0f);
}

TEST_F(CameraTest, one_call_applies_each_held_key_once)
{
    const struct {
        const char* keys;
        Camera before;
        Camera after;
        // clang-format off
    } cases[] = {
        {"T", {30, 60, 225}, {30, 59.95f, 225}},
        {"B", {30, 60, 225}, {30, 60.05f, 225}},
        {"TB", {30, 60, 225}, {30, 60, 225}},
        {"H", {30, 60, 225}, {30.05f, 60, 225}},
        {"F", {30, 60, 225}, {29.95f, 60, 225}},
        {"HF", {30, 60, 225}, {30, 60, 225}},
        // Direction of T and B: +z below 90 and above 270, -z from 90 to 270 inclusive.
        {"T", {0, 0, 90}, {0, -0.05f, 90}},
        {"T", {0, 0, 270}, {0, -0.05f, 270}},
        {"T", {0, 0, std::nextafter(90.0f, 0.0f)}, {0, 0.05f, std::nextafter(90.0f, 0.0f)}},
        {"T", {0, 0, std::nextafter(270.0f, 360.0f)}, {0, 0.05f, std::nextafter(270.0f, 360.0f)}},
        {"B", {0, 0, 90}, {0, 0.05f, 90}},
        {"B", {0, 0, 0}, {0, -0.05f, 0}},
        {"T", {0, 0, 360}, {0, 0.05f, 360}},
        // T decides on the angle before this call's turn.
        {"TD", {0, 0, 89.998f}, {0, 0.05f, static_cast<float>(89.998f + 0.005)}},
        {"TA", {0, 0, 270.003f}, {0, 0.05f, static_cast<float>(270.003f - 0.005)}},
        // Wraps set the limit itself.
        {"D", {0, 0, 359.998f}, {0, 0, 0}},
        {"A", {0, 0, 0.003f}, {0, 0, 360}},
        {"D", {0, 0, 359.995f}, {0, 0, 360}},  // reaching 360 exactly is no wrap
        {"A", {0, 0, 0.01f}, {0, 0, static_cast<float>(0.01f - 0.005)}},
        // 0.005f is a little below 0.005, so the double subtraction goes below 0.
        {"A", {0, 0, 0.005f}, {0, 0, 360}},
        {"DA", {0, 0, 359.998f}, {0, 0, 360}},
        {"", {30, 60, 225}, {30, 60, 225}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("keys \"") + c.keys + "\" at angle " + std::to_string(c.before.angle));
        set_camera(c.before);
        hold(c.keys);
        apply_navigation_keys();
        EXPECT_EQ(camera_x, c.after.x);
        EXPECT_EQ(camera_z, c.after.z);
        EXPECT_EQ(camera_angle, c.after.angle);
    }
}

TEST_F(CameraTest, holding_d_from_the_start_passes_270_then_wraps)
{
    set_camera({30, 60, 225});
    hold("D");
    int first_above_270 = 0;
    int wrap_call = 0;
    for (int call = 1; call <= 30000 && wrap_call == 0; call++) {
        const float before = camera_angle;
        apply_navigation_keys();
        if (camera_angle == 0) {
            wrap_call = call;
        } else {
            ASSERT_EQ(camera_angle - before, 0.0050048828125f) << "call " << call;
        }
        if (first_above_270 == 0 && camera_angle > 270) {
            first_above_270 = call;
            EXPECT_EQ(camera_angle, 270.00390625f);
        }
    }
    EXPECT_EQ(first_above_270, 8992);
    EXPECT_EQ(wrap_call, 26974);
}

TEST_F(CameraTest, t_direction_flips_on_the_8992nd_d_call)
{
    set_camera({30, 60, 225});
    hold("D");
    for (int call = 1; call < 8992; call++) {
        apply_navigation_keys();
    }
    hold("T");
    apply_navigation_keys();
    EXPECT_EQ(camera_z, 59.95f);  // still at most 270: T subtracts
    hold("D");
    apply_navigation_keys();
    hold("T");
    camera_z = 60;
    apply_navigation_keys();
    EXPECT_EQ(camera_z, 60.05f);  // now above 270: T adds
}

TEST_F(CameraTest, target_from_eye_and_angle)
{
    const struct {
        Camera eye;
        float look_x, look_z;
        // clang-format off
    } cases[] = {
        {{30, 60, 225}, 28.613213f, -72.451942f},   // the first frame
        {{30, 60, 0}, 77.897369f, 0},
        {{30, 60, 360}, -22.098789f, 74.697014f},  // 360 is not 0: taken as radians
        {{7.95f, 60, 225}, -25.655628f, -64.962997f},  // x mirrored
        {{0, 0, 225}, -4.155744f, 10.522822f},         // both mirrored
        {{8, 8, 0}, 22.627417f, 0},                    // exactly 8: no mirroring
        {{-8, -8, 225}, 0, 0},                         // r = 0
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE("eye " + std::to_string(c.eye.x) + ", " + std::to_string(c.eye.z) + " angle " +
                     std::to_string(c.eye.angle));
        set_camera(c.eye);
        glLoadIdentity();
        place_camera();
        EXPECT_NEAR(look_x, c.look_x, 1e-5);
        EXPECT_NEAR(look_z, c.look_z, 1e-5);
        EXPECT_EQ(camera_x, c.eye.x);  // place_camera moves nothing
        EXPECT_EQ(camera_z, c.eye.z);
        // The eye one unit above the ground, the target one unit above the eye, y up.
        const RecLookAt& look = rec_state().look_at;
        const double expected[9] = {c.eye.x, 1, c.eye.z, look_x, 2, look_z, 0, 1, 0};
        const double passed[9] = {look.eye_x,    look.eye_y, look.eye_z, look.center_x, look.center_y,
                                  look.center_z, look.up_x,  look.up_y,  look.up_z};
        for (int i = 0; i < 9; i++) {
            EXPECT_EQ(passed[i], expected[i]) << "argument " << i;
        }
        EXPECT_EQ(look.matrix_mode, GLenum(GL_MODELVIEW));
    }
}

}  // namespace
