// platform/gles2/gles2_state.cpp - capabilities, clear values, depth, viewport, the current
// colour and normal, lights and materials. ES keeps depth test, clear and viewport; the rest is
// the library's own state, handed to the shaders at each draw.
#include <cstring>

#include "platform/gles2/gles2_internal.h"

using gles2::Vec4;

namespace gles2 {

// GL's initial lights and material: light 0 white diffuse and specular, the others dark; all at
// (0, 0, 1, 0), no attenuation; material ambient 0.2, diffuse 0.8, no specular or emission.
void reset_lighting(Gles2Context& context)
{
    for (int i = 0; i < light_count; i++) {
        Light& light = context.lights[i];
        float bright = i == 0 ? 1.0f : 0.0f;
        light.enabled = false;
        light.ambient = {{0, 0, 0, 1}};
        light.diffuse = {{bright, bright, bright, 1}};
        light.specular = {{bright, bright, bright, 1}};
        light.position = {{0, 0, 1, 0}};
        light.attenuation[0] = 1;
        light.attenuation[1] = 0;
        light.attenuation[2] = 0;
    }
    context.light_serial = 1;
    context.front.ambient = {{0.2f, 0.2f, 0.2f, 1}};
    context.front.diffuse = {{0.8f, 0.8f, 0.8f, 1}};
    context.front.specular = {{0, 0, 0, 1}};
    context.front.emission = {{0, 0, 0, 1}};
    context.front.shininess = 0;
}

void reapply_es_state(Gles2Context& context)
{
    const EsFunctions& es = context.es;
    auto& state = context.es_state;
    (state.depth_test ? es.Enable : es.Disable)(GL_DEPTH_TEST);
    (state.cull_face ? es.Enable : es.Disable)(GL_CULL_FACE);
    (state.blend ? es.Enable : es.Disable)(GL_BLEND);
    (state.dither ? es.Enable : es.Disable)(GL_DITHER);
    es.DepthFunc(state.depth_func);
    es.ClearColor(state.clear_color[0], state.clear_color[1], state.clear_color[2], state.clear_color[3]);
    es.ClearDepthf(state.clear_depth);
    if (state.viewport_set)
        es.Viewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
}

}  // namespace gles2

namespace {

// ES's own flag for a capability it keeps, or null.
bool* es_flag(Gles2Context& context, GLenum cap)
{
    switch (cap) {
    case GL_DEPTH_TEST: return &context.es_state.depth_test;
    case GL_CULL_FACE: return &context.es_state.cull_face;
    case GL_BLEND: return &context.es_state.blend;
    case GL_DITHER: return &context.es_state.dither;
    default: return nullptr;
    }
}

// The library's own flag for a capability, or null for those ES keeps.
bool* own_flag(Gles2Context& context, GLenum cap)
{
    if (cap == GL_LIGHTING) return &context.lighting;
    if (cap == GL_NORMALIZE) return &context.normalize;
    if (cap == GL_COLOR_MATERIAL) return &context.color_material;
    if (cap == GL_TEXTURE_2D) return &context.texture_2d[context.active_unit];
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + gles2::light_count)
        return &context.lights[cap - GL_LIGHT0].enabled;
    return nullptr;
}

// Colour material in its default mode: ambient and diffuse of both faces follow the colour.
void track_color(Gles2Context& context)
{
    if (context.color_material) {
        context.front.ambient = context.color;
        context.front.diffuse = context.color;
    }
}

void set_capability(Gles2Context& context, GLenum cap, bool on)
{
    bool* flag = own_flag(context, cap);
    bool* es = es_flag(context, cap);
    if (flag != nullptr) {
        bool changed = *flag != on;
        *flag = on;
        if (changed && cap >= GL_LIGHT0 && cap < GL_LIGHT0 + gles2::light_count) context.light_serial++;
        if (cap == GL_COLOR_MATERIAL) track_color(context);
    } else if (es != nullptr) {
        if (*es == on) return;
        gles2::flush(context);
        *es = on;
        (on ? context.es.Enable : context.es.Disable)(cap);
    } else {
        gles2::raise(context, GL_INVALID_ENUM);
    }
}

void copy4(Vec4& to, const GLfloat* from)
{
    std::memcpy(to.v, from, sizeof to.v);
}

}  // namespace

void gles2::impl_glEnable(Gles2Context& context, GLenum cap)
{
    set_capability(context, cap, true);
}

void gles2::impl_glDisable(Gles2Context& context, GLenum cap)
{
    set_capability(context, cap, false);
}

GLboolean gles2::impl_glIsEnabled(Gles2Context& context, GLenum cap)
{
    bool* flag = own_flag(context, cap);
    if (flag != nullptr) return *flag ? GL_TRUE : GL_FALSE;
    gles2::raise(context, GL_INVALID_ENUM);
    return GL_FALSE;
}

// Only smooth shading is drawn; the mode is accepted and otherwise ignored.
void gles2::impl_glShadeModel(Gles2Context& context, GLenum mode)
{
    if (mode != GL_SMOOTH && mode != GL_FLAT) gles2::raise(context, GL_INVALID_ENUM);
}

// ES interpolates with perspective correction always: the hint has nothing left to choose.
void gles2::impl_glHint(Gles2Context&, GLenum, GLenum) {}

