// platform/gles2/gles2_texture.cpp - texture objects on ES: names, binds on the active unit,
// filters, wraps and level-0 images, with GL 1.1's rule that a unit whose texture is incomplete
// draws as if texturing were off there (ES would sample black). The program's names are the
// library's own, each with its ES object, parameters and images, so that a new ES context (a
// lost WebGL context restored) gets every texture again under the names the program holds.
#include <algorithm>
#include <cstring>

#include "platform/gles2/gles2_internal.h"

namespace {

gles2::TextureInfo* find_texture(Gles2Context& context, GLuint name)
{
    for (gles2::TextureInfo& info : context.textures) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

// The record of a name, made on first use as GL makes the object on first bind.
gles2::TextureInfo& texture_record(Gles2Context& context, GLuint name)
{
    gles2::TextureInfo* found = find_texture(context, name);
    if (found != nullptr) return *found;
    context.textures.push_back(gles2::TextureInfo{name, 0, false, GL_NEAREST_MIPMAP_LINEAR, {}, {}});
    return context.textures.back();
}

// ES's active unit made the library's, only when it differs.
void select_unit(Gles2Context& context)
{
    if (context.es_state.active_unit == context.active_unit) return;
    context.es.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(context.active_unit));
    context.es_state.active_unit = context.active_unit;
}

// Binds the ES object of a record on ES's active unit, made first when it has none yet.
void bind_es(Gles2Context& context, gles2::TextureInfo& info)
{
    if (info.name != 0 && info.es_name == 0) context.es.GenTextures(1, &info.es_name);
    context.es.BindTexture(GL_TEXTURE_2D, info.es_name);
}

// The bytes of an image as ES reads it (rows padded to the unpack alignment); 0 for a type whose
// layout the library does not know, which is then not kept.
size_t image_bytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment)
{
    size_t pixel = 0;
    if (type == GL_UNSIGNED_BYTE) {
        switch (format) {
        case GL_LUMINANCE:
        case GL_ALPHA: pixel = 1; break;
        case GL_LUMINANCE_ALPHA: pixel = 2; break;
        case GL_RGB: pixel = 3; break;
        case GL_RGBA: pixel = 4; break;
        default: return 0;
        }
    } else if (type == 0x8363 || type == 0x8033 || type == 0x8034) {  // 5_6_5, 4_4_4_4, 5_5_5_1
        pixel = 2;
    } else {
        return 0;
    }
    size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 4;
    size_t row = (static_cast<size_t>(width) * pixel + a - 1) / a * a;
    return row * static_cast<size_t>(height);
}

void keep_level(gles2::TextureInfo& info, const gles2::TextureLevel& given, const void* pixels)
{
    gles2::TextureLevel* level = nullptr;
    for (gles2::TextureLevel& kept : info.levels) {
        if (kept.level == given.level) level = &kept;
    }
    if (level == nullptr) {
        info.levels.push_back(given);
        level = &info.levels.back();
    } else {
        *level = given;
    }
    size_t bytes = image_bytes(given.width, given.height, given.format, given.type, given.alignment);
    level->has_pixels = pixels != nullptr && bytes > 0;
    level->pixels.clear();
    if (level->has_pixels) {
        const unsigned char* from = static_cast<const unsigned char*>(pixels);
        level->pixels.assign(from, from + bytes);
    }
}

bool power_of_two(GLsizei n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// GL 1.1's component counts and sized formats as the ES format of the same components.
GLint es_internal_format(GLint internal_format)
{
    switch (internal_format) {
    case 1:
    case GL_LUMINANCE: return GL_LUMINANCE;
    case 2:
    case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
    case 3:
    case GL_RGB:
    case GL_RGB8: return GL_RGB;
    case 4:
    case GL_RGBA:
    case GL_RGBA8: return GL_RGBA;
    default: return 0;
    }
}

}  // namespace

namespace gles2 {

void rebuild_textures(Gles2Context& context)
{
    const EsFunctions& es = context.es;
    es.ActiveTexture(GL_TEXTURE0);
    for (TextureInfo& info : context.textures) {
        info.es_name = 0;
        bind_es(context, info);
        for (const std::pair<GLenum, GLint>& parameter : info.parameters)
            es.TexParameteri(GL_TEXTURE_2D, parameter.first, parameter.second);
        for (const TextureLevel& level : info.levels) {
            es.PixelStorei(GL_UNPACK_ALIGNMENT, level.alignment);
            es.TexImage2D(GL_TEXTURE_2D, level.level, level.internal_format, level.width, level.height, 0,
                          level.format, level.type, level.has_pixels ? level.pixels.data() : nullptr);
        }
    }
    es.PixelStorei(GL_UNPACK_ALIGNMENT, context.es_state.unpack_alignment);
    for (int unit = 1; unit >= 0; unit--) {
        es.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        bind_es(context, texture_record(context, context.binding[unit]));
    }
    context.es_state.active_unit = 0;
}

bool unit_textured(const Gles2Context& context, int unit)
{
    if (!context.texture_2d[unit]) return false;
    for (const TextureInfo& info : context.textures) {
        if (info.name == context.binding[unit]) {
            bool mipmapped = info.min_filter != GL_NEAREST && info.min_filter != GL_LINEAR;
            return info.has_image && !mipmapped;
        }
    }
    return false;
}

}  // namespace gles2

