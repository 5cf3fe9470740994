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

// The ES 2.0 entry points the library calls, looked up once per context by name. The GL 1.1
// names that ES shares (glEnable, glClear, ...) are defined by this library itself, so ES is
// only ever reached through these pointers.
struct EsFunctions {
    void(GLAPIENTRY* ActiveTexture)(GLenum);
    void(GLAPIENTRY* AttachShader)(GLuint, GLuint);
    void(GLAPIENTRY* BindAttribLocation)(GLuint, GLuint, const char*);
    void(GLAPIENTRY* BindBuffer)(GLenum, GLuint);
    void(GLAPIENTRY* BindTexture)(GLenum, GLuint);
    void(GLAPIENTRY* BufferData)(GLenum, std::ptrdiff_t, const void*, GLenum);
    void(GLAPIENTRY* Clear)(GLbitfield);
    void(GLAPIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(GLAPIENTRY* ClearDepthf)(GLfloat);
    void(GLAPIENTRY* CompileShader)(GLuint);
    GLuint(GLAPIENTRY* CreateProgram)();
    GLuint(GLAPIENTRY* CreateShader)(GLenum);
    void(GLAPIENTRY* DepthFunc)(GLenum);
    void(GLAPIENTRY* Disable)(GLenum);
    void(GLAPIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
    void(GLAPIENTRY* Enable)(GLenum);
    void(GLAPIENTRY* EnableVertexAttribArray)(GLuint);
    void(GLAPIENTRY* GenBuffers)(GLsizei, GLuint*);
    void(GLAPIENTRY* GenTextures)(GLsizei, GLuint*);
    GLenum(GLAPIENTRY* GetError)();
    void(GLAPIENTRY* GetProgramInfoLog)(GLuint, GLsizei, GLsizei*, char*);
    void(GLAPIENTRY* GetProgramiv)(GLuint, GLenum, GLint*);
    void(GLAPIENTRY* GetShaderInfoLog)(GLuint, GLsizei, GLsizei*, char*);
    void(GLAPIENTRY* GetShaderiv)(GLuint, GLenum, GLint*);
    const GLubyte*(GLAPIENTRY* GetString)(GLenum);
    GLint(GLAPIENTRY* GetUniformLocation)(GLuint, const char*);
    void(GLAPIENTRY* LinkProgram)(GLuint);
    void(GLAPIENTRY* PixelStorei)(GLenum, GLint);
    void(GLAPIENTRY* ShaderSource)(GLuint, GLsizei, const char* const*, const GLint*);
    void(GLAPIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                 const void*);
    void(GLAPIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(GLAPIENTRY* Uniform1f)(GLint, GLfloat);
    void(GLAPIENTRY* Uniform1i)(GLint, GLint);
    void(GLAPIENTRY* Uniform3fv)(GLint, GLsizei, const GLfloat*);
    void(GLAPIENTRY* Uniform4fv)(GLint, GLsizei, const GLfloat*);
    void(GLAPIENTRY* UniformMatrix3fv)(GLint, GLsizei, GLboolean, const GLfloat*);
    void(GLAPIENTRY* UniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat*);
    void(GLAPIENTRY* UseProgram)(GLuint);
    void(GLAPIENTRY* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    void(GLAPIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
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

// The uniform locations of the one shader program.
struct Uniforms {
    GLint mvp, modelview, normal_matrix, lighting, normalize, color_material, scene_ambient;
    GLint material_ambient, material_diffuse, material_specular, material_emission, shininess;
    GLint light_count, light_position, light_ambient, light_diffuse, light_specular, attenuation;
    GLint texturing[2], sampler[2];
};

// What the uniforms last received, so a draw sends only what changed.
struct SentState {
    unsigned matrix_serial;
    unsigned light_serial;
    int lighting, normalize, color_material, texturing[2];
    Material material;
};

}  // namespace gles2

struct Gles2Context {
    EsFunctions es;
    GLuint program, buffer;
    gles2::Uniforms uniforms;
    gles2::SentState sent;
    bool sent_valid;  // false until the first draw

    GLenum matrix_mode;
    gles2::MatrixStack modelview, projection;
    unsigned matrix_serial;  // bumped by every matrix change

    gles2::Vec4 color, normal;
    float texcoord[2][2];
    int active_unit;
    bool texture_2d[2];
    GLuint binding[2];
    std::vector<gles2::TextureInfo> textures;

    bool lighting, normalize, color_material;
    gles2::Light lights[gles2::light_count];
    unsigned light_serial;  // bumped by every light change
    gles2::Material front;

    bool in_begin;
    GLenum begin_mode;
    std::vector<gles2::Vertex> pending;   // vertices since glBegin
    std::vector<gles2::Vertex> triangles; // what one draw uploads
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
// Triangulates the batch and draws it: one upload, one draw.
void end_batch(Gles2Context& context);

// Shaders (gles2_shaders.cpp): builds the program and finds its uniforms; false on failure.
bool build_program(Gles2Context& context);

// Textures (gles2_texture.cpp): whether a unit draws with its texture.
bool unit_textured(const Gles2Context& context, int unit);

// Lights and material defaults (gles2_state.cpp).
void reset_lighting(Gles2Context& context);

}  // namespace gles2
