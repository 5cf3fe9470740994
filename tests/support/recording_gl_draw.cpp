// tests/support/recording_gl_draw.cpp - the recording GL's matrix stacks, current attributes
// and glBegin/glEnd primitives; every vertex is kept with its eye-space position and the
// attributes current at it.
#include "tests/support/recording_gl_internal.h"

using recgl::raise;

namespace recgl {

// The texture case has one stack per unit, so the same matrix mode reaches another stack once
// glActiveTextureARB has switched units. The default branch is modelview; on_glMatrixMode refuses
// unknown modes, so they do not end up there.
RecStack& current_stack(RecContext& context)
{
    switch (context.matrix_mode) {
    case GL_PROJECTION: return context.projection;
    case GL_TEXTURE: return context.texture_matrix[context.active_unit];
    default: return context.modelview;
    }
}

// The new matrix goes on the right, so the call made last acts on a vertex first. After a
// translation by (5, 0, 0) and then a scaling by 2, x = 1 becomes 2 * 1 + 5 = 7.
void multiply_current(RecContext& context, const RecMat4& m)
{
    RecMat4& top = current_stack(context).stack.back();
    top = rec_multiply(top, m);
}

RecPrimitive start_primitive(const RecContext& context, GLenum mode)
{
    RecPrimitive p{};
    p.mode = mode;
    p.frame = current_frame();
    p.call_index = last_call_index();
    p.modelview = context.modelview.top();
    p.active_unit = context.active_unit;
    for (int u = 0; u < 2; u++) {
        // Texturing is read from the unit and lighting from the enabled set, because on_glEnable
        // files GL_TEXTURE_2D per unit and other capabilities by name.
        p.bound[u] = context.units[u].binding;
        p.texture_2d[u] = context.units[u].texture_2d;
    }
    p.lighting = context.enabled.count(GL_LIGHTING) != 0;
    p.color = context.color;
    return p;
}

// Takes the modelview top and the attributes as they stand at this call, so a change between two
// vertices shows up in the second only. With a modelview translation of (0, 0, -5), object (1, 2,
// 3) gets eye position (1, 2, -2); marked is that eye position taken through the marker's inverse.
RecVertex make_vertex(const RecContext& context, float x, float y, float z)
{
    RecVertex v;
    v.object = {x, y, z, 1};
    v.eye = rec_transform(context.modelview.top(), v.object);
    v.marked = rec_transform(marker_inverse(), v.eye);
    v.color = context.color;
    v.texcoord[0] = context.units[0].texcoord;
    v.texcoord[1] = context.units[1].texcoord;
    v.normal = context.normal;
    return v;
}

}  // namespace recgl

namespace recgl {

void on_glMatrixMode(GLenum mode)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE)
        return raise(*c, GL_INVALID_ENUM, "glMatrixMode");
    c->matrix_mode = mode;
}

void on_glLoadIdentity(void)
{
    RecContext* c = recgl::call_context();
    // Replaces the top matrix only; those saved below it by glPushMatrix stay as they were.
    if (c) recgl::current_stack(*c).stack.back() = rec_identity();
}

void on_glPushMatrix(void)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    RecStack& s = recgl::current_stack(*c);
    // Tested before the push, so the depth can reach the limit but not pass it.
    if (s.stack.size() >= s.limit) return raise(*c, GL_STACK_OVERFLOW, "glPushMatrix");
    // The new top is a copy of the old one, so a push alone does not change how later vertices are
    // transformed.
    s.stack.push_back(s.stack.back());
}

void on_glPopMatrix(void)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    RecStack& s = recgl::current_stack(*c);
    // The last matrix must stay, since the other matrix calls use stack.back() without testing for
    // an empty stack.
    if (s.stack.size() <= 1) return raise(*c, GL_STACK_UNDERFLOW, "glPopMatrix");
    s.stack.pop_back();
}

void on_glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = recgl::call_context();
    if (c) recgl::multiply_current(*c, rec_translation(x, y, z));
}

void on_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = recgl::call_context();
    if (c) recgl::multiply_current(*c, rec_rotation(angle, x, y, z));
}

void on_glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = recgl::call_context();
    if (c) recgl::multiply_current(*c, rec_scaling(x, y, z));
}

void on_glMultMatrixf(const GLfloat* m)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    RecMat4 r;
    // Both sides are column-major, so the values are taken in order without transposing; m[12],
    // m[13] and m[14] are the translation.
    for (int i = 0; i < 16; i++) r.m[i] = m[i];
    recgl::multiply_current(*c, r);
}

void on_glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    RecContext* c = recgl::call_context();
    // Alpha goes back to 1, whatever an earlier glColor4f left there.
    if (c) c->color = {red, green, blue, 1};
}

void on_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    RecContext* c = recgl::call_context();
    if (c) c->color = {red, green, blue, alpha};
}

void on_glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz)
{
    RecContext* c = recgl::call_context();
    if (c) c->normal = {nx, ny, nz, 0};
}

// Unit 0's coordinates only, whichever unit is active.
void on_glTexCoord2f(GLfloat s, GLfloat t)
{
    RecContext* c = recgl::call_context();
    if (c) c->units[0].texcoord = {s, t, 0, 1};
}

void on_glBegin(GLenum mode)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    // The primitive modes run without gaps from GL_POINTS (0) to GL_POLYGON (9) and GLenum is
    // unsigned, so one upper bound is enough.
    if (mode > GL_POLYGON) return raise(*c, GL_INVALID_ENUM, "glBegin");
    c->in_begin = true;
    // on_glVertex3f and on_glEnd work on primitives().back() whenever in_begin is set, so setting
    // the flag and adding the primitive belong together.
    recgl::primitives().push_back(recgl::start_primitive(*c, mode));
}

void on_glEnd(void)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    // Without this test a stray glEnd would close an earlier primitive again, or call back() on an
    // empty list.
    if (!c->in_begin) return raise(*c, GL_INVALID_OPERATION, "glEnd without glBegin");
    c->in_begin = false;
    recgl::primitives().back().closed = true;
}

// Outside glBegin/glEnd a vertex is logged and changes nothing, as in GL.
void on_glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (!c->in_begin) return recgl::fault("glVertex3f outside glBegin/glEnd");
    recgl::primitives().back().vertices.push_back(recgl::make_vertex(*c, x, y, z));
}

}  // namespace recgl

// Writes to the unit named in the call, not the active one. The check has to come before the
// subtraction, which turns GL_TEXTURE1_ARB into index 1 and would run past the two units for other
// values.
void recgl::on_glMultiTexCoord2fARB(GLenum unit, GLfloat s, GLfloat t)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (unit != GL_TEXTURE0_ARB && unit != GL_TEXTURE1_ARB)
        return raise(*c, GL_INVALID_ENUM, "glMultiTexCoord2fARB");
    c->units[unit - GL_TEXTURE0_ARB].texcoord = {s, t, 0, 1};
}
