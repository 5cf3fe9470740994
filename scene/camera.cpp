// scene/camera.cpp - the camera values, their keyboard navigation and the viewing transform.
// Reads key_down; place_camera multiplies the current (modelview, identity) matrix by gluLookAt.
#include "scene/camera.h"

#include <cmath>

#include "render/gl_profile.h"
#include "scene/key_down.h"

float camera_x = 30;
float camera_z = 60;
float camera_angle = 225;
float look_x = 0;
float look_z = 0;

// Steps are doubles: each sum is formed in double and rounded once when stored back.
static const double move_step = 0.05;
static const double turn_step = 0.005;
// Limits and the target offset stay single precision, so comparisons are float against float.
static const float angle_low = 90;
static const float angle_high = 270;
static const float angle_min = 0;
static const float angle_max = 360;
static const float look_offset = 8;
static const GLdouble eye_height = 1;
static const GLdouble target_height = 2;

static const int key_t_code = 'T';
static const int key_b_code = 'B';
static const int key_h_code = 'H';
static const int key_f_code = 'F';
static const int key_d_code = 'D';
static const int key_a_code = 'A';

// True where T moves towards +z: below 90 or above 270; 90 and 270 themselves count as "from 90 to 270".
static bool forward_is_plus_z(float angle)
{
    if (angle < angle_low) {
        return true;
    }
    if (angle <= angle_high) {
        return false;
    }
    return true;
}

// Every held key acts, in this order, each on what the earlier ones left; T and B look at the
// angle before D and A turn it in this same call.
void apply_navigation_keys()
{
    if (key_down[key_t_code]) {
        camera_z =
            static_cast<float>(forward_is_plus_z(camera_angle) ? camera_z + move_step : camera_z - move_step);
    }
    if (key_down[key_b_code]) {
        camera_z =
            static_cast<float>(forward_is_plus_z(camera_angle) ? camera_z - move_step : camera_z + move_step);
    }
    if (key_down[key_h_code]) {
        camera_x = static_cast<float>(camera_x + move_step);
    }
    if (key_down[key_f_code]) {
        camera_x = static_cast<float>(camera_x - move_step);
    }
    // A wrap sets the limit itself: whatever went past it is dropped.
    if (key_down[key_d_code]) {
        camera_angle = static_cast<float>(camera_angle + turn_step);
        if (camera_angle > angle_max) {
            camera_angle = angle_min;
        }
    }
    if (key_down[key_a_code]) {
        camera_angle = static_cast<float>(camera_angle - turn_step);
        if (camera_angle < angle_min) {
            camera_angle = angle_max;
        }
    }
}

// The target lies at the eye's ground distance from (-8, -8), measured from the origin in the
// direction (cos, sin) of the angle taken as radians; each coordinate is mirrored while the eye's
// coordinate on that axis is below 8. The target is one unit above the eye.
void place_camera()
{
    const double s = std::sin(static_cast<double>(camera_angle));
    const double dx = static_cast<double>(camera_x) + look_offset;
    const double dz = static_cast<double>(camera_z) + look_offset;
    const double r = std::sqrt(dx * dx + dz * dz);
    look_z = static_cast<float>(r * s);
    const double c = std::cos(static_cast<double>(camera_angle));
    look_x = static_cast<float>(r * c);
    if (camera_x < look_offset) {
        look_x = -look_x;
    }
    if (camera_z < look_offset) {
        look_z = -look_z;
    }
    gluLookAt(camera_x, eye_height, camera_z, look_x, target_height, look_z, 0, 1, 0);
}
