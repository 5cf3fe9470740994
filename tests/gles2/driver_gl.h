// tests/gles2/driver_gl.h - the frame driver's GL: real contexts behind the fake platform's GL
// hooks (driver_gl.cpp), and reading back what a frame drew.
#pragma once

#include "render/gl_profile.h"

const int driver_width = 640;
const int driver_height = 480;

// The current context's back buffer, bottom row first, four bytes a pixel.
void read_back_buffer(unsigned char* rgba);
// Waits until the current context has drawn everything asked of it.
void finish_drawing();
