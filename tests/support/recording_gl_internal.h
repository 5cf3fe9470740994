// tests/support/recording_gl_internal.h - what the recording GL's files share: the current
// context, the call log and the error and fault reporting. Not for tests.
#pragma once

#include "tests/support/recording_gl.h"

#include <initializer_list>
#include <string>

namespace recgl {

// Logs the call; returns the current context, or null (the call is then ignored).
RecContext* enter(const char* name, std::initializer_list<double> args);
// The same with an argument array; outside_begin as enter_outside_begin.
RecContext* enter_array(const char* name, const double* args, int count, bool outside_begin);
// As enter, and raises GL_INVALID_OPERATION (returning null) between glBegin and glEnd.
RecContext* enter_outside_begin(const char* name, std::initializer_list<double> args);
// Records a GL error on the context (the first one sticks) and a fault line.
void raise(RecContext& context, GLenum error, const char* what);
// Records a fault line that is no GL error (GLU misuse and the like).
void fault(const std::string& text);
// Starts a new frame: the next calls and primitives carry its number.
void begin_frame();
// The frame number new calls get.
int current_frame();
// The current marker's inverse, or the identity.
const RecMat4& marker_inverse();
// The primitive list, for glBegin, glVertex3f, glEnd and gluSphere.
std::vector<RecPrimitive>& primitives();
// Index of the last logged call.
size_t last_call_index();
// The stack glMatrixMode selects.
RecStack& current_stack(RecContext& context);
// top = top * m, as every GL matrix call does.
void multiply_current(RecContext& context, const RecMat4& m);
// An eye-space vertex with the current attributes.
RecVertex make_vertex(const RecContext& context, float x, float y, float z);
// A primitive (or sphere) of this mode with the state current at its start: frame, call,
// modelview, active unit, both units' bindings and enables, lighting and colour.
RecPrimitive start_primitive(const RecContext& context, GLenum mode);

// Forgets quadrics and the quadric failure (rec_reset).
void reset_quadrics();

}  // namespace recgl
