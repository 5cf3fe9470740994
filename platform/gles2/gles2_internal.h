// platform/gles2/gles2_internal.h - what the library's files share: the ES 2.0 entry points it
// calls, the per-context GL 1.1 state and the helpers that turn it into uniforms and draws.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The program's GL and GLU declarations: the library defines those functions.
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/gl_calls.h"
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
    Vec4 position;         // eye coordinates: transformed by the modelview at glLightfv
    float attenuation[3];  // constant, linear, quadratic
};

struct Material {
    Vec4 ambient, diffuse, specular, emission;
    float shininess;
};

// One image level as given, kept so that a texture can be made again on a new ES context.
struct TextureLevel {
    GLint level, internal_format;
    GLsizei width, height;
    GLenum format, type;
    GLint alignment;  // GL_UNPACK_ALIGNMENT at the upload
    bool has_pixels;
    std::vector<unsigned char> pixels;
};

// One texture object: the program's name, the ES object behind it, what GL 1.1's completeness
// rule needs (a unit whose texture is not complete draws as if texturing were off there, where
// ES would sample black), and its parameters and images for rebuilding it.
struct TextureInfo {
    GLuint name;
    GLuint es_name;    // 0 until first bound (and for the default texture, name 0)
    bool has_image;    // level 0 given with power-of-two sides
    GLint min_filter;  // a mipmap filter makes a level-0-only texture incomplete
    std::vector<std::pair<GLenum, GLint>> parameters;  // as last set, one entry per name
    std::vector<TextureLevel> levels;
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

// The lights as the shaders take them: the enabled ones packed in light-number order.
struct PackedLights {
    int count;
    float position[light_count][4], ambient[light_count][4], diffuse[light_count][4];
    float specular[light_count][4], attenuation[light_count][3];
};

// Which variant of the shader program a draw needs: GL's fixed function specialised for the state
// at hand, so that no shader branches on it. Four flags, then the count: no padding, as DrawState
// is compared bytewise.
struct ShaderVariant {
    bool texture0, texture1;  // the units that texture
    bool lit;                 // GL_LIGHTING
    bool specular;            // lit, and an enabled light has a specular part that shows
    int lights;               // lit: the enabled lights, 0 to light_count
};
static_assert(sizeof(ShaderVariant) == 4 + sizeof(int), "a ShaderVariant has no padding");

// What every draw of a merged run shares apart from ES's own state (which is set when it
// changes, after the run is drawn): the variant and its uniforms. Vertices come in eye
// coordinates, so the modelview is no part of it. What a variant does not read is left at zero,
// so that runs merge across changes that cannot show.
struct DrawState {
    ShaderVariant variant;
    GLenum es_mode;  // GL_TRIANGLES or GL_LINES, indexed
    Mat4 projection;
    int normalize, color_material;
    unsigned light_serial;
    Material material;
};

// What a program's uniforms last received, so a draw sends only what changed.
struct SentState {
    Mat4 projection;
    unsigned light_serial;
    int normalize, color_material;
    Material material;
};

// One primitive of a run as the program gave it: its glBegin mode, its vertices' place in the
// run's vertices, and the modelview they are drawn with.
struct Block {
    GLenum mode;
    unsigned first, count;
    Mat4 modelview;
};

// A vertex and an index buffer on ES that hold one run's vertices across frames, with a copy of
// what they hold and of the primitives they were made from: a run drawn in the same place next
// frame from the same primitives is drawn as it is, and one that differs uploads only the range
// that changed.
struct Slot {
    GLuint vertex_buffer, index_buffer;  // 0 until first used
    std::vector<Vertex> given;           // as the program gave them
    std::vector<Block> blocks;
    std::vector<Vertex> vertices;  // in eye coordinates, as the buffers hold them
    std::vector<unsigned short> indices;
};

// One variant of the shader program, specialised as GL's fixed function is for the state at
// hand: lit or not, and which of the two units textures.
struct Program {
    GLuint id;  // 0 until a draw first needs it
    Uniforms uniforms;
    SentState sent;
    bool sent_valid;  // false until its first draw
};
// A context's programs, one per variant: unlit with each choice of textured units, and lit with
// each number of lights, with or without specular (gles2_shaders.cpp numbers them).
const int program_variants = 4 + 4 * 2 * (light_count + 1);

}  // namespace gles2

struct Gles2Context {
    EsFunctions es;
    gles2::Program programs[gles2::program_variants];
    int used_program;                 // index of the program in use on ES, or -1
    std::vector<float> sphere_strip;  // unit-sphere strip of the last slices and stacks
    GLint sphere_slices, sphere_stacks;

    GLenum matrix_mode;
    gles2::MatrixStack modelview, projection;
    unsigned matrix_serial;  // bumped by every matrix change

    gles2::Vec4 color, normal;
    float texcoord[2][2];
    int active_unit;
    bool texture_2d[2];
    GLuint binding[2];  // the program's names
    std::vector<gles2::TextureInfo> textures;
    GLuint next_texture_name;
    GLsizei proxy_width, proxy_height;  // level 0 of GL_PROXY_TEXTURE_2D: 0 x 0 when refused

