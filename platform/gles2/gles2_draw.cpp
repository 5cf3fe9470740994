// platform/gles2/gles2_draw.cpp - glBegin/glEnd: the vertices of one primitive are gathered with
// the current attributes, cut into triangles and drawn with one buffer upload and one draw call,
// after the uniforms that changed since the previous draw.
#include <cstring>

#include "platform/gles2/gles2_internal.h"

using gles2::current;
using gles2::Vertex;

namespace {

bool supported_mode(GLenum mode)
{
    return mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN ||
           mode == GL_QUADS || mode == GL_QUAD_STRIP || mode == GL_POLYGON || mode == GL_POINTS ||
           mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

void triangle(std::vector<Vertex>& out, const std::vector<Vertex>& in, size_t a, size_t b, size_t c)
{
    out.push_back(in[a]);
    out.push_back(in[b]);
    out.push_back(in[c]);
}

// GL's primitives as separate triangles; points and lines draw nothing here. A quad (a, b, c, d)
// splits along a-c, a polygon fans out from its first vertex.
void triangulate(GLenum mode, const std::vector<Vertex>& in, std::vector<Vertex>& out)
{
    out.clear();
    size_t n = in.size();
    switch (mode) {
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3)
            triangle(out, in, i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < n; i++)
            i % 2 == 0 ? triangle(out, in, i, i + 1, i + 2) : triangle(out, in, i + 1, i, i + 2);
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (size_t i = 1; i + 1 < n; i++)
            triangle(out, in, 0, i, i + 1);
        break;
    case GL_QUADS:
        for (size_t i = 0; i + 3 < n; i += 4) {
            triangle(out, in, i, i + 1, i + 2);
            triangle(out, in, i, i + 2, i + 3);
        }
        break;
    case GL_QUAD_STRIP:
        for (size_t i = 0; i + 3 < n; i += 2) {
            triangle(out, in, i, i + 1, i + 3);
            triangle(out, in, i, i + 3, i + 2);
        }
        break;
    default: break;
    }
}

void send_matrices(Gles2Context& context)
{
    const gles2::Mat4& modelview = context.modelview.entries[context.modelview.depth - 1];
    const gles2::Mat4& projection = context.projection.entries[context.projection.depth - 1];
    gles2::Mat4 mvp = gles2::multiply(projection, modelview);
    float normals[9];
    gles2::normal_matrix(modelview, normals);
    const gles2::Uniforms& u = context.uniforms;
    context.es.UniformMatrix4fv(u.mvp, 1, GL_FALSE, mvp.m);
    context.es.UniformMatrix4fv(u.modelview, 1, GL_FALSE, modelview.m);
    context.es.UniformMatrix3fv(u.normal_matrix, 1, GL_FALSE, normals);
}

// The enabled lights, packed in light-number order.
void send_lights(Gles2Context& context)
{
    float position[8][4], ambient[8][4], diffuse[8][4], specular[8][4], attenuation[8][3];
    int count = 0;
    for (const gles2::Light& light : context.lights) {
        if (!light.enabled)
            continue;
        std::memcpy(position[count], light.position.v, sizeof position[count]);
        std::memcpy(ambient[count], light.ambient.v, sizeof ambient[count]);
        std::memcpy(diffuse[count], light.diffuse.v, sizeof diffuse[count]);
        std::memcpy(specular[count], light.specular.v, sizeof specular[count]);
        std::memcpy(attenuation[count], light.attenuation, sizeof attenuation[count]);
        count++;
    }
    const gles2::Uniforms& u = context.uniforms;
    context.es.Uniform1i(u.light_count, count);
    if (count == 0)
        return;
    context.es.Uniform4fv(u.light_position, count, position[0]);
    context.es.Uniform4fv(u.light_ambient, count, ambient[0]);
    context.es.Uniform4fv(u.light_diffuse, count, diffuse[0]);
    context.es.Uniform4fv(u.light_specular, count, specular[0]);
    context.es.Uniform3fv(u.attenuation, count, attenuation[0]);
}

void send_material(Gles2Context& context)
{
    const gles2::Uniforms& u = context.uniforms;
    const gles2::Material& m = context.front;
    context.es.Uniform4fv(u.material_ambient, 1, m.ambient.v);
    context.es.Uniform4fv(u.material_diffuse, 1, m.diffuse.v);
    context.es.Uniform4fv(u.material_specular, 1, m.specular.v);
    context.es.Uniform4fv(u.material_emission, 1, m.emission.v);
    context.es.Uniform1f(u.shininess, m.shininess);
}

// Sends one flag when it differs from what the shader has.
void send_flag(Gles2Context& context, GLint location, int& sent, bool value, bool force)
{
    int wanted = value ? 1 : 0;
    if (force || sent != wanted)
        context.es.Uniform1i(location, wanted);
    sent = wanted;
}

// Brings the shader's uniforms up to the GL 1.1 state; lights and material only matter lit.
void send_uniforms(Gles2Context& context)
{
    gles2::SentState& sent = context.sent;
    bool force = !context.sent_valid;
    const gles2::Uniforms& u = context.uniforms;
    if (force || sent.matrix_serial != context.matrix_serial)
        send_matrices(context);
    sent.matrix_serial = context.matrix_serial;
    send_flag(context, u.lighting, sent.lighting, context.lighting, force);
    send_flag(context, u.texturing[0], sent.texturing[0], gles2::unit_textured(context, 0), force);
    send_flag(context, u.texturing[1], sent.texturing[1], gles2::unit_textured(context, 1), force);
    context.sent_valid = true;
    if (!context.lighting)
        return;
    send_flag(context, u.normalize, sent.normalize, context.normalize, force);
    send_flag(context, u.color_material, sent.color_material, context.color_material, force);
    if (force || sent.light_serial != context.light_serial)
        send_lights(context);
    sent.light_serial = context.light_serial;
    if (force || std::memcmp(&sent.material, &context.front, sizeof sent.material) != 0)
        send_material(context);
    sent.material = context.front;
}

}  // namespace

