// scene/camera.h - the eye over the ground plane and its keyboard navigation.
#pragma once

extern float camera_x;      // eye x, camera coordinates
extern float camera_z;      // eye z, camera coordinates
extern float camera_angle;  // view angle, 0..360, fed to sin/cos as radians
extern float look_x;        // target x, recomputed by place_camera
extern float look_z;        // target z, recomputed by place_camera

// Once per frame step: T, B, H, F move, D, A turn.
void apply_navigation_keys();
// Once per frame, on the identity modelview: computes the target and applies gluLookAt.
void place_camera();
