// bench/record_shim.cpp - linked into nightwalk_record only: defines the GL and GLU entry points
// the program calls, appends each call to a call list and forwards it to the real library
// (dlsym RTLD_NEXT). GLU's own GL calls inside gluSphere reach these definitions too and are
// forwarded without being recorded. The runner checks that the binary imports no other gl*.
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "bench/call_list.h"
#include "bench/record_control.h"

namespace {

CallList recorded;
bool recording = true;
int inside_glu = 0;        // depth of GLU calls whose inner GL calls are not the program's
int unpack_alignment = 4;
GLUquadric* quadric_slots[64];

void* real(const char* name)
{
    void* address = dlsym(RTLD_NEXT, name);
    if (address == nullptr) {
        // GLU is not linked in when this file defines every GLU entry the program uses.
        static void* glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
        address = glu != nullptr ? dlsym(glu, name) : nullptr;
    }
    if (address == nullptr) {
        std::fprintf(stderr, "record: no real %s\n", name);
        std::abort();
    }
    return address;
}

// Only the program's own calls on a current context: calls without one change nothing.
bool take()
{
    return recording && inside_glu == 0 && SDL_GL_GetCurrentContext() != nullptr;
}

void put(uint32_t word) { recorded.words.push_back(word); }
void put_float(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    put(word);
}
void put_double(double value)
{
    uint32_t words[2];
    std::memcpy(words, &value, sizeof words);
    put(words[0]);
    put(words[1]);
}

int vector_length(GLenum pname)
{
    switch (pname) {
    case GL_SHININESS: case GL_SPOT_EXPONENT: case GL_SPOT_CUTOFF: case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION: case GL_QUADRATIC_ATTENUATION: return 1;
    case GL_SPOT_DIRECTION: return 3;
    default: return 4;
    }
}

void put_vector(GLenum pname, const GLfloat* params)
{
    int n = vector_length(pname);
    for (int i = 0; i < 4; ++i) put_float(i < n ? params[i] : 0.0f);
}

int quadric_slot(GLUquadric* quadric)
{
    for (int i = 0; i < 64; ++i)
        if (quadric_slots[i] == quadric) return i;
    return 63;
}

size_t image_bytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    int components = format == GL_RGB || format == GL_BGR ? 3 : format == GL_RGBA || format == GL_BGRA ? 4 : 1;
    if (type != GL_UNSIGNED_BYTE) {
        std::fprintf(stderr, "record: texture type 0x%x not handled\n", type);
        std::abort();
    }
    size_t row = static_cast<size_t>(width) * components;
    size_t stride = (row + unpack_alignment - 1) / unpack_alignment * unpack_alignment;
    return height > 0 ? stride * (height - 1) + row : 0;
}

typedef void(APIENTRY* ActiveTextureProc)(GLenum);
typedef void(APIENTRY* MultiTexCoordProc)(GLenum, GLfloat, GLfloat);
ActiveTextureProc real_active_texture = nullptr;
MultiTexCoordProc real_multi_tex_coord = nullptr;

void APIENTRY record_active_texture(GLenum unit)
{
    if (take()) { put(op_active_texture); put(unit); }
    real_active_texture(unit);
}

void APIENTRY record_multi_tex_coord(GLenum unit, GLfloat s, GLfloat t)
{
    if (take()) { put(op_multi_tex_coord2f); put(unit); put_float(s); put_float(t); }
    real_multi_tex_coord(unit, s, t);
}

}  // namespace

// The layer's wglGetProcAddress asks SDL; hand out recording wrappers for the two ARB entries.
extern "C" void* SDL_GL_GetProcAddress(const char* name)
{
    static auto sdl_lookup = reinterpret_cast<void* (*)(const char*)>(real("SDL_GL_GetProcAddress"));
    void* address = sdl_lookup(name);
    if (address != nullptr && std::strcmp(name, "glActiveTextureARB") == 0) {
        real_active_texture = reinterpret_cast<ActiveTextureProc>(address);
        return reinterpret_cast<void*>(record_active_texture);
    }
    if (address != nullptr && std::strcmp(name, "glMultiTexCoord2fARB") == 0) {
        real_multi_tex_coord = reinterpret_cast<MultiTexCoordProc>(address);
        return reinterpret_cast<void*>(record_multi_tex_coord);
    }
    return address;
}

