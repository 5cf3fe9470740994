// platform/gles2/gles2_draw.cpp - glBegin/glEnd: the vertices of one primitive are gathered with
// the current attributes and drawn with one buffer upload and one draw call, after the uniforms
// that changed since the previous draw (gles2_uniforms.cpp). ES draws strips, fans and separate
// triangles itself; polygons go as fans, quad strips as triangle strips and quads through a
// shared index buffer.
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

// One upload into the one buffer, grown (doubling) when a draw needs more room.
void upload(Gles2Context& context, const std::vector<Vertex>& vertices)
{
    size_t bytes = vertices.size() * sizeof(Vertex);
    if (bytes > context.buffer_capacity) {
        size_t capacity = context.buffer_capacity == 0 ? 64 * 1024 : context.buffer_capacity;
        while (capacity < bytes)
            capacity *= 2;
        context.es.BufferData(GL_ARRAY_BUFFER, static_cast<std::ptrdiff_t>(capacity), nullptr,
                              GL_STREAM_DRAW);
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
    if (mode == GL_POINTS)
        count = 0;  // ES leaves a point's size to the shader, which has none to give
    if (count == 0 || !gles2::prepare_program(context))
        return;
    if (mode != GL_QUADS) {
        upload(context, vertices);
        context.es.DrawArrays(es_mode(mode), 0, static_cast<GLsizei>(count));
    } else if (count / 4 <= max_indexed_quads) {
        reserve_quad_indices(context, count / 4);
        upload(context, vertices);
        GLsizei indices = static_cast<GLsizei>(count / 4 * 6);
        context.es.DrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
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
