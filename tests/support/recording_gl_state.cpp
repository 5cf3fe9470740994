// tests/support/recording_gl_state.cpp - the recording GL's state calls: capabilities, clear
// values, viewport, lights, material, the unit switch and the queries. Each call is logged
// first; without a current context it then changes nothing.
#include "tests/support/recording_gl_internal.h"

using recgl::call_context;
using recgl::raise;

static const GLenum active_texture_query = 0x84E0;     // GL_ACTIVE_TEXTURE_ARB
static const GLenum max_texture_units_query = 0x84E2;  // GL_MAX_TEXTURE_UNITS_ARB

namespace recgl {

// GL_TEXTURE_2D belongs to the active unit and stays out of the enabled set. A light is kept
// twice, in the set and in its own flag, so on_glDisable has to mirror each step here. Other
// capabilities are stored without a check.
void on_glEnable(GLenum cap)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (cap == GL_TEXTURE_2D)
        c->units[c->active_unit].texture_2d = true;
    else
        c->enabled.insert(cap);
    // The light names are consecutive, so GL_LIGHT3 gives index 3; the range test keeps the index
    // within the eight lights.
    if (cap >= GL_LIGHT0 && cap <= GL_LIGHT7) c->lights[cap - GL_LIGHT0].enabled = true;
}

void on_glDisable(GLenum cap)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (cap == GL_TEXTURE_2D)
        c->units[c->active_unit].texture_2d = false;
    else
        c->enabled.erase(cap);
    if (cap >= GL_LIGHT0 && cap <= GL_LIGHT7) c->lights[cap - GL_LIGHT0].enabled = false;
}

GLboolean on_glIsEnabled(GLenum cap)
{
    RecContext* c = recgl::call_context();
    // The context is tested first, so without one the answer is GL_FALSE and is_enabled is not
    // called.
    return c && c->is_enabled(cap) ? GL_TRUE : GL_FALSE;
}

void on_glShadeModel(GLenum mode)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    // A refused mode leaves the previous one in force; the other checked setters here work the
    // same way.
    if (mode != GL_FLAT && mode != GL_SMOOTH) return raise(*c, GL_INVALID_ENUM, "glShadeModel");
    c->shade_model = mode;
}

void on_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    RecContext* c = recgl::call_context();
    if (c) c->clear_color = {red, green, blue, alpha};
}

void on_glClearDepth(GLclampd depth)
{
    RecContext* c = recgl::call_context();
    if (c) c->clear_depth = depth;
}

void on_glDepthFunc(GLenum func)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    // The eight comparison functions are numbered without gaps from GL_NEVER to GL_ALWAYS, so a
    // range test covers them.
    if (func < GL_NEVER || func > GL_ALWAYS) return raise(*c, GL_INVALID_ENUM, "glDepthFunc");
    c->depth_func = func;
}

void on_glHint(GLenum target, GLenum mode)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (mode != GL_FASTEST && mode != GL_NICEST && mode != GL_DONT_CARE)
        return raise(*c, GL_INVALID_ENUM, "glHint");
    // One entry per target: a later hint for the same target replaces the earlier one. Only the
    // mode is checked.
    c->hints[target] = mode;
}

// Starts a frame in the log: frames are counted from one glClear to the next.
void on_glClear(GLbitfield mask)
{
    RecContext* c = recgl::call_context();
    // Comes before the mask is checked, so a glClear with an unknown bit still starts a frame and
    // its error falls within that frame.
    if (c) recgl::begin_frame_at_last_call();
    const GLbitfield known =
        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT;
    // ~known leaves just the bits outside the four buffers, so a valid bit combined with an
    // unknown one is still an error.
    if (c && (mask & ~known)) raise(*c, GL_INVALID_VALUE, "glClear");
}

void on_glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    // Only the size is checked: a zero width or height passes, and so does a negative x or y.
    if (width < 0 || height < 0) return raise(*c, GL_INVALID_VALUE, "glViewport");
    c->viewport[0] = x;
    c->viewport[1] = y;
    c->viewport[2] = width;
    c->viewport[3] = height;
}

// Positions go to eye coordinates through the modelview current now, as GL does; parameters
// other than ambient, diffuse, specular and position are accepted and not kept.
void on_glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    // The number of values to log: four for the colours and the position, three for the spot
    // direction, one for the scalar parameters.
    int n = (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION) ? 4
            : pname == GL_SPOT_DIRECTION                                                                 ? 3
                                                                                                         : 1;
    // The entry point skips vector pointers when it logs its arguments, so the values are added
    // here. This comes before the context check, so the log has them even when the call changes
    // nothing.
    recgl::log_values(params, n);
    RecContext* c = call_context();
    if (!c) return;
    if (light < GL_LIGHT0 || light > GL_LIGHT7) return raise(*c, GL_INVALID_ENUM, "glLightfv");
    RecLight& l = c->lights[light - GL_LIGHT0];
    RecVec4 v{params[0], params[1], params[2], params[3]};
    // Counts each call that names a valid light, including those whose parameter is not kept.
    l.calls++;
    if (pname == GL_AMBIENT)
        l.ambient = v;
    else if (pname == GL_DIFFUSE)
        l.diffuse = v;
    else if (pname == GL_SPECULAR)
        l.specular = v;
    else if (pname == GL_POSITION)
        l.position = rec_transform(c->modelview.top(), v);
}

