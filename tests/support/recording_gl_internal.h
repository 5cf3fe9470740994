// tests/support/recording_gl_internal.h - what the recording GL's files share: the handlers of
// its calls, the current context, the call log and the error and fault reporting. Not for tests.
#pragma once

#include "platform/gl_calls.h"
#include "tests/support/recording_gl.h"

#include <string>

namespace recgl {

// What each call of platform/gl_calls.h does: the entry point of the same name
// (recording_gl_entries.cpp) logs the call, then hands it to on_<name> with its arguments.
#define REC_HANDLER(ret, name, params, args, in_begin) ret on_##name params;
NIGHTWALK_GL_CALLS(REC_HANDLER)
NIGHTWALK_GL_ARB_CALLS(REC_HANDLER)
NIGHTWALK_GLU_CALLS(REC_HANDLER)
#undef REC_HANDLER

// Logs a call with its numeric arguments; outside_begin: between glBegin and glEnd it raises
// GL_INVALID_OPERATION and the call has no context. Returns the call's context.
RecContext* enter_array(const char* name, const double* args, int count, bool outside_begin);
// The context of the call being handled: the current one, or null (no context is current, or GL
// refused the call): the call then changes nothing.
RecContext* call_context();
// Appends values a parameter points to (a light's or material's vector) to the logged call.
void log_values(const GLfloat* values, int count);
// Starts a new frame at the logged call (glClear): it and the calls after it carry its number.
void begin_frame_at_last_call();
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
