// platform/gles2/gles2_texture.cpp - texture objects on ES: names, binds on the active unit,
// filters, wraps and level-0 images, with GL 1.1's rule that a unit whose texture is incomplete
// draws as if texturing were off there (ES would sample black).
#include "platform/gles2/gles2_internal.h"

namespace {

gles2::TextureInfo* find_texture(Gles2Context& context, GLuint name)
{
    for (gles2::TextureInfo& info : context.textures) {
        if (info.name == name)
            return &info;
    }
    return nullptr;
}

// The record of a name, made on first use as GL makes the object on first bind.
gles2::TextureInfo& texture_record(Gles2Context& context, GLuint name)
{
    gles2::TextureInfo* found = find_texture(context, name);
    if (found != nullptr)
        return *found;
    context.textures.push_back(gles2::TextureInfo{name, false, GL_NEAREST_MIPMAP_LINEAR});
    return context.textures.back();
}

bool power_of_two(GLsizei n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// GL 1.1's component counts and sized formats as the ES format of the same components.
GLint es_internal_format(GLint internal_format)
{
    switch (internal_format) {
    case 1: case GL_LUMINANCE: return GL_LUMINANCE;
    case 2: case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
    case 3: case GL_RGB: case GL_RGB8: return GL_RGB;
    case 4: case GL_RGBA: case GL_RGBA8: return GL_RGBA;
    default: return 0;
    }
}

}  // namespace

namespace gles2 {

bool unit_textured(const Gles2Context& context, int unit)
{
    if (!context.texture_2d[unit])
        return false;
    for (const TextureInfo& info : context.textures) {
        if (info.name == context.binding[unit]) {
            bool mipmapped = info.min_filter != GL_NEAREST && info.min_filter != GL_LINEAR;
            return info.has_image && !mipmapped;
        }
    }
    return false;
}

}  // namespace gles2

extern "C" {

void GLAPIENTRY glGenTextures(GLsizei n, GLuint* textures)
{
    Gles2Context* context = gles2::outside_begin();
    if (context != nullptr)
        context->es.GenTextures(n, textures);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    Gles2Context* context = gles2::outside_begin();
    if (context == nullptr)
        return;
    if (target != GL_TEXTURE_2D)
        return gles2::raise(*context, GL_INVALID_ENUM);
    texture_record(*context, texture);
    context->binding[context->active_unit] = texture;
    context->es.BindTexture(target, texture);
}

// GL 1.1's GL_CLAMP has no ES counterpart; GL_CLAMP_TO_EDGE is the nearest.
void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    Gles2Context* context = gles2::outside_begin();
    if (context == nullptr)
        return;
    if (target != GL_TEXTURE_2D)
        return gles2::raise(*context, GL_INVALID_ENUM);
    if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GL_CLAMP)
        param = GL_CLAMP_TO_EDGE;
    if (pname == GL_TEXTURE_MIN_FILTER)
        texture_record(*context, context->binding[context->active_unit]).min_filter = param;
    context->es.TexParameteri(target, pname, param);
}

void GLAPIENTRY glPixelStorei(GLenum pname, GLint param)
{
    Gles2Context* context = gles2::outside_begin();
    if (context != nullptr)
        context->es.PixelStorei(pname, param);
}

// Level 0 of the bound texture. As GL 1.1 does, sides that are not powers of two, a border or an
// unknown format are refused (the texture keeps what it had); other levels go to ES as given.
void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* pixels)
{
    Gles2Context* context = gles2::outside_begin();
    if (context == nullptr)
        return;
    if (target == GL_PROXY_TEXTURE_2D && level == 0) {
        // ES has no proxies: the answer is what the upload below would take, within ES's limit.
        GLint largest_side = 0;
        context->es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest_side);
        GLint proxy_format = es_internal_format(internal_format);
        bool taken = proxy_format != 0 && proxy_format == es_internal_format(static_cast<GLint>(format)) &&
                     power_of_two(width) && power_of_two(height) && border == 0 && width <= largest_side &&
                     height <= largest_side;
        context->proxy_width = taken ? width : 0;
        context->proxy_height = taken ? height : 0;
        return;
    }
    if (target != GL_TEXTURE_2D)
        return gles2::raise(*context, GL_INVALID_ENUM);
    GLint es_format = es_internal_format(internal_format);
    if (es_format == 0 || es_format != es_internal_format(static_cast<GLint>(format)))
        return gles2::raise(*context, GL_INVALID_VALUE);
    if (!power_of_two(width) || !power_of_two(height) || border != 0 || level < 0)
        return gles2::raise(*context, GL_INVALID_VALUE);
    context->es.TexImage2D(target, level, es_format, width, height, 0, format, type, pixels);
    if (level == 0)
        texture_record(*context, context->binding[context->active_unit]).has_image = true;
}

// Only the proxy's level-0 size: what the texture-size check before an upload asks.
void GLAPIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params)
{
    Gles2Context* context = gles2::outside_begin();
    if (context == nullptr)
        return;
    if (target != GL_PROXY_TEXTURE_2D || level != 0 || (pname != GL_TEXTURE_WIDTH && pname != GL_TEXTURE_HEIGHT))
        return gles2::raise(*context, GL_INVALID_ENUM);
    params[0] = pname == GL_TEXTURE_WIDTH ? context->proxy_width : context->proxy_height;
}

// Only the largest texture side, which ES answers itself.
void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* params)
{
    Gles2Context* context = gles2::outside_begin();
    if (context == nullptr)
        return;
    if (pname != GL_MAX_TEXTURE_SIZE)
        return gles2::raise(*context, GL_INVALID_ENUM);
    context->es.GetIntegerv(pname, params);
}

}  // extern "C"
