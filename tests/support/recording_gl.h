// tests/support/recording_gl.h - a recording OpenGL/GLU for unit tests, linked in place of Mesa.
// It keeps the GL state that matters per context and a call log; the fake platform drives the
// context hooks below from wglCreateContext / wglMakeCurrent / wglDeleteContext.
#pragma once

#include "render/gl_profile.h"

// ---- Context hooks, called by the fake platform (platform/fake) ----
// A new context with GL's initial state; returns its id (never 0).
int rec_create_context();
// Makes a context current (0: none). GL calls without a current context are ignored, as GLVND does.
void rec_make_current(int context_id);
void rec_delete_context(int context_id);
int rec_current_context();

// The ARB entry points that the fake's wglGetProcAddress hands out.
void APIENTRY rec_glActiveTextureARB(GLenum unit);
void APIENTRY rec_glMultiTexCoord2fARB(GLenum unit, GLfloat s, GLfloat t);

// ---- Inspection API for tests: see below (added by the recording GL's author) ----