void gles2::impl_glClearColor(Gles2Context& context, GLclampf red, GLclampf green, GLclampf blue,
                              GLclampf alpha)
{
    GLfloat* kept = context.es_state.clear_color;
    kept[0] = red;
    kept[1] = green;
    kept[2] = blue;
    kept[3] = alpha;
    context.es.ClearColor(red, green, blue, alpha);
}

void gles2::impl_glClearDepth(Gles2Context& context, GLclampd depth)
{
    context.es_state.clear_depth = static_cast<GLfloat>(depth);
    context.es.ClearDepthf(static_cast<GLfloat>(depth));
}

void gles2::impl_glDepthFunc(Gles2Context& context, GLenum func)
{
    if (context.es_state.depth_func == func) return;
    gles2::flush(context);
    context.es.DepthFunc(func);
    // An enum ES refuses leaves its function as it was.
    if (func >= GL_NEVER && func <= GL_ALWAYS) context.es_state.depth_func = func;
}

void gles2::impl_glClear(Gles2Context& context, GLbitfield mask)
{
    gles2::flush(context);
    context.es.Clear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void gles2::impl_glViewport(Gles2Context& context, GLint x, GLint y, GLsizei width, GLsizei height)
{
    auto& kept = context.es_state;
    if (kept.viewport_set && kept.viewport[0] == x && kept.viewport[1] == y && kept.viewport[2] == width &&
        kept.viewport[3] == height)
        return;
    gles2::flush(context);
    context.es.Viewport(x, y, width, height);
    if (width >= 0 && height >= 0) {
        kept.viewport_set = true;
        kept.viewport[0] = x;
        kept.viewport[1] = y;
        kept.viewport[2] = width;
        kept.viewport[3] = height;
    }
}

void gles2::impl_glColor4f(Gles2Context& context, GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    context.color = {{red, green, blue, alpha}};
    track_color(context);
}

void gles2::impl_glColor3f(Gles2Context& context, GLfloat red, GLfloat green, GLfloat blue)
{
    impl_glColor4f(context, red, green, blue, 1.0f);
}

void gles2::impl_glNormal3f(Gles2Context& context, GLfloat x, GLfloat y, GLfloat z)
{
    context.normal = {{x, y, z, 0}};
}

// Positions go to eye coordinates through the modelview current now, as GL keeps them.
void gles2::impl_glLightfv(Gles2Context& context, GLenum light, GLenum pname, const GLfloat* params)
{
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + gles2::light_count)
        return gles2::raise(context, GL_INVALID_ENUM);
    gles2::Light& target = context.lights[light - GL_LIGHT0];
    gles2::Light before = target;
    switch (pname) {
    case GL_AMBIENT: copy4(target.ambient, params); break;
    case GL_DIFFUSE: copy4(target.diffuse, params); break;
    case GL_SPECULAR: copy4(target.specular, params); break;
    case GL_POSITION: {
        Vec4 given;
        copy4(given, params);
        const gles2::MatrixStack& stack = context.modelview;
        target.position = gles2::transform(stack.entries[stack.depth - 1], given);
        break;
    }
    case GL_CONSTANT_ATTENUATION: target.attenuation[0] = params[0]; break;
    case GL_LINEAR_ATTENUATION: target.attenuation[1] = params[0]; break;
    case GL_QUADRATIC_ATTENUATION: target.attenuation[2] = params[0]; break;
    default: return gles2::raise(context, GL_INVALID_ENUM);
    }
    // Set again to what it was (as each frame does), it changes nothing the shaders see.
    bool same = std::memcmp(&before.ambient, &target.ambient, sizeof before.ambient) == 0 &&
                std::memcmp(&before.diffuse, &target.diffuse, sizeof before.diffuse) == 0 &&
                std::memcmp(&before.specular, &target.specular, sizeof before.specular) == 0 &&
                std::memcmp(&before.position, &target.position, sizeof before.position) == 0 &&
                std::memcmp(before.attenuation, target.attenuation, sizeof before.attenuation) == 0;
    if (!same) context.light_serial++;
}

// One-sided lighting draws every face with the front material, so only GL_FRONT (and
// GL_FRONT_AND_BACK) matter. While colour material is on, ambient and diffuse follow the colour.
void gles2::impl_glMaterialfv(Gles2Context& context, GLenum face, GLenum pname, const GLfloat* params)
{
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK)
        return gles2::raise(context, GL_INVALID_ENUM);
    if (face == GL_BACK) return;
    gles2::Material& material = context.front;
    bool tracked = context.color_material;
    switch (pname) {
    case GL_AMBIENT:
        if (!tracked) copy4(material.ambient, params);
        break;
    case GL_DIFFUSE:
        if (!tracked) copy4(material.diffuse, params);
        break;
    case GL_AMBIENT_AND_DIFFUSE:
        if (!tracked) {
            copy4(material.ambient, params);
            copy4(material.diffuse, params);
        }
        break;
    case GL_SPECULAR: copy4(material.specular, params); break;
    case GL_EMISSION: copy4(material.emission, params); break;
    case GL_SHININESS:
        if (params[0] < 0 || params[0] > 128) return gles2::raise(context, GL_INVALID_VALUE);
        material.shininess = params[0];
        break;
    default: gles2::raise(context, GL_INVALID_ENUM);
    }
}