// Kept as asked for; colour-material tracking is not applied to these values.
void on_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    // Shininess is a single number and the caller may pass the address of one float, so no more
    // than params[0] is read for it here and below.
    bool one = pname == GL_SHININESS;
    recgl::log_values(params, one ? 1 : 4);
    RecContext* c = call_context();
    if (!c) return;
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK)
        return raise(*c, GL_INVALID_ENUM, "glMaterialfv");
    // Checked before the loop, so that a refused shininess changes neither face.
    if (one && (params[0] < 0 || params[0] > 128)) return raise(*c, GL_INVALID_VALUE, "glMaterialfv");
    RecVec4 v = one ? RecVec4{params[0], 0, 0, 0} : RecVec4{params[0], params[1], params[2], params[3]};
    for (RecMaterial* m : {&c->front, &c->back}) {
        // Skips the face that was not named; GL_FRONT_AND_BACK matches neither test, so both are
        // written.
        if ((m == &c->front && face == GL_BACK) || (m == &c->back && face == GL_FRONT)) continue;
        switch (pname) {
        case GL_AMBIENT: m->ambient = v; break;
        case GL_DIFFUSE: m->diffuse = v; break;
        case GL_AMBIENT_AND_DIFFUSE: m->ambient = m->diffuse = v; break;
        case GL_SPECULAR: m->specular = v; break;
        case GL_EMISSION: m->emission = v; break;
        case GL_SHININESS: m->shininess = v.x; break;
        // Returns on the first face reached, so an unknown parameter raises one error, not two,
        // and changes nothing.
        default: return raise(*c, GL_INVALID_ENUM, "glMaterialfv");
        }
    }
}

// Without a context or with an unknown name, params is left untouched and the caller keeps what it
// held before. GL_VIEWPORT writes four values, the other names one.
void on_glGetIntegerv(GLenum pname, GLint* params)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    switch (pname) {
    case GL_UNPACK_ALIGNMENT: params[0] = c->unpack_alignment; break;
    case GL_PACK_ALIGNMENT: params[0] = c->pack_alignment; break;
    case GL_MATRIX_MODE: params[0] = GLint(c->matrix_mode); break;
    case GL_MAX_TEXTURE_SIZE: params[0] = 16384; break;
    // Must agree with the two units that on_glActiveTextureARB and on_glMultiTexCoord2fARB accept.
    case max_texture_units_query: params[0] = 2; break;
    // active_unit is kept as an index, so it is turned back into the enum GL reports: index 1
    // gives GL_TEXTURE1_ARB.
    case active_texture_query: params[0] = GLint(GL_TEXTURE0_ARB) + c->active_unit; break;
    case GL_TEXTURE_BINDING_2D: params[0] = GLint(c->units[c->active_unit].binding); break;
    // The depth includes the bottom matrix, so it reads 1 when each push has been popped.
    case GL_MODELVIEW_STACK_DEPTH: params[0] = GLint(c->modelview.stack.size()); break;
    case GL_PROJECTION_STACK_DEPTH: params[0] = GLint(c->projection.stack.size()); break;
    case GL_SHADE_MODEL: params[0] = GLint(c->shade_model); break;
    case GL_DEPTH_FUNC: params[0] = GLint(c->depth_func); break;
    case GL_VIEWPORT:
        for (int i = 0; i < 4; i++) params[i] = c->viewport[i];
        break;
    default: raise(*c, GL_INVALID_ENUM, "glGetIntegerv");
    }
}

const GLubyte* on_glGetString(GLenum name)
{
    RecContext* c = recgl::call_context();
    if (!c) return nullptr;
    // Stays null for an unknown name, so the caller gets null along with the error. The other
    // answers are string literals, which the caller must not free.
    const char* text = nullptr;
    switch (name) {
    case GL_VENDOR: text = "nightwalk tests"; break;
    case GL_RENDERER: text = "recording GL"; break;
    case GL_VERSION: text = "1.1 recording"; break;
    case GL_EXTENSIONS: text = "GL_ARB_multitexture"; break;
    default: raise(*c, GL_INVALID_ENUM, "glGetString");
    }
    return reinterpret_cast<const GLubyte*>(text);
}

// Returns and clears the context's error flag, as GL does.
GLenum on_glGetError(void)
{
    RecContext* c = recgl::call_context();
    if (!c) return GL_NO_ERROR;
    // Since raise keeps the first error until it is cleared, two errors in a row are reported as
    // the first one, and the next query gives GL_NO_ERROR.
    GLenum e = c->error;
    c->error = GL_NO_ERROR;
    return e;
}

}  // namespace recgl

// The unit chosen here steers glEnable and glDisable of GL_TEXTURE_2D, the texture matrix stack
// and the binding query. A refused unit keeps the old one, so active_unit stays 0 or 1 and can
// index the units directly.
void recgl::on_glActiveTextureARB(GLenum unit)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (unit != GL_TEXTURE0_ARB && unit != GL_TEXTURE1_ARB)
        return raise(*c, GL_INVALID_ENUM, "glActiveTextureARB");
    c->active_unit = int(unit - GL_TEXTURE0_ARB);
}
