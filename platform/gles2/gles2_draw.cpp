// platform/gles2/gles2_draw.cpp - glBegin/glEnd: the vertices of one primitive are gathered with
// the current attributes and drawn with one buffer upload and one draw call, after the uniforms
// that changed since the previous draw. ES draws strips, fans and separate triangles itself;
// polygons go as fans, quad strips as triangle strips and quads through a shared index buffer.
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

// The ES mode that draws a GL mode from the same vertices in the same order (quads aside).
GLenum es_mode(GLenum mode)
{
    if (mode == GL_POLYGON)
        return GL_TRIANGLE_FAN;
    if (mode == GL_QUAD_STRIP)
        return GL_TRIANGLE_STRIP;
    return mode;
}

// A quad (a, b, c, d) is cut along b-d, as Mesa cuts it: the same diagonal keeps the colours
// interpolated across a lit quad the same.
const int quad_corners[6] = {0, 1, 3, 1, 2, 3};
const size_t max_indexed_quads = 65536 / 4;  // 16-bit indices

// Makes the shared index buffer hold at least `quads` quads.
void reserve_quad_indices(Gles2Context& context, size_t quads)
{
    if (quads <= context.quad_capacity)
        return;
    size_t capacity = context.quad_capacity == 0 ? 256 : context.quad_capacity;
    while (capacity < quads)
        capacity *= 2;
    capacity = capacity < max_indexed_quads ? capacity : max_indexed_quads;
    context.indices.clear();
    for (size_t q = 0; q < capacity; q++) {
        for (int corner : quad_corners)
            context.indices.push_back(static_cast<unsigned short>(q * 4 + static_cast<size_t>(corner)));
    }
    if (context.quad_indices == 0)
        context.es.GenBuffers(1, &context.quad_indices);
    context.es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, context.quad_indices);
    context.es.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                          static_cast<std::ptrdiff_t>(context.indices.size() * sizeof(unsigned short)),
                          context.indices.data(), GL_STATIC_DRAW);
    context.quad_capacity = capacity;
}

// More quads than 16-bit indices reach: separate triangles, cut the same way.
void quads_as_triangles(const std::vector<Vertex>& in, std::vector<Vertex>& out)
{
    out.clear();
    for (size_t q = 0; q + 3 < in.size(); q += 4) {
        for (int corner : quad_corners)
            out.push_back(in[q + static_cast<size_t>(corner)]);
    }
}

void send_matrices(const Gles2Context& context, const gles2::Uniforms& u)
{
    const gles2::Mat4& modelview = context.modelview.entries[context.modelview.depth - 1];
    const gles2::Mat4& projection = context.projection.entries[context.projection.depth - 1];
    gles2::Mat4 mvp = gles2::multiply(projection, modelview);
    context.es.UniformMatrix4fv(u.mvp, 1, GL_FALSE, mvp.m);
    if (u.modelview < 0)
        return;  // an unlit variant
    float normals[9];
    gles2::normal_matrix(modelview, normals);
    context.es.UniformMatrix4fv(u.modelview, 1, GL_FALSE, modelview.m);
    context.es.UniformMatrix3fv(u.normal_matrix, 1, GL_FALSE, normals);
}

// The enabled lights, packed in light-number order.
void send_lights(const Gles2Context& context, const gles2::Uniforms& u)
{
    float position[8][4], ambient[8][4], diffuse[8][4], specular[8][4], attenuation[8][3];
    int count = 0;
    for (const gles2::Light& light : context.lights) {
        if (!light.enabled)
            continue;
        // Positional lights as (x/w, y/w, z/w, 1); directional ones unattenuated, as GL has them.
        const float* p = light.position.v;
        bool positional = p[3] != 0;
        for (int c = 0; c < 3; c++)
            position[count][c] = positional ? p[c] / p[3] : p[c];
        position[count][3] = positional ? 1.0f : 0.0f;
        std::memcpy(ambient[count], light.ambient.v, sizeof ambient[count]);
        std::memcpy(diffuse[count], light.diffuse.v, sizeof diffuse[count]);
        std::memcpy(specular[count], light.specular.v, sizeof specular[count]);
        for (int c = 0; c < 3; c++)
            attenuation[count][c] = positional ? light.attenuation[c] : (c == 0 ? 1.0f : 0.0f);
        count++;
    }
    if (count == 0)
        return;
    context.es.Uniform4fv(u.light_position, count, position[0]);
    context.es.Uniform4fv(u.light_ambient, count, ambient[0]);
    context.es.Uniform4fv(u.light_diffuse, count, diffuse[0]);
    context.es.Uniform4fv(u.light_specular, count, specular[0]);
    context.es.Uniform3fv(u.attenuation, count, attenuation[0]);
}

