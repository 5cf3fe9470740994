// tests/gles2/egl_pbuffer.h - an offscreen GL on surfaceless Mesa (EGL): one pbuffer of the
// given size, RGBA 8888 with a 24-bit depth buffer, and contexts for it, OpenGL ES 2 or Mesa's
// compatibility GL. Failures end the process with status 2 and the reason on standard error.
#pragma once

#define EGL_NO_X11 1  // nothing here needs Xlib, whose names clash with Win32 ones
#include <EGL/egl.h>

// Opens the display and makes the pbuffer; es2 picks OpenGL ES 2 contexts, else desktop GL.
void egl_open_pbuffer(int width, int height, bool es2);
// A new context (not current); made current / released (EGL_NO_CONTEXT) on the pbuffer.
EGLContext egl_create_context();
void egl_make_current(EGLContext context);
void egl_destroy_context(EGLContext context);
// An ES 2 entry point, as the GLES 2 library's loader wants it.
void* egl_es_entry(const char* name);
// Waits for the current context and reads its pbuffer, bottom row first, four bytes a pixel.
void egl_read_pixels(unsigned char* rgba);
