// platform/gles2/gles2_shaders.cpp - the shader programs: GL 1.1's vertex transformation and
// per-vertex lighting (so colours are interpolated across faces, as Gouraud shading does), then
// GL_MODULATE with unit 0's and unit 1's textures. GLSL ES 1.00 for ES 2.0 and WebGL 1. Each
// combination of lighting and textured units is a variant of its own, built when first drawn,
// so no shader branches on state.
#include <cstdio>

#include "platform/gles2/gles2_internal.h"

namespace {

// Lights come packed: the enabled ones, in light-number order, LIGHTS of them. Positions are
// (x, y, z, 1) for positional lights and (x, y, z, 0) for directional ones, whose attenuation
// comes as (1, 0, 0): one formula serves both. The viewer is at infinity and lighting is
// one-sided, as in GL's default light model; SPECULAR is left out where it adds nothing.
const char* vertex_source = R"(
attribute vec3 a_position;
attribute vec4 a_color;
attribute vec3 a_normal;
attribute vec2 a_texcoord0;
attribute vec2 a_texcoord1;
uniform mat4 u_mvp;
varying vec4 v_color;
varying vec2 v_texcoord0;
varying vec2 v_texcoord1;

#ifdef LIGHTS
uniform mat4 u_modelview;
uniform mat3 u_normal_matrix;
uniform bool u_normalize;
uniform bool u_color_material;
uniform vec4 u_scene_ambient;
uniform vec4 u_material_ambient;
uniform vec4 u_material_diffuse;
uniform vec4 u_material_specular;
uniform vec4 u_material_emission;
uniform float u_shininess;
#if LIGHTS > 0
uniform vec4 u_light_position[LIGHTS];
uniform vec4 u_light_ambient[LIGHTS];
uniform vec4 u_light_diffuse[LIGHTS];
uniform vec4 u_light_specular[LIGHTS];
uniform vec3 u_attenuation[LIGHTS];
#endif

vec4 lit_color(vec3 eye) {
    vec3 n = u_normal_matrix * a_normal;
    if (u_normalize) n = normalize(n);
    vec4 ambient = u_color_material ? a_color : u_material_ambient;
    vec4 diffuse = u_color_material ? a_color : u_material_diffuse;
    vec3 sum = u_material_emission.rgb + u_scene_ambient.rgb * ambient.rgb;
#if LIGHTS > 0
    for (int i = 0; i < LIGHTS; i++) {
        vec3 d = u_light_position[i].xyz - eye * u_light_position[i].w;
        float distance = length(d);
        vec3 l = d / distance;
        vec3 k = u_attenuation[i];
        float attenuation = 1.0 / (k.x + k.y * distance + k.z * distance * distance);
        float n_dot_l = max(dot(n, l), 0.0);
        vec3 term = u_light_ambient[i].rgb * ambient.rgb + n_dot_l * u_light_diffuse[i].rgb * diffuse.rgb;
#ifdef SPECULAR
        if (n_dot_l > 0.0) {
            float n_dot_h = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
            float power = u_shininess > 0.0 ? (n_dot_h > 0.0 ? pow(n_dot_h, u_shininess) : 0.0) : 1.0;
            term += power * u_light_specular[i].rgb * u_material_specular.rgb;
        }
#endif
        sum += attenuation * term;
    }
#endif
    return vec4(clamp(sum, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
}
#endif

void main() {
    gl_Position = u_mvp * vec4(a_position, 1.0);
#ifdef LIGHTS
    vec4 eye = u_modelview * vec4(a_position, 1.0);
    v_color = lit_color(eye.xyz / eye.w);
#else
    v_color = clamp(a_color, 0.0, 1.0);
#endif
    v_texcoord0 = a_texcoord0;
    v_texcoord1 = a_texcoord1;
}
)";

const char* fragment_source = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_sampler0;
uniform sampler2D u_sampler1;
varying vec4 v_color;
varying vec2 v_texcoord0;
varying vec2 v_texcoord1;

void main() {
    vec4 color = v_color;
#ifdef TEXTURE0
    color *= texture2D(u_sampler0, v_texcoord0);
#endif
#ifdef TEXTURE1
    color *= texture2D(u_sampler1, v_texcoord1);
#endif
    gl_FragColor = color;
}
)";

// Whether ES compiled the shader or linked the program (status); if not, why, on standard error.
template <typename GetParameter, typename GetLog>
bool built(GLuint id, GLenum status, GetParameter get_parameter, GetLog get_log, const char* failure)
{
    GLint done = 0;
    get_parameter(id, status, &done);
    if (done) return true;
    char log[1024] = "";
    get_log(id, sizeof log, nullptr, log);
    std::fprintf(stderr, "gles2: %s: %s\n", failure, log);
    return false;
}

// The variant's switches, then the source.
GLuint compile(const EsFunctions& es, GLenum kind, const gles2::ShaderVariant& variant, const char* source)
{
    char lights[64] = "";
    if (variant.lit) {
        const char* specular = variant.specular ? "#define SPECULAR 1\n" : "";
        std::snprintf(lights, sizeof lights, "#define LIGHTS %d\n%s", variant.lights, specular);
    }
    // clang-format off
    const char* lines[4] = {
        lights,
        variant.texture0 ? "#define TEXTURE0 1\n" : "",
        variant.texture1 ? "#define TEXTURE1 1\n" : "",
        source,
    };
    // clang-format on
    GLuint shader = es.CreateShader(kind);
    es.ShaderSource(shader, 4, lines, nullptr);
    es.CompileShader(shader);
    if (!built(shader, GL_COMPILE_STATUS, es.GetShaderiv, es.GetShaderInfoLog, "shader does not compile"))
        return 0;
    return shader;
}

void find_uniforms(const EsFunctions& es, GLuint program, gles2::Uniforms& u)
{
    auto at = [&es, program](const char* name) { return es.GetUniformLocation(program, name); };
    u.mvp = at("u_mvp");
    u.modelview = at("u_modelview");
    u.normal_matrix = at("u_normal_matrix");
    u.normalize = at("u_normalize");
    u.color_material = at("u_color_material");
    u.material_ambient = at("u_material_ambient");
    u.material_diffuse = at("u_material_diffuse");
    u.material_specular = at("u_material_specular");
    u.material_emission = at("u_material_emission");
    u.shininess = at("u_shininess");
    u.light_position = at("u_light_position");
    u.light_ambient = at("u_light_ambient");
    u.light_diffuse = at("u_light_diffuse");
    u.light_specular = at("u_light_specular");
    u.attenuation = at("u_attenuation");
}

const char* const attribute_names[5] = {"a_position", "a_color", "a_normal", "a_texcoord0", "a_texcoord1"};

// The variant's program among a context's (0 to program_variants - 1): the textured units' bits
// (unit 0: 1, unit 1: 2) unlit; lit ones add 4 * (1 + 2 * lights + specular).
int program_index(const gles2::ShaderVariant& variant)
{
    int units = (variant.texture0 ? 1 : 0) | (variant.texture1 ? 2 : 0);
    if (!variant.lit) return units;
    return units + 4 * (1 + 2 * variant.lights + (variant.specular ? 1 : 0));
}

// Builds one variant: attribute slots fixed before linking (the layout of gles2::Vertex), the
// samplers on units 0 and 1, GL's default light model ambient.
bool build_program(const EsFunctions& es, const gles2::ShaderVariant& variant, gles2::Program& program)
{
    GLuint vertex = compile(es, GL_VERTEX_SHADER, variant, vertex_source);
    GLuint fragment = compile(es, GL_FRAGMENT_SHADER, variant, fragment_source);
    if (vertex == 0 || fragment == 0) return false;
    GLuint id = es.CreateProgram();
    es.AttachShader(id, vertex);
    es.AttachShader(id, fragment);
    for (GLuint slot = 0; slot < 5; slot++) es.BindAttribLocation(id, slot, attribute_names[slot]);
    es.LinkProgram(id);
    if (!built(id, GL_LINK_STATUS, es.GetProgramiv, es.GetProgramInfoLog, "shader program does not link"))
        return false;
    program.id = id;
    program.sent_valid = false;
    find_uniforms(es, id, program.uniforms);
    es.UseProgram(id);
    es.Uniform1i(es.GetUniformLocation(id, "u_sampler0"), 0);
    es.Uniform1i(es.GetUniformLocation(id, "u_sampler1"), 1);
    const GLfloat scene_ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    es.Uniform4fv(es.GetUniformLocation(id, "u_scene_ambient"), 1, scene_ambient);
    return true;
}

}  // namespace

namespace gles2 {

Program* use_program(Gles2Context& context, const ShaderVariant& variant)
{
    int index = program_index(variant);
    Program& program = context.programs[index];
    if (program.id == 0 && !build_program(context.es, variant, program)) return nullptr;
    if (context.used_program != index) context.es.UseProgram(program.id);
    context.used_program = index;
    return &program;
}

bool set_up_drawing(Gles2Context& context)
{
    context.used_program = -1;
    if (use_program(context, ShaderVariant{}) == nullptr) return false;
    for (GLuint slot = 0; slot < 5; slot++) context.es.EnableVertexAttribArray(slot);
    return true;
}

void point_attributes(const Gles2Context& context)
{
    const GLint sizes[] = {3, 4, 3, 2, 2};
    const size_t offsets[] = {offsetof(Vertex, position), offsetof(Vertex, color), offsetof(Vertex, normal),
                              offsetof(Vertex, texcoord), offsetof(Vertex, texcoord) + 2 * sizeof(float)};
    for (GLuint slot = 0; slot < 5; slot++) {
        context.es.VertexAttribPointer(slot, sizes[slot], GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                       reinterpret_cast<const void*>(offsets[slot]));
    }
}

}  // namespace gles2
