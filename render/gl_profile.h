// render/gl_profile.h - the one header that brings OpenGL 1.1 and GLU to the program, plus the
// GL_ARB_multitexture names; the two entry points are program-wide pointers (render_state.h).
#pragma once

#include "platform/win32.h"

// Mesa's gl.h declares the two ARB entry points as functions; rename those declarations out of
// the way so the program's own pointers can carry the published names.
#define glActiveTextureARB gl_h_declared_glActiveTextureARB
#define glMultiTexCoord2fARB gl_h_declared_glMultiTexCoord2fARB
#include <GL/gl.h>
#include <GL/glu.h>
#undef glActiveTextureARB
#undef glMultiTexCoord2fARB

// Windows' gl.h is 1.1 only and lacks the extension's units.
#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif
#ifndef GL_TEXTURE1_ARB
#define GL_TEXTURE1_ARB 0x84C1
#endif

// The extension's published signatures.
typedef void(APIENTRY* ActiveTextureArbProc)(GLenum unit);
typedef void(APIENTRY* MultiTexCoord2fArbProc)(GLenum unit, GLfloat s, GLfloat t);
