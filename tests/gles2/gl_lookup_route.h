// tests/gles2/gl_lookup_route.h - how the frame driver hands the platform backend the GL entry
// points its wglGetProcAddress answers with.
#pragma once

#include "platform/win32.h"

typedef PROC (*gl_entry_lookup)(const char* name);
// From now on the backend's wglGetProcAddress answers through lookup.
void route_gl_lookup(gl_entry_lookup lookup);