// Names not in use yet; the ES object comes with the first bind, as GL makes the object then.
void gles2::impl_glGenTextures(Gles2Context& context, GLsizei n, GLuint* textures)
{
    if (n < 0) return gles2::raise(context, GL_INVALID_VALUE);
    for (GLsizei i = 0; i < n; i++) {
        while (find_texture(context, context.next_texture_name) != nullptr) context.next_texture_name++;
        textures[i] = context.next_texture_name++;
        texture_record(context, textures[i]);
    }
}

// A bind of the texture already bound on the unit changes nothing on ES.
void gles2::impl_glBindTexture(Gles2Context& context, GLenum target, GLuint texture)
{
    if (target != GL_TEXTURE_2D) return gles2::raise(context, GL_INVALID_ENUM);
    gles2::TextureInfo& info = texture_record(context, texture);
    if (context.binding[context.active_unit] == texture && (texture == 0 || info.es_name != 0)) return;
    gles2::flush(context);
    context.binding[context.active_unit] = texture;
    select_unit(context);
    bind_es(context, info);
}

// GL 1.1's GL_CLAMP has no ES counterpart; GL_CLAMP_TO_EDGE is the nearest.
void gles2::impl_glTexParameteri(Gles2Context& context, GLenum target, GLenum pname, GLint param)
{
    if (target != GL_TEXTURE_2D) return gles2::raise(context, GL_INVALID_ENUM);
    if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GL_CLAMP)
        param = GL_CLAMP_TO_EDGE;
    gles2::TextureInfo& info = texture_record(context, context.binding[context.active_unit]);
    if (pname == GL_TEXTURE_MIN_FILTER) info.min_filter = param;
    gles2::flush(context);
    select_unit(context);
    context.es.TexParameteri(target, pname, param);
    auto same = [pname](const std::pair<GLenum, GLint>& kept) { return kept.first == pname; };
    info.parameters.erase(std::remove_if(info.parameters.begin(), info.parameters.end(), same),
                          info.parameters.end());
    info.parameters.emplace_back(pname, param);
}

// Only the unpack alignment is kept for rebuilding; ES takes every parameter it knows.
void gles2::impl_glPixelStorei(Gles2Context& context, GLenum pname, GLint param)
{
    if (pname == GL_UNPACK_ALIGNMENT) context.es_state.unpack_alignment = param;
    context.es.PixelStorei(pname, param);
}

// Level 0 of the bound texture. As GL 1.1 does, sides that are not powers of two, a border or an
// unknown format are refused (the texture keeps what it had); other levels go to ES as given.
void gles2::impl_glTexImage2D(Gles2Context& context, GLenum target, GLint level, GLint internal_format,
                              GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type,
                              const GLvoid* pixels)
{
    if (target == GL_PROXY_TEXTURE_2D && level == 0) {
        // ES has no proxies: the answer is what the upload below would take, within ES's limit.
        GLint largest_side = 0;
        context.es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &largest_side);
        GLint proxy_format = es_internal_format(internal_format);
        bool taken = proxy_format != 0 && proxy_format == es_internal_format(static_cast<GLint>(format)) &&
                     power_of_two(width) && power_of_two(height) && border == 0 && width <= largest_side &&
                     height <= largest_side;
        context.proxy_width = taken ? width : 0;
        context.proxy_height = taken ? height : 0;
        return;
    }
    if (target != GL_TEXTURE_2D) return gles2::raise(context, GL_INVALID_ENUM);
    GLint es_format = es_internal_format(internal_format);
    if (es_format == 0 || es_format != es_internal_format(static_cast<GLint>(format)))
        return gles2::raise(context, GL_INVALID_VALUE);
    if (!power_of_two(width) || !power_of_two(height) || border != 0 || level < 0)
        return gles2::raise(context, GL_INVALID_VALUE);
    gles2::flush(context);
    select_unit(context);
    context.es.TexImage2D(target, level, es_format, width, height, 0, format, type, pixels);
    gles2::TextureInfo& info = texture_record(context, context.binding[context.active_unit]);
    if (level == 0) info.has_image = true;
    gles2::TextureLevel given{
        level, es_format, width, height, format, type, context.es_state.unpack_alignment, false, {}};
    keep_level(info, given, pixels);
}

// Only the proxy's level-0 size: what the texture-size check before an upload asks.
void gles2::impl_glGetTexLevelParameteriv(Gles2Context& context, GLenum target, GLint level, GLenum pname,
                                          GLint* params)
{
    if (target != GL_PROXY_TEXTURE_2D || level != 0 ||
        (pname != GL_TEXTURE_WIDTH && pname != GL_TEXTURE_HEIGHT))
        return gles2::raise(context, GL_INVALID_ENUM);
    params[0] = pname == GL_TEXTURE_WIDTH ? context.proxy_width : context.proxy_height;
}

// Only the largest texture side, which ES answers itself.
void gles2::impl_glGetIntegerv(Gles2Context& context, GLenum pname, GLint* params)
{
    if (pname != GL_MAX_TEXTURE_SIZE) return gles2::raise(context, GL_INVALID_ENUM);
    context.es.GetIntegerv(pname, params);
}
