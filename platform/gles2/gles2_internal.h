// platform/gles2/gles2_internal.h - what the library's files share: the ES 2.0 entry points it
// calls, the per-context GL 1.1 state and the helpers that turn it into uniforms and draws.
#pragma once

#include <cstddef>
#include <vector>

// The program's GL and GLU declarations: the library defines those functions.
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/gles2/gles2.h"

// ES 2.0 names that a GL 1.1 header may lack.
#ifndef GL_TEXTURE0
#define GL_TEXTURE0 0x84C0
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_ARRAY_BUFFER
#define GL_ARRAY_BUFFER 0x8892
#endif
#ifndef GL_ELEMENT_ARRAY_BUFFER
#define GL_ELEMENT_ARRAY_BUFFER 0x8893
#endif
#ifndef GL_STATIC_DRAW
#define GL_STATIC_DRAW 0x88E4
#endif
#ifndef GL_STREAM_DRAW
#define GL_STREAM_DRAW 0x88E0
#endif
#ifndef GL_FRAGMENT_SHADER
#define GL_FRAGMENT_SHADER 0x8B30
#endif
#ifndef GL_VERTEX_SHADER
#define GL_VERTEX_SHADER 0x8B31
#endif
#ifndef GL_COMPILE_STATUS
#define GL_COMPILE_STATUS 0x8B81
#endif
#ifndef GL_LINK_STATUS
#define GL_LINK_STATUS 0x8B82
#endif
#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif
#ifndef GL_TEXTURE1_ARB
#define GL_TEXTURE1_ARB 0x84C1
#endif

// The ES 2.0 entry points the library calls, looked up once per context by name (gl<Name>),
// as X(return type, Name, (parameter types)). The GL 1.1 names that ES shares (glEnable,
// glClear, ...) are defined by this library itself, so ES is only ever reached through these
// pointers.
// clang-format off
#define GLES2_ES_FUNCTIONS(X) \
    X(void, ActiveTexture, (GLenum)) \
    X(void, AttachShader, (GLuint, GLuint)) \
    X(void, BindAttribLocation, (GLuint, GLuint, const char*)) \
    X(void, BindBuffer, (GLenum, GLuint)) \
    X(void, BindTexture, (GLenum, GLuint)) \
    X(void, BufferData, (GLenum, std::ptrdiff_t, const void*, GLenum)) \
    X(void, BufferSubData, (GLenum, std::ptrdiff_t, std::ptrdiff_t, const void*)) \
    X(void, Clear, (GLbitfield)) \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat)) \
    X(void, ClearDepthf, (GLfloat)) \
    X(void, CompileShader, (GLuint)) \
    X(GLuint, CreateProgram, ()) \
    X(GLuint, CreateShader, (GLenum)) \
    X(void, DepthFunc, (GLenum)) \
    X(void, Disable, (GLenum)) \
    X(void, DrawArrays, (GLenum, GLint, GLsizei)) \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*)) \
    X(void, Enable, (GLenum)) \
    X(void, EnableVertexAttribArray, (GLuint)) \
    X(void, GenBuffers, (GLsizei, GLuint*)) \
    X(void, GenTextures, (GLsizei, GLuint*)) \
    X(GLenum, GetError, ()) \
    X(void, GetIntegerv, (GLenum, GLint*)) \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, char*)) \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*)) \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, char*)) \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*)) \
    X(const GLubyte*, GetString, (GLenum)) \
    X(GLint, GetUniformLocation, (GLuint, const char*)) \
    X(void, LinkProgram, (GLuint)) \
    X(void, PixelStorei, (GLenum, GLint)) \
    X(void, ShaderSource, (GLuint, GLsizei, const char* const*, const GLint*)) \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)) \
    X(void, TexParameteri, (GLenum, GLenum, GLint)) \
    X(void, Uniform1f, (GLint, GLfloat)) \
    X(void, Uniform1i, (GLint, GLint)) \
    X(void, Uniform3fv, (GLint, GLsizei, const GLfloat*)) \
    X(void, Uniform4fv, (GLint, GLsizei, const GLfloat*)) \
    X(void, UniformMatrix3fv, (GLint, GLsizei, GLboolean, const GLfloat*)) \
    X(void, UniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*)) \
    X(void, UseProgram, (GLuint)) \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)) \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))
// clang-format on

struct EsFunctions {
#define GLES2_ES_POINTER(ret, name, params) ret(GLAPIENTRY* name) params;
    GLES2_ES_FUNCTIONS(GLES2_ES_POINTER)
#undef GLES2_ES_POINTER
};

