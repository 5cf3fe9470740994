// tests/support/recording_gl_texture.cpp - the recording GL's texture objects: names, binds on
// the active unit, parameters, level-0 uploads read as GL would read them, and pixel storage.
#include "tests/support/recording_gl_internal.h"

using recgl::raise;

static const GLenum bgr_format = 0x80E0;        // GL_BGR
static const GLenum bgra_format = 0x80E1;       // GL_BGRA
static const GLint clamp_to_edge = 0x812F;      // GL_CLAMP_TO_EDGE
static const GLsizei max_texture_size = 16384;  // Mesa's limit
static bool power_of_two_only = false;          // rec_require_power_of_two_textures

static bool power_of_two(GLsizei side)
{
    return side > 0 && (side & (side - 1)) == 0;
}

// Whether a level-0 image of that size is accepted (GL_INVALID_VALUE otherwise).
static bool acceptable_size(GLsizei width, GLsizei height)
{
    if (width < 0 || height < 0 || width > max_texture_size || height > max_texture_size) return false;
    return !power_of_two_only || (power_of_two(width) && power_of_two(height));
}

// A fresh texture object with GL's default parameters.
static RecTexture new_texture(GLuint name)
{
    RecTexture t{};
    t.name = name;
    t.min_filter = GL_NEAREST_MIPMAP_LINEAR;
    t.mag_filter = GL_LINEAR;
    t.wrap_s = t.wrap_t = GL_REPEAT;
    return t;
}

// The object bound on the active unit; binding a name creates its object, so it exists.
static RecTexture& bound_texture(RecContext& c)
{
    return c.textures[c.units[c.active_unit].binding];
}

static int components(GLenum format)
{
    switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB:
    case bgr_format: return 3;
    case GL_RGBA:
    case bgra_format: return 4;
    default: return 0;
    }
}

static int type_size(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: return 1;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT: return 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT: return 4;
    default: return 0;
    }
}

static bool valid_internal_format(GLint f)
{
    switch (f) {
    case 1:
    case 2:
    case 3:
    case 4:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
    case GL_INTENSITY:
    case GL_RGB:
    case GL_RGBA:
    case GL_RGB8:
    case GL_RGBA8:
    case GL_RGB5:
    case GL_RGBA4: return true;
    default: return false;
    }
}

static uint64_t fnv1a(const unsigned char* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

namespace recgl {

void on_glGenTextures(GLsizei n, GLuint* textures)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (n < 0) return raise(*c, GL_INVALID_VALUE, "glGenTextures");
    for (GLsizei i = 0; i < n; i++) {
        GLuint name = c->next_texture_name++;
        c->textures[name] = new_texture(name);
        textures[i] = name;
    }
}

// GL 1.1 lets a bind create an object for a name never generated; later names go above it.
void on_glBindTexture(GLenum target, GLuint texture)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (target != GL_TEXTURE_2D)
        return raise(*c, GL_INVALID_ENUM, "glBindTexture (only GL_TEXTURE_2D is recorded)");
    if (!c->textures.count(texture)) c->textures[texture] = new_texture(texture);
    if (texture >= c->next_texture_name) c->next_texture_name = texture + 1;
    c->textures[texture].bound_ever = true;
    c->units[c->active_unit].binding = texture;
}

void on_glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (target != GL_TEXTURE_2D) return raise(*c, GL_INVALID_ENUM, "glTexParameteri target");
    RecTexture& t = bound_texture(*c);
    bool filter = param == GL_NEAREST || param == GL_LINEAR;
    bool mip = param >= GL_NEAREST_MIPMAP_NEAREST && param <= GL_LINEAR_MIPMAP_LINEAR;
    bool wrap = param == GL_REPEAT || param == GL_CLAMP || param == clamp_to_edge;
    GLint* field = nullptr;
    bool ok = false;
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
        field = &t.min_filter;
        ok = filter || mip;
        break;
    case GL_TEXTURE_MAG_FILTER:
        field = &t.mag_filter;
        ok = filter;
        break;
    case GL_TEXTURE_WRAP_S:
        field = &t.wrap_s;
        ok = wrap;
        break;
    case GL_TEXTURE_WRAP_T:
        field = &t.wrap_t;
        ok = wrap;
        break;
    default:
        recgl::fault("glTexParameteri: parameter not recorded");
        ok = true;
        break;
    }
    if (!ok) return raise(*c, GL_INVALID_ENUM, "glTexParameteri value");
    if (field) *field = param;
    t.parameter_calls++;
}

void on_glPixelStorei(GLenum pname, GLint param)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    bool alignment = param == 1 || param == 2 || param == 4 || param == 8;
    if (pname == GL_UNPACK_ALIGNMENT || pname == GL_PACK_ALIGNMENT) {
        if (!alignment) return raise(*c, GL_INVALID_VALUE, "glPixelStorei");
        (pname == GL_UNPACK_ALIGNMENT ? c->unpack_alignment : c->pack_alignment) = param;
    } else {
        recgl::fault("glPixelStorei: storage mode not recorded");
    }
}

// Level 0 is recorded on the object bound to the active unit. The pixels are read exactly as
// GL reads them: rows start at multiples of the unpack alignment. Sizes that are no powers of
// two are accepted, as Mesa does.
void on_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                     GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    bool proxy = target == GL_PROXY_TEXTURE_2D;
    if ((target != GL_TEXTURE_2D && !proxy) || components(format) == 0 || type_size(type) == 0)
        return raise(*c, GL_INVALID_ENUM, "glTexImage2D");
    if (proxy && level == 0) {
        // A proxy raises no error for a size it refuses: its level reads back as 0 x 0.
        bool taken = acceptable_size(width, height) && (border == 0 || border == 1) &&
                     valid_internal_format(internalformat);
        c->proxy_width = taken ? width : 0;
        c->proxy_height = taken ? height : 0;
        return;
    }
    if (level < 0 || !acceptable_size(width, height) || (border != 0 && border != 1) ||
        !valid_internal_format(internalformat))
        return raise(*c, GL_INVALID_VALUE, "glTexImage2D");
    if (level != 0) return recgl::fault("glTexImage2D: level above 0 not recorded");
    RecTexture& t = bound_texture(*c);
    t.image_uploads++;
    t.has_image = true;
    t.width = width;
    t.height = height;
    t.internal_format = internalformat;
    t.border = border;
    t.format = format;
    t.type = type;
    t.unpack_alignment = c->unpack_alignment;
    size_t row = size_t(width) * size_t(components(format) * type_size(type));
    size_t align = size_t(c->unpack_alignment);
    t.row_stride = (row + align - 1) / align * align;
    t.bytes_read = (width == 0 || height == 0) ? 0 : t.row_stride * size_t(height - 1) + row;
    t.source = pixels;
    const unsigned char* bytes = static_cast<const unsigned char*>(pixels);
    t.pixels.assign(bytes, bytes ? bytes + t.bytes_read : bytes);
    t.checksum = bytes ? fnv1a(t.pixels.data(), t.pixels.size()) : 0;
}

// Only the proxy's level-0 size is recorded.
void on_glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    if (target != GL_PROXY_TEXTURE_2D || level != 0 ||
        (pname != GL_TEXTURE_WIDTH && pname != GL_TEXTURE_HEIGHT))
        return recgl::fault("glGetTexLevelParameteriv: only the proxy's level-0 size is recorded");
    params[0] = pname == GL_TEXTURE_WIDTH ? c->proxy_width : c->proxy_height;
}

}  // namespace recgl

void rec_require_power_of_two_textures(bool required)
{
    power_of_two_only = required;
}
