// tests/support/recording_gl_draw.cpp - the recording GL's matrix stacks, current attributes
// and glBegin/glEnd primitives; every vertex is kept with its eye-space position and the
// attributes current at it.
#include "tests/support/recording_gl_internal.h"

using recgl::enter;
using recgl::enter_outside_begin;
using recgl::raise;

namespace recgl {

RecStack& current_stack(RecContext& context)
{
    switch (context.matrix_mode) {
    case GL_PROJECTION: return context.projection;
    case GL_TEXTURE: return context.texture_matrix[context.active_unit];
    default: return context.modelview;
    }
}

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
        p.bound[u] = context.units[u].binding;
        p.texture_2d[u] = context.units[u].texture_2d;
    }
    p.lighting = context.enabled.count(GL_LIGHTING) != 0;
    p.color = context.color;
    return p;
}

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

extern "C" {

void GLAPIENTRY glMatrixMode(GLenum mode)
{
    RecContext* c = enter_outside_begin("glMatrixMode", {double(mode)});
    if (!c)
        return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE)
        return raise(*c, GL_INVALID_ENUM, "glMatrixMode");
    c->matrix_mode = mode;
}

void GLAPIENTRY glLoadIdentity(void)
{
    RecContext* c = enter_outside_begin("glLoadIdentity", {});
    if (c)
        recgl::current_stack(*c).stack.back() = rec_identity();
}

void GLAPIENTRY glPushMatrix(void)
{
    RecContext* c = enter_outside_begin("glPushMatrix", {});
    if (!c)
        return;
    RecStack& s = recgl::current_stack(*c);
    if (s.stack.size() >= s.limit)
        return raise(*c, GL_STACK_OVERFLOW, "glPushMatrix");
    s.stack.push_back(s.stack.back());
}

void GLAPIENTRY glPopMatrix(void)
{
    RecContext* c = enter_outside_begin("glPopMatrix", {});
    if (!c)
        return;
    RecStack& s = recgl::current_stack(*c);
    if (s.stack.size() <= 1)
        return raise(*c, GL_STACK_UNDERFLOW, "glPopMatrix");
    s.stack.pop_back();
}

void GLAPIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = enter_outside_begin("glTranslatef", {x, y, z});
    if (c)
        recgl::multiply_current(*c, rec_translation(x, y, z));
}

void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = enter_outside_begin("glRotatef", {angle, x, y, z});
    if (c)
        recgl::multiply_current(*c, rec_rotation(angle, x, y, z));
}

void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = enter_outside_begin("glScalef", {x, y, z});
    if (c)
        recgl::multiply_current(*c, rec_scaling(x, y, z));
}

void GLAPIENTRY glMultMatrixf(const GLfloat* m)
{
    RecContext* c = enter_outside_begin("glMultMatrixf", {});
    if (!c)
        return;
    RecMat4 r;
    for (int i = 0; i < 16; i++)
        r.m[i] = m[i];
    recgl::multiply_current(*c, r);
}

void GLAPIENTRY glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    RecContext* c = enter("glColor3f", {red, green, blue});
    if (c)
        c->color = {red, green, blue, 1};
}

void GLAPIENTRY glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    RecContext* c = enter("glColor4f", {red, green, blue, alpha});
    if (c)
        c->color = {red, green, blue, alpha};
}

void GLAPIENTRY glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz)
{
    RecContext* c = enter("glNormal3f", {nx, ny, nz});
    if (c)
        c->normal = {nx, ny, nz, 0};
}

// Unit 0's coordinates only, whichever unit is active.
void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t)
{
    RecContext* c = enter("glTexCoord2f", {s, t});
    if (c)
        c->units[0].texcoord = {s, t, 0, 1};
}

void GLAPIENTRY glBegin(GLenum mode)
{
    RecContext* c = enter_outside_begin("glBegin", {double(mode)});
    if (!c)
        return;
    if (mode > GL_POLYGON)
        return raise(*c, GL_INVALID_ENUM, "glBegin");
    c->in_begin = true;
    recgl::primitives().push_back(recgl::start_primitive(*c, mode));
}

void GLAPIENTRY glEnd(void)
{
    RecContext* c = enter("glEnd", {});
    if (!c)
        return;
    if (!c->in_begin)
        return raise(*c, GL_INVALID_OPERATION, "glEnd without glBegin");
    c->in_begin = false;
    recgl::primitives().back().closed = true;
}

// Outside glBegin/glEnd a vertex is logged and changes nothing, as in GL.
void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    RecContext* c = enter("glVertex3f", {x, y, z});
    if (!c)
        return;
    if (!c->in_begin)
        return recgl::fault("glVertex3f outside glBegin/glEnd");
    recgl::primitives().back().vertices.push_back(recgl::make_vertex(*c, x, y, z));
}

}  // extern "C"

void APIENTRY rec_glMultiTexCoord2fARB(GLenum unit, GLfloat s, GLfloat t)
{
    RecContext* c = enter("glMultiTexCoord2fARB", {double(unit), s, t});
    if (!c)
        return;
    if (unit != GL_TEXTURE0_ARB && unit != GL_TEXTURE1_ARB)
        return raise(*c, GL_INVALID_ENUM, "glMultiTexCoord2fARB");
    c->units[unit - GL_TEXTURE0_ARB].texcoord = {s, t, 0, 1};
}