    bool lighting, normalize, color_material;
    gles2::Light lights[gles2::light_count];
    unsigned light_serial;       // bumped by every change of the lights' values
    gles2::PackedLights packed;  // the lights of light_serial `packed_serial`
    unsigned packed_serial;
    gles2::Material front;

    // ES's own state as the library last set it: calls that would not change it are not made,
    // and a new ES context gets it all again (gles2_restore_context).
    struct {
        int active_unit;
        bool depth_test, cull_face, blend, dither;
        GLenum depth_func;
        GLfloat clear_color[4], clear_depth;
        bool viewport_set;
        GLint viewport[4];
        GLint unpack_alignment;
    } es_state;
    bool lost;  // the ES context is lost: its errors are not the program's

    bool in_begin;
    GLenum begin_mode;
    std::vector<gles2::Vertex> pending;  // vertices since glBegin

    // The run being gathered: consecutive draws of equal DrawState, drawn as one when something
    // else must be drawn or ES's state changes (gles2::flush).
    bool run_open;
    gles2::DrawState run_state;
    gles2::PackedLights run_lights;
    std::vector<gles2::Vertex> run_given;  // the run's primitives as given
    std::vector<gles2::Block> run_blocks;
    std::vector<gles2::Vertex> run_vertices;  // made from them when they differ from the slot's
    std::vector<unsigned short> run_indices;
    std::vector<unsigned> block_indices;  // one primitive's, while cutting it
    std::vector<gles2::Slot> slots;       // by the run's place in the frame
    size_t next_slot;
    GLenum error;  // the first GL 1.1 error the library raised since the last glGetError
};

namespace gles2 {

// The current context, or null (GL calls are then ignored).
extern Gles2Context* current;

void raise(Gles2Context& context, GLenum error);

// The current context when a call may be made now; raises GL_INVALID_OPERATION between glBegin
// and glEnd (and returns null then). Inline: every `error` call of platform/gl_calls.h asks it.
inline Gles2Context* outside_begin()
{
    if (current != nullptr && current->in_begin) {
        raise(*current, GL_INVALID_OPERATION);
        return nullptr;
    }
    return current;
}

// What each call of platform/gl_calls.h does, as gles2::impl_<name>: its parameters after the
// current context, which its entry point (gles2_entry_points.cpp) has checked as the list's
// in_begin column says; a `none` call takes no context. Each is defined under its qualified name
// (void gles2::impl_glEnable(Gles2Context& context, GLenum cap) { ... }), so that a definition
// whose signature differs from the list does not compile.
template <typename Function>
struct WithContext;
template <typename Ret, typename... Params>
struct WithContext<Ret(Params...)> {
    using type = Ret(Gles2Context&, Params...);
};
#define GLES2_IMPL_allowed(ret, name, params) WithContext<ret params>::type impl_##name;
#define GLES2_IMPL_error GLES2_IMPL_allowed
#define GLES2_IMPL_none(ret, name, params) ret impl_##name params;
#define GLES2_IMPL(ret, name, params, args, in_begin) GLES2_IMPL_##in_begin(ret, name, params)
NIGHTWALK_GL_CALLS(GLES2_IMPL)
NIGHTWALK_GL_ARB_CALLS(GLES2_IMPL)
NIGHTWALK_GLU_CALLS(GLES2_IMPL)
#undef GLES2_IMPL
#undef GLES2_IMPL_none
#undef GLES2_IMPL_error
#undef GLES2_IMPL_allowed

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
// Ends the batch: its vertices join the open run, or start one.
void end_batch(Gles2Context& context);
// Draws the open run, if any: before any change of ES's state and at the end of a frame.
void flush(Gles2Context& context);
// The next frame's runs take the slots from the first again.
void start_frame(Gles2Context& context);
// Forgets every ES buffer (their ES context is gone).
void forget_buffers(Gles2Context& context);

// Shaders (gles2_shaders.cpp). Builds the first variant and enables the vertex attributes;
// false (with the reason on standard error) when ES refuses the shaders.
bool set_up_drawing(Gles2Context& context);
// Points the attributes into the vertex buffer bound now (gles2::Vertex's layout).
void point_attributes(const Gles2Context& context);
// The variant for the state at hand, in use on ES; null if it cannot be built.
Program* use_program(Gles2Context& context, const ShaderVariant& variant);

// Uniforms (gles2_uniforms.cpp). The DrawState of a draw made now (lights packed into
// context.packed); the variant of a run in use on ES with its uniforms, false when no program can
// draw.
DrawState draw_state(Gles2Context& context, GLenum es_mode);
bool prepare_program(Gles2Context& context, const DrawState& state, const PackedLights& lights);

// Textures (gles2_texture.cpp): whether a unit draws with its texture; every texture made
// again on a new ES context.
bool unit_textured(const Gles2Context& context, int unit);
void rebuild_textures(Gles2Context& context);

// ES state (gles2_state.cpp): ES's state set again on a new ES context.
void reapply_es_state(Gles2Context& context);

// Lights and material defaults (gles2_state.cpp).
void reset_lighting(Gles2Context& context);

}  // namespace gles2