namespace gles2 {

struct Vec4 {
    float v[4];
};
// Column-major as GL's: element (row r, column c) is m[c * 4 + r].
struct Mat4 {
    float m[16];
};

const int stack_limit = 32;  // GL's modelview depth; projection gets the same
const int light_count = 8;

struct MatrixStack {
    Mat4 entries[stack_limit];
    int depth;  // entries in use, at least 1
};

struct Light {
    bool enabled;
    Vec4 ambient, diffuse, specular;
    Vec4 position;     // eye coordinates: transformed by the modelview at glLightfv
    float attenuation[3];  // constant, linear, quadratic
};

struct Material {
    Vec4 ambient, diffuse, specular, emission;
    float shininess;
};

// One texture object as far as completeness goes: GL 1.1 draws a unit whose texture is not
// complete as if texturing were off there, where ES would sample black.
struct TextureInfo {
    GLuint name;
    bool has_image;    // level 0 given with power-of-two sides
    GLint min_filter;  // a mipmap filter makes a level-0-only texture incomplete
};

// One vertex as the shaders take it.
struct Vertex {
    float position[3];
    float color[4];
    float normal[3];
    float texcoord[2][2];
};

// The uniform locations of a shader program (-1 where a variant lacks one).
struct Uniforms {
    GLint mvp, modelview, normal_matrix, normalize, color_material;
    GLint material_ambient, material_diffuse, material_specular, material_emission, shininess;
    GLint light_position, light_ambient, light_diffuse, light_specular, attenuation;
};

// What a program's uniforms last received, so a draw sends only what changed.
struct SentState {
    unsigned matrix_serial;
    unsigned light_serial;
    int normalize, color_material;
    Material material;
};

// One variant of the shader program, specialised as GL's fixed function is for the state at
// hand: lit or not, and which of the two units textures.
struct Program {
    GLuint id;  // 0 until a draw first needs it
    Uniforms uniforms;
    SentState sent;
    bool sent_valid;  // false until its first draw
};
// Variants: the two units' bits (unit 0: 1, unit 1: 2) for unlit drawing; lit ones add
// 4 * (1 + 2 * lights + specular), so each number of lights has a shader of its own.
const int unit0_variant = 1;
const int unit1_variant = 2;
const int program_variants = 4 + 4 * 2 * (light_count + 1);

}  // namespace gles2

struct Gles2Context {
    EsFunctions es;
    gles2::Program programs[gles2::program_variants];
    int used_program;         // variant in use on ES, or -1
    GLuint buffer;            // the one vertex buffer, reused by every draw
    size_t buffer_capacity;   // bytes allocated in it
    GLuint quad_indices;      // element buffer: two triangles per quad, shared by all draws
    size_t quad_capacity;     // quads it holds
    std::vector<float> sphere_strip;  // unit-sphere strip of the last slices and stacks
    GLint sphere_slices, sphere_stacks;

    GLenum matrix_mode;
    gles2::MatrixStack modelview, projection;
    unsigned matrix_serial;  // bumped by every matrix change

    gles2::Vec4 color, normal;
    float texcoord[2][2];
    int active_unit;
    bool texture_2d[2];
    GLuint binding[2];
    std::vector<gles2::TextureInfo> textures;
    GLsizei proxy_width, proxy_height;  // level 0 of GL_PROXY_TEXTURE_2D: 0 x 0 when refused

    bool lighting, normalize, color_material;
    gles2::Light lights[gles2::light_count];
    unsigned light_serial;  // bumped by every light change
    gles2::Material front;

    bool in_begin;
    GLenum begin_mode;
    std::vector<gles2::Vertex> pending;   // vertices since glBegin
    std::vector<gles2::Vertex> triangles; // quads beyond the index buffer's reach, as triangles
    std::vector<unsigned short> indices;  // building the quad index buffer
    GLenum error;  // the first GL 1.1 error the library raised since the last glGetError
};

namespace gles2 {

// The current context, or null (GL calls are then ignored).
extern Gles2Context* current;

// The current context when a call may be made now; raises GL_INVALID_OPERATION between glBegin
// and glEnd (and returns null then).
Gles2Context* outside_begin();
void raise(Gles2Context& context, GLenum error);

// Matrices (gles2_matrix.cpp).
Mat4 identity();
Mat4 multiply(const Mat4& a, const Mat4& b);
Vec4 transform(const Mat4& m, const Vec4& v);
// The inverse transpose of the upper 3 x 3, column-major: what GL applies to normals.
void normal_matrix(const Mat4& m, float out[9]);
MatrixStack& current_stack(Gles2Context& context);
// top = top * m.
void multiply_current(Gles2Context& context, const Mat4& m);

// Draws (gles2_draw.cpp).
// Starts a batch of the given glBegin mode.
void begin_batch(Gles2Context& context, GLenum mode);
// Appends a vertex with the current colour, normal and coordinates (normal as given).
void add_vertex(Gles2Context& context, float x, float y, float z);
// Draws the batch: one upload, one draw.
void end_batch(Gles2Context& context);

// Shaders (gles2_shaders.cpp). Builds the first variant and the vertex buffer's layout; false
// (with the reason on standard error) when ES refuses the shaders.
bool set_up_drawing(Gles2Context& context);
// The variant for the state at hand, in use on ES; null if it cannot be built.
Program* use_program(Gles2Context& context, int variant);

// Uniforms (gles2_uniforms.cpp): picks the variant for the state at hand and brings its
// uniforms up to the GL 1.1 state; false when no program can draw.
bool prepare_program(Gles2Context& context);

// Textures (gles2_texture.cpp): whether a unit draws with its texture.
bool unit_textured(const Gles2Context& context, int unit);

// Lights and material defaults (gles2_state.cpp).
void reset_lighting(Gles2Context& context);

}  // namespace gles2