namespace gles2 {

void begin_batch(Gles2Context& context, GLenum mode)
{
    context.in_begin = true;
    context.begin_mode = mode;
    context.pending.clear();
}

void add_vertex(Gles2Context& context, float x, float y, float z)
{
    Vertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    std::memcpy(vertex.color, context.color.v, sizeof vertex.color);
    std::memcpy(vertex.normal, context.normal.v, sizeof vertex.normal);
    std::memcpy(vertex.texcoord, context.texcoord, sizeof vertex.texcoord);
    context.pending.push_back(vertex);
}

void end_batch(Gles2Context& context)
{
    context.in_begin = false;
    triangulate(context.begin_mode, context.pending, context.triangles);
    if (context.triangles.empty())
        return;
    send_uniforms(context);
    const EsFunctions& es = context.es;
    es.BufferData(GL_ARRAY_BUFFER, static_cast<std::ptrdiff_t>(context.triangles.size() * sizeof(Vertex)),
                  context.triangles.data(), GL_STREAM_DRAW);
    es.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(context.triangles.size()));
}

}  // namespace gles2

extern "C" {

void GLAPIENTRY glBegin(GLenum mode)
{
    Gles2Context* context = gles2::outside_begin();
    if (context == nullptr)
        return;
    if (!supported_mode(mode))
        return gles2::raise(*context, GL_INVALID_ENUM);
    gles2::begin_batch(*context, mode);
}

void GLAPIENTRY glEnd(void)
{
    if (current == nullptr)
        return;
    if (!current->in_begin)
        return gles2::raise(*current, GL_INVALID_OPERATION);
    gles2::end_batch(*current);
}

// Outside glBegin/glEnd a vertex has no primitive to join: GL leaves that undefined, here it is
// dropped.
void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (current != nullptr && current->in_begin)
        gles2::add_vertex(*current, x, y, z);
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t)
{
    if (current == nullptr)
        return;
    current->texcoord[0][0] = s;
    current->texcoord[0][1] = t;
}

}  // extern "C"
