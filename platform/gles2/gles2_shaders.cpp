// platform/gles2/gles2_shaders.cpp - the one shader program: GL 1.1's vertex transformation and
// per-vertex lighting (so colours are interpolated across faces, as Gouraud shading does), then
// GL_MODULATE with unit 0's and unit 1's textures. GLSL ES 1.00 for ES 2.0 and WebGL 1.
#include <cstdio>

#include "platform/gles2/gles2_internal.h"

namespace {

// Lights come packed: the enabled ones, in light-number order. Positional lights are attenuated
// by distance; the viewer is at infinity and lighting is one-sided, as GL's default light model.
const char* vertex_source = R"(
attribute vec3 a_position;
attribute vec4 a_color;
attribute vec3 a_normal;
attribute vec2 a_texcoord0;
attribute vec2 a_texcoord1;
uniform mat4 u_mvp;
uniform mat4 u_modelview;
uniform mat3 u_normal_matrix;
uniform bool u_lighting;
uniform bool u_normalize;
uniform bool u_color_material;
uniform vec4 u_scene_ambient;
uniform vec4 u_material_ambient;
uniform vec4 u_material_diffuse;
uniform vec4 u_material_specular;
uniform vec4 u_material_emission;
uniform float u_shininess;
uniform int u_light_count;
uniform vec4 u_light_position[8];
uniform vec4 u_light_ambient[8];
uniform vec4 u_light_diffuse[8];
uniform vec4 u_light_specular[8];
uniform vec3 u_attenuation[8];
varying vec4 v_color;
varying vec2 v_texcoord0;
varying vec2 v_texcoord1;

vec4 lit_color(vec3 eye) {
    vec3 n = u_normal_matrix * a_normal;
    if (u_normalize) n = normalize(n);
    vec4 ambient = u_color_material ? a_color : u_material_ambient;
    vec4 diffuse = u_color_material ? a_color : u_material_diffuse;
    vec3 sum = u_material_emission.rgb + u_scene_ambient.rgb * ambient.rgb;
    for (int i = 0; i < 8; i++) {
        if (i >= u_light_count) break;
        vec4 position = u_light_position[i];
        vec3 l;
        float attenuation = 1.0;
        if (position.w != 0.0) {
            vec3 d = position.xyz / position.w - eye;
            float distance = length(d);
            l = d / distance;
            vec3 k = u_attenuation[i];
            attenuation = 1.0 / (k.x + k.y * distance + k.z * distance * distance);
        } else {
            l = normalize(position.xyz);
        }
        float n_dot_l = max(dot(n, l), 0.0);
        vec3 term = u_light_ambient[i].rgb * ambient.rgb + n_dot_l * u_light_diffuse[i].rgb * diffuse.rgb;
        if (n_dot_l > 0.0) {
            float n_dot_h = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
            float power = u_shininess > 0.0 ? (n_dot_h > 0.0 ? pow(n_dot_h, u_shininess) : 0.0) : 1.0;
            term += power * u_light_specular[i].rgb * u_material_specular.rgb;
        }
        sum += attenuation * term;
    }
    return vec4(clamp(sum, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
}

void main() {
    gl_Position = u_mvp * vec4(a_position, 1.0);
    if (u_lighting) {
        vec4 eye = u_modelview * vec4(a_position, 1.0);
        v_color = lit_color(eye.xyz / eye.w);
    } else {
        v_color = clamp(a_color, 0.0, 1.0);
    }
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
uniform bool u_texturing0;
uniform bool u_texturing1;
uniform sampler2D u_sampler0;
uniform sampler2D u_sampler1;
varying vec4 v_color;
varying vec2 v_texcoord0;
varying vec2 v_texcoord1;

void main() {
    vec4 color = v_color;
    if (u_texturing0) color *= texture2D(u_sampler0, v_texcoord0);
    if (u_texturing1) color *= texture2D(u_sampler1, v_texcoord1);
    gl_FragColor = color;
}
)";

GLuint compile(const EsFunctions& es, GLenum kind, const char* source)
{
    GLuint shader = es.CreateShader(kind);
    es.ShaderSource(shader, 1, &source, nullptr);
    es.CompileShader(shader);
    GLint done = 0;
    es.GetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (!done) {
        char log[1024] = "";
        es.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "gles2: shader does not compile: %s\n", log);
        return 0;
    }
    return shader;
}

void find_uniforms(const EsFunctions& es, GLuint program, gles2::Uniforms& u)
{
    auto at = [&es, program](const char* name) { return es.GetUniformLocation(program, name); };
    u.mvp = at("u_mvp");
    u.modelview = at("u_modelview");
    u.normal_matrix = at("u_normal_matrix");
    u.lighting = at("u_lighting");
    u.normalize = at("u_normalize");
    u.color_material = at("u_color_material");
    u.scene_ambient = at("u_scene_ambient");
    u.material_ambient = at("u_material_ambient");
    u.material_diffuse = at("u_material_diffuse");
    u.material_specular = at("u_material_specular");
    u.material_emission = at("u_material_emission");
    u.shininess = at("u_shininess");
    u.light_count = at("u_light_count");
    u.light_position = at("u_light_position");
    u.light_ambient = at("u_light_ambient");
    u.light_diffuse = at("u_light_diffuse");
    u.light_specular = at("u_light_specular");
    u.attenuation = at("u_attenuation");
    u.texturing[0] = at("u_texturing0");
    u.texturing[1] = at("u_texturing1");
    u.sampler[0] = at("u_sampler0");
    u.sampler[1] = at("u_sampler1");
}

}  // namespace

namespace gles2 {

// Attribute slots, fixed before linking; the vertex layout of gles2::Vertex.
bool build_program(Gles2Context& context)
{
    const EsFunctions& es = context.es;
    GLuint vertex = compile(es, GL_VERTEX_SHADER, vertex_source);
    GLuint fragment = compile(es, GL_FRAGMENT_SHADER, fragment_source);
    if (vertex == 0 || fragment == 0)
        return false;
    GLuint program = es.CreateProgram();
    es.AttachShader(program, vertex);
    es.AttachShader(program, fragment);
    const char* attributes[] = {"a_position", "a_color", "a_normal", "a_texcoord0", "a_texcoord1"};
    for (GLuint slot = 0; slot < 5; slot++)
        es.BindAttribLocation(program, slot, attributes[slot]);
    es.LinkProgram(program);
    GLint linked = 0;
    es.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = "";
        es.GetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "gles2: shader program does not link: %s\n", log);
        return false;
    }
    context.program = program;
    find_uniforms(es, program, context.uniforms);
    es.UseProgram(program);
    es.Uniform1i(context.uniforms.sampler[0], 0);
    es.Uniform1i(context.uniforms.sampler[1], 1);
    const GLfloat scene_ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};  // GL's default light model
    es.Uniform4fv(context.uniforms.scene_ambient, 1, scene_ambient);

    es.GenBuffers(1, &context.buffer);
    es.BindBuffer(GL_ARRAY_BUFFER, context.buffer);
    const GLint sizes[] = {3, 4, 3, 2, 2};
    const size_t offsets[] = {offsetof(Vertex, position), offsetof(Vertex, color), offsetof(Vertex, normal),
                              offsetof(Vertex, texcoord),
                              offsetof(Vertex, texcoord) + 2 * sizeof(float)};
    for (GLuint slot = 0; slot < 5; slot++) {
        es.EnableVertexAttribArray(slot);
        es.VertexAttribPointer(slot, sizes[slot], GL_FLOAT, GL_FALSE, sizeof(Vertex),
                               reinterpret_cast<const void*>(offsets[slot]));
    }
    return true;
}

}  // namespace gles2
