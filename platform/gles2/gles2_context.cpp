// platform/gles2/gles2_context.cpp - contexts of the library: the ES entry points they call, GL's
// initial state, the current context, the extension entry points and the error flag.
#include <cstdio>
#include <cstring>

#include "platform/gles2/gles2_internal.h"

namespace gles2 {

Gles2Context* current = nullptr;

void raise(Gles2Context& context, GLenum error)
{
    if (context.error == GL_NO_ERROR) context.error = error;
}

}  // namespace gles2

using gles2::current;

namespace {

// Stores one entry point; false (and a line on standard error) when the loader has none.
template <typename Function>
bool load(gles2_loader loader, Function& slot, const char* name)
{
    void* found = loader(name);
    if (found == nullptr) std::fprintf(stderr, "gles2: no ES 2.0 entry point %s\n", name);
    slot = reinterpret_cast<Function>(found);
    return found != nullptr;
}

bool load_functions(gles2_loader loader, EsFunctions& es)
{
    bool ok = true;
#define GLES2_ES_LOAD(ret, name, params) ok = load(loader, es.name, "gl" #name) && ok;
    GLES2_ES_FUNCTIONS(GLES2_ES_LOAD)
#undef GLES2_ES_LOAD
    return ok;
}

// GL's initial values for everything but the lights and materials.
void reset_state(Gles2Context& context)
{
    context.matrix_mode = GL_MODELVIEW;
    context.modelview.entries[0] = gles2::identity();
    context.modelview.depth = 1;
    context.projection.entries[0] = gles2::identity();
    context.projection.depth = 1;
    context.matrix_serial = 1;
    context.color = {{1, 1, 1, 1}};
    context.normal = {{0, 0, 1, 0}};
    std::memset(context.texcoord, 0, sizeof context.texcoord);
    context.active_unit = 0;
    context.texture_2d[0] = context.texture_2d[1] = false;
    context.binding[0] = context.binding[1] = 0;
    context.textures.clear();
    context.next_texture_name = 1;
    context.lighting = context.normalize = context.color_material = false;
    context.packed_serial = 0;
    // ES's initial state.
    context.es_state.active_unit = 0;
    context.es_state.depth_test = context.es_state.cull_face = context.es_state.blend = false;
    context.es_state.dither = true;
    context.es_state.depth_func = GL_LESS;
    std::memset(context.es_state.clear_color, 0, sizeof context.es_state.clear_color);
    context.es_state.clear_depth = 1;
    context.es_state.viewport_set = false;
    context.es_state.unpack_alignment = 4;
    context.lost = false;
    context.in_begin = false;
    context.begin_mode = 0;
    context.run_open = false;
    context.next_slot = 0;
    context.error = GL_NO_ERROR;
    gles2::reset_lighting(context);
}

}  // namespace

Gles2Context* gles2_create_context(gles2_loader loader)
{
    Gles2Context* context = new Gles2Context();
    if (!load_functions(loader, context->es) || !gles2::set_up_drawing(*context)) {
        delete context;
        return nullptr;
    }
    reset_state(*context);
    current = context;
    return context;
}

void gles2_finish_frame()
{
    if (current != nullptr) gles2::start_frame(*current);
}

void gles2_context_lost(Gles2Context* context)
{
    if (context != nullptr) context->lost = true;
}

bool gles2_restore_context(Gles2Context* context)
{
    Gles2Context* saved = current;
    current = context;
    for (gles2::Program& program : context->programs) {
        program.id = 0;
        program.sent_valid = false;
    }
    context->run_open = false;  // drawn on the old objects, if at all
    gles2::forget_buffers(*context);
    bool ok = gles2::set_up_drawing(*context);
    if (ok) {
        gles2::rebuild_textures(*context);
        gles2::reapply_es_state(*context);
        context->lost = false;
    }
    current = saved;
    return ok;
}

void gles2_make_current(Gles2Context* context)
{
    current = context;
}

Gles2Context* gles2_current_context()
{
    return current;
}

void gles2_destroy_context(Gles2Context* context)
{
    if (current == context) current = nullptr;
    delete context;
}

void gles2::impl_glActiveTextureARB(Gles2Context& context, GLenum unit)
{
    if (unit != GL_TEXTURE0_ARB && unit != GL_TEXTURE1_ARB) return gles2::raise(context, GL_INVALID_ENUM);
    // ES's unit follows when a texture call needs it (gles2_texture.cpp).
    context.active_unit = static_cast<int>(unit - GL_TEXTURE0_ARB);
}

void gles2::impl_glMultiTexCoord2fARB(Gles2Context& context, GLenum unit, GLfloat s, GLfloat t)
{
    if (unit != GL_TEXTURE0_ARB && unit != GL_TEXTURE1_ARB) return gles2::raise(context, GL_INVALID_ENUM);
    context.texcoord[unit - GL_TEXTURE0_ARB][0] = s;
    context.texcoord[unit - GL_TEXTURE0_ARB][1] = t;
}

// The library's errors first, then those of ES (which the library's own calls may raise, the
// draws it still holds included).
GLenum gles2::impl_glGetError(Gles2Context& context)
{
    gles2::flush(context);
    GLenum error = context.error;
    context.error = GL_NO_ERROR;
    if (error != GL_NO_ERROR) return error;
    // A lost context's errors (WebGL's CONTEXT_LOST_WEBGL) are the page's, not the program's.
    error = context.es.GetError();
    return context.lost ? GL_NO_ERROR : error;
}

const GLubyte* gles2::impl_glGetString(Gles2Context& context, GLenum name)
{
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>("1.1 nightwalk on OpenGL ES 2.0");
    if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>("GL_ARB_multitexture");
    return context.es.GetString(name);
}