void send_material(const Gles2Context& context, const gles2::Uniforms& u)
{
    const gles2::Material& m = context.front;
    context.es.Uniform4fv(u.material_ambient, 1, m.ambient.v);
    context.es.Uniform4fv(u.material_diffuse, 1, m.diffuse.v);
    context.es.Uniform4fv(u.material_specular, 1, m.specular.v);
    context.es.Uniform4fv(u.material_emission, 1, m.emission.v);
    context.es.Uniform1f(u.shininess, m.shininess);
}

// Sends one flag when it differs from what the program has.
void send_flag(const Gles2Context& context, GLint location, int& sent, bool value, bool force)
{
    int wanted = value ? 1 : 0;
    if (force || sent != wanted)
        context.es.Uniform1i(location, wanted);
    sent = wanted;
}

int enabled_lights(const Gles2Context& context)
{
    int count = 0;
    for (const gles2::Light& light : context.lights)
        count += light.enabled ? 1 : 0;
    return count;
}

// Whether any enabled light can add a highlight with the material at hand.
bool specular_lit(const Gles2Context& context)
{
    const float* m = context.front.specular.v;
    if (m[0] == 0 && m[1] == 0 && m[2] == 0)
        return false;
    for (const gles2::Light& light : context.lights) {
        const float* l = light.specular.v;
        if (light.enabled && (l[0] != 0 || l[1] != 0 || l[2] != 0))
            return true;
    }
    return false;
}

// The shader variant for the state at hand (see gles2::program_variants).
int program_variant(const Gles2Context& context)
{
    int units = (gles2::unit_textured(context, 0) ? gles2::unit0_variant : 0) |
                (gles2::unit_textured(context, 1) ? gles2::unit1_variant : 0);
    if (!context.lighting)
        return units;
    return units + 4 * (1 + 2 * enabled_lights(context) + (specular_lit(context) ? 1 : 0));
}

// Picks the variant for the state at hand and brings its uniforms up to the GL 1.1 state;
// lights and material only exist in the lit variants. False when no program can draw.
bool prepare_program(Gles2Context& context)
{
    int variant = program_variant(context);
    gles2::Program* program = gles2::use_program(context, variant);
    if (program == nullptr)
        return false;
    gles2::SentState& sent = program->sent;
    const gles2::Uniforms& u = program->uniforms;
    bool force = !program->sent_valid;
    program->sent_valid = true;
    if (force || sent.matrix_serial != context.matrix_serial)
        send_matrices(context, u);
    sent.matrix_serial = context.matrix_serial;
    if (!context.lighting)
        return true;
    send_flag(context, u.normalize, sent.normalize, context.normalize, force);
    send_flag(context, u.color_material, sent.color_material, context.color_material, force);
    if (force || sent.light_serial != context.light_serial)
        send_lights(context, u);
    sent.light_serial = context.light_serial;
    if (force || std::memcmp(&sent.material, &context.front, sizeof sent.material) != 0)
        send_material(context, u);
    sent.material = context.front;
    return true;
}

// One upload into the one buffer, grown (doubling) when a draw needs more room.
void upload(Gles2Context& context, const std::vector<Vertex>& vertices)
{
    size_t bytes = vertices.size() * sizeof(Vertex);
    if (bytes > context.buffer_capacity) {
        size_t capacity = context.buffer_capacity == 0 ? 64 * 1024 : context.buffer_capacity;
        while (capacity < bytes)
            capacity *= 2;
        context.es.BufferData(GL_ARRAY_BUFFER, static_cast<std::ptrdiff_t>(capacity), nullptr, GL_STREAM_DRAW);
        context.buffer_capacity = capacity;
    }
    context.es.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<std::ptrdiff_t>(bytes), vertices.data());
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
    const std::vector<Vertex>& vertices = context.pending;
    GLenum mode = context.begin_mode;
    size_t count = vertices.size();
    if (mode == GL_QUADS)
        count -= count % 4;
    if (count == 0 || !prepare_program(context))
        return;
    if (mode != GL_QUADS) {
        upload(context, vertices);
        context.es.DrawArrays(es_mode(mode), 0, static_cast<GLsizei>(count));
    } else if (count / 4 <= max_indexed_quads) {
        reserve_quad_indices(context, count / 4);
        upload(context, vertices);
        context.es.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    } else {
        quads_as_triangles(vertices, context.triangles);
        upload(context, context.triangles);
        context.es.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(context.triangles.size()));
    }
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