void record_swap_done(int swap_number, const char* path)
{
    if (!recording || path == nullptr) return;
    put(op_swap);
    if (swap_number == 2) recorded.frame_begin = recorded.words.size();
    if (swap_number < 3) return;
    recorded.frame_end = recorded.words.size();
    recording = false;
    if (!write_call_list(path, recorded)) {
        std::fprintf(stderr, "record: cannot write %s\n", path);
        std::exit(1);
    }
    long calls = 0, swaps = 0;
    count_calls(recorded, recorded.frame_begin, recorded.frame_end, &calls, &swaps);
    std::printf("NWBENCH recorded calls_per_frame %ld words %zu\n", calls, recorded.frame_end - recorded.frame_begin);
}

// Each entry: record when it is the program's call, then forward.
#define FORWARD(name, params, args)                                          \
    static auto real_fn = reinterpret_cast<void(APIENTRY*) params>(real(#name)); \
    real_fn args

extern "C" {

void APIENTRY glEnable(GLenum cap) { if (take()) { put(op_enable); put(cap); } FORWARD(glEnable, (GLenum), (cap)); }
void APIENTRY glDisable(GLenum cap) { if (take()) { put(op_disable); put(cap); } FORWARD(glDisable, (GLenum), (cap)); }
void APIENTRY glBegin(GLenum mode) { if (take()) { put(op_begin); put(mode); } FORWARD(glBegin, (GLenum), (mode)); }
void APIENTRY glEnd() { if (take()) put(op_end); FORWARD(glEnd, (), ()); }
void APIENTRY glMatrixMode(GLenum mode) { if (take()) { put(op_matrix_mode); put(mode); } FORWARD(glMatrixMode, (GLenum), (mode)); }
void APIENTRY glShadeModel(GLenum mode) { if (take()) { put(op_shade_model); put(mode); } FORWARD(glShadeModel, (GLenum), (mode)); }
void APIENTRY glDepthFunc(GLenum func) { if (take()) { put(op_depth_func); put(func); } FORWARD(glDepthFunc, (GLenum), (func)); }
void APIENTRY glClear(GLbitfield mask) { if (take()) { put(op_clear); put(mask); } FORWARD(glClear, (GLbitfield), (mask)); }
void APIENTRY glLoadIdentity() { if (take()) put(op_load_identity); FORWARD(glLoadIdentity, (), ()); }
void APIENTRY glPushMatrix() { if (take()) put(op_push_matrix); FORWARD(glPushMatrix, (), ()); }
void APIENTRY glPopMatrix() { if (take()) put(op_pop_matrix); FORWARD(glPopMatrix, (), ()); }

void APIENTRY glBindTexture(GLenum target, GLuint texture)
{
    if (take()) { put(op_bind_texture); put(target); put(texture); }
    FORWARD(glBindTexture, (GLenum, GLuint), (target, texture));
}

void APIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    if (take()) { put(op_color3f); put_float(r); put_float(g); put_float(b); }
    FORWARD(glColor3f, (GLfloat, GLfloat, GLfloat), (r, g, b));
}

void APIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (take()) { put(op_vertex3f); put_float(x); put_float(y); put_float(z); }
    FORWARD(glVertex3f, (GLfloat, GLfloat, GLfloat), (x, y, z));
}

void APIENTRY glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (take()) { put(op_translatef); put_float(x); put_float(y); put_float(z); }
    FORWARD(glTranslatef, (GLfloat, GLfloat, GLfloat), (x, y, z));
}

void APIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    if (take()) { put(op_scalef); put_float(x); put_float(y); put_float(z); }
    FORWARD(glScalef, (GLfloat, GLfloat, GLfloat), (x, y, z));
}

void APIENTRY glTexCoord2f(GLfloat s, GLfloat t)
{
    if (take()) { put(op_tex_coord2f); put_float(s); put_float(t); }
    FORWARD(glTexCoord2f, (GLfloat, GLfloat), (s, t));
}

void APIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (take()) { put(op_rotatef); put_float(angle); put_float(x); put_float(y); put_float(z); }
    FORWARD(glRotatef, (GLfloat, GLfloat, GLfloat, GLfloat), (angle, x, y, z));
}

void APIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    if (take()) { put(op_clear_color); put_float(r); put_float(g); put_float(b); put_float(a); }
    FORWARD(glClearColor, (GLclampf, GLclampf, GLclampf, GLclampf), (r, g, b, a));
}

void APIENTRY glClearDepth(GLclampd depth)
{
    if (take()) { put(op_clear_depth); put_double(depth); }
    FORWARD(glClearDepth, (GLclampd), (depth));
}

void APIENTRY glHint(GLenum target, GLenum mode)
{
    if (take()) { put(op_hint); put(target); put(mode); }
    FORWARD(glHint, (GLenum, GLenum), (target, mode));
}

void APIENTRY glPixelStorei(GLenum pname, GLint param)
{
    if (take()) { put(op_pixel_storei); put(pname); put(static_cast<uint32_t>(param)); }
    if (pname == GL_UNPACK_ALIGNMENT) unpack_alignment = param;
    FORWARD(glPixelStorei, (GLenum, GLint), (pname, param));
}

void APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    if (take()) { put(op_tex_parameteri); put(target); put(pname); put(static_cast<uint32_t>(param)); }
    FORWARD(glTexParameteri, (GLenum, GLenum, GLint), (target, pname, param));
}

void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (take()) {
        put(op_viewport);
        put(static_cast<uint32_t>(x)); put(static_cast<uint32_t>(y));
        put(static_cast<uint32_t>(width)); put(static_cast<uint32_t>(height));
    }
    FORWARD(glViewport, (GLint, GLint, GLsizei, GLsizei), (x, y, width, height));
}

void APIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    if (take()) { put(op_lightfv); put(light); put(pname); put_vector(pname, params); }
    FORWARD(glLightfv, (GLenum, GLenum, const GLfloat*), (light, pname, params));
}

void APIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params)
{
    if (take()) { put(op_materialfv); put(face); put(pname); put_vector(pname, params); }
    FORWARD(glMaterialfv, (GLenum, GLenum, const GLfloat*), (face, pname, params));
}

void APIENTRY glGenTextures(GLsizei n, GLuint* textures)
{
    bool taken = take();
    FORWARD(glGenTextures, (GLsizei, GLuint*), (n, textures));
    if (!taken) return;
    put(op_gen_textures);
    put(static_cast<uint32_t>(n));
    for (GLsizei i = 0; i < n; ++i) put(textures[i]);
}

void APIENTRY glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    if (take() && pixels != nullptr) {
        size_t bytes = image_bytes(width, height, format, type);
        put(op_tex_image2d);
        for (uint32_t word : {target, static_cast<uint32_t>(level), static_cast<uint32_t>(internal_format),
                              static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                              static_cast<uint32_t>(border), format, type, static_cast<uint32_t>(bytes)})
            put(word);
        size_t at = recorded.words.size();
        recorded.words.resize(at + (bytes + 3) / 4);
        std::memcpy(recorded.words.data() + at, pixels, bytes);
    }
    FORWARD(glTexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*),
            (target, level, internal_format, width, height, border, format, type, pixels));
}

// The texture-size checks before each upload: queries change nothing a replay would need.
void APIENTRY glGetIntegerv(GLenum pname, GLint* params)
{
    FORWARD(glGetIntegerv, (GLenum, GLint*), (pname, params));
}

void APIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params)
{
    FORWARD(glGetTexLevelParameteriv, (GLenum, GLint, GLenum, GLint*), (target, level, pname, params));
}

void APIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far)
{
    if (take()) { put(op_perspective); put_double(fovy); put_double(aspect); put_double(z_near); put_double(z_far); }
    ++inside_glu;
    FORWARD(gluPerspective, (GLdouble, GLdouble, GLdouble, GLdouble), (fovy, aspect, z_near, z_far));
    --inside_glu;
}

void APIENTRY gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
                        GLdouble ux, GLdouble uy, GLdouble uz)
{
    if (take()) {
        put(op_look_at);
        for (double value : {ex, ey, ez, cx, cy, cz, ux, uy, uz}) put_double(value);
    }
    ++inside_glu;
    FORWARD(gluLookAt, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble),
            (ex, ey, ez, cx, cy, cz, ux, uy, uz));
    --inside_glu;
}

GLUquadric* APIENTRY gluNewQuadric()
{
    static auto real_new = reinterpret_cast<GLUquadric*(APIENTRY*)()>(real("gluNewQuadric"));
    GLUquadric* quadric = real_new();
    int slot = quadric_slot(nullptr);
    quadric_slots[slot] = quadric;
    if (take()) { put(op_new_quadric); put(static_cast<uint32_t>(slot)); }
    return quadric;
}

void APIENTRY gluDeleteQuadric(GLUquadric* quadric)
{
    int slot = quadric_slot(quadric);
    if (take()) { put(op_delete_quadric); put(static_cast<uint32_t>(slot)); }
    quadric_slots[slot] = nullptr;
    FORWARD(gluDeleteQuadric, (GLUquadric*), (quadric));
}

void APIENTRY gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks)
{
    if (take()) {
        put(op_sphere);
        put(static_cast<uint32_t>(quadric_slot(quadric)));
        put_double(radius);
        put(static_cast<uint32_t>(slices));
        put(static_cast<uint32_t>(stacks));
    }
    ++inside_glu;
    FORWARD(gluSphere, (GLUquadric*, GLdouble, GLint, GLint), (quadric, radius, slices, stacks));
    --inside_glu;
}

}  // extern "C"
