// platform/gles2/gles2_draw.cpp - glBegin/glEnd: the vertices of one primitive are gathered with
// the current attributes, and consecutive primitives of equal state join one run, whatever their
// modelview: one draw for the run, its vertices taken to eye coordinates on the CPU and cut into
// indexed triangles (or lines). Each run of a frame keeps buffers of its own on ES across frames:
// a run made of the same primitives as the one drawn in its place last frame is drawn from them
// as it is, one that differs uploads only the range that changed. Browsers' WebGL spends far
// more on each draw and upload than on the vertices themselves.
#include <cstring>

#include "platform/gles2/gles2_internal.h"

using gles2::Vertex;

namespace {

bool supported_mode(GLenum mode)
{
    return mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == GL_QUADS ||
           mode == GL_QUAD_STRIP || mode == GL_POLYGON || mode == GL_POINTS || mode == GL_LINES ||
           mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

bool line_mode(GLenum mode)
{
    return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

const size_t max_run_vertices = 65536;  // 16-bit indices

// The primitive's triangles (or lines) as indices into its vertices, in GL's order and
// orientation: strips alternate so that every triangle keeps the strip's winding, fans and
// polygons turn about the first vertex, and a quad (a, b, c, d) is cut along b-d, as Mesa cuts
// it (the same diagonal keeps the colours interpolated across a lit quad the same). Triangles
// without area draw nothing and are left out.
void primitive_indices(GLenum mode, const Vertex* v, size_t n, std::vector<unsigned>& out)
{
    out.clear();
    auto triangle = [&v, &out](size_t a, size_t b, size_t c) {
        auto same = [&v](size_t x, size_t y) {
            return std::memcmp(v[x].position, v[y].position, sizeof v[x].position) == 0;
        };
        if (same(a, b) || same(b, c) || same(a, c)) return;
        out.push_back(static_cast<unsigned>(a));
        out.push_back(static_cast<unsigned>(b));
        out.push_back(static_cast<unsigned>(c));
    };
    auto line = [&out](size_t a, size_t b) {
        out.push_back(static_cast<unsigned>(a));
        out.push_back(static_cast<unsigned>(b));
    };
    switch (mode) {
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3) triangle(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < n; i++) {
            if (i % 2 == 0)
                triangle(i, i + 1, i + 2);
            else
                triangle(i + 1, i, i + 2);
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (size_t i = 1; i + 1 < n; i++) triangle(0, i, i + 1);
        break;
    case GL_QUADS:
        for (size_t q = 0; q + 3 < n; q += 4) {
            triangle(q, q + 1, q + 3);
            triangle(q + 1, q + 2, q + 3);
        }
        break;
    case GL_QUAD_STRIP:
        // Quad i is (2i, 2i+1, 2i+3, 2i+2): as the triangle strip of the same vertices draws it.
        for (size_t i = 0; i + 3 < n; i += 2) {
            triangle(i, i + 1, i + 2);
            triangle(i + 2, i + 1, i + 3);
        }
        break;
    case GL_LINES:
        for (size_t i = 0; i + 1 < n; i += 2) line(i, i + 1);
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (size_t i = 0; i + 1 < n; i++) line(i, i + 1);
        if (mode == GL_LINE_LOOP && n > 2) line(n - 1, 0);
        break;
    default: break;  // points draw nothing: ES leaves a point's size to the shader, which has none
    }
}

// Positions and normals to eye coordinates, as GL's vertex stage takes them: the shaders then
// draw with an identity modelview. A modelview that is not affine (not seen from the program)
// gives positions divided by their w.
void to_eye(const gles2::Mat4& m, const float n[9], const Vertex* from, size_t count, Vertex* to)
{
    bool affine = m.m[3] == 0 && m.m[7] == 0 && m.m[11] == 0 && m.m[15] == 1;
    for (size_t i = 0; i < count; i++) {
        Vertex vertex = from[i];
        float x = vertex.position[0], y = vertex.position[1], z = vertex.position[2];
        float eye[4];
        for (int r = 0; r < 4; r++) eye[r] = m.m[r] * x + m.m[4 + r] * y + m.m[8 + r] * z + m.m[12 + r];
        for (int r = 0; r < 3; r++) vertex.position[r] = affine ? eye[r] : eye[r] / eye[3];
        float nx = vertex.normal[0], ny = vertex.normal[1], nz = vertex.normal[2];
        for (int r = 0; r < 3; r++) vertex.normal[r] = n[r] * nx + n[3 + r] * ny + n[6 + r] * nz;
        to[i] = vertex;
    }
}

// The run's vertices in eye coordinates and its indices, made from its primitives.
void make_run(Gles2Context& context)
{
    context.run_vertices.resize(context.run_given.size());
    context.run_indices.clear();
    const gles2::Mat4* last = nullptr;
    float normals[9];
    for (const gles2::Block& block : context.run_blocks) {
        const Vertex* given = &context.run_given[block.first];
        if (last == nullptr || std::memcmp(last, &block.modelview, sizeof *last) != 0)
            gles2::normal_matrix(block.modelview, normals);
        last = &block.modelview;
        to_eye(block.modelview, normals, given, block.count, &context.run_vertices[block.first]);
        primitive_indices(block.mode, given, block.count, context.block_indices);
        for (unsigned index : context.block_indices)
            context.run_indices.push_back(static_cast<unsigned short>(block.first + index));
    }
}

// Makes `buffer` hold `data`, whose copy in `kept` is what it holds now: a new size is a new
// upload, the same size uploads the range from the first to the last element that differ.
template <typename Element>
void update_buffer(const EsFunctions& es, GLenum target, GLuint buffer, std::vector<Element>& kept,
                   const std::vector<Element>& data)
{
    es.BindBuffer(target, buffer);
    size_t n = data.size();
    if (kept.size() != n) {
        es.BufferData(target, static_cast<std::ptrdiff_t>(n * sizeof(Element)), data.data(), GL_STATIC_DRAW);
        kept = data;
        return;
    }
    size_t first = 0;
    while (first < n && std::memcmp(&kept[first], &data[first], sizeof(Element)) == 0) first++;
    if (first == n) return;
    size_t last = n;
    while (last > first && std::memcmp(&kept[last - 1], &data[last - 1], sizeof(Element)) == 0) last--;
    es.BufferSubData(target, static_cast<std::ptrdiff_t>(first * sizeof(Element)),
                     static_cast<std::ptrdiff_t>((last - first) * sizeof(Element)), &data[first]);
    std::memcpy(&kept[first], &data[first], (last - first) * sizeof(Element));
}

void open_run(Gles2Context& context, const gles2::DrawState& state)
{
    context.run_open = true;
    context.run_state = state;
    context.run_lights = context.packed;
    context.run_given.clear();
    context.run_blocks.clear();
}

// Appends a primitive to the open run, flushing first when its state differs or the run has no
// room left for it (it has at most max_run_vertices vertices).
void add_block(Gles2Context& context, const gles2::DrawState& state, GLenum mode, const Vertex* vertices,
               size_t count)
{
    if (context.run_open && std::memcmp(&context.run_state, &state, sizeof state) != 0) gles2::flush(context);
    if (context.run_open && context.run_given.size() + count > max_run_vertices) gles2::flush(context);
    if (!context.run_open) open_run(context, state);
    gles2::Block block;
    block.mode = mode;
    block.first = static_cast<unsigned>(context.run_given.size());
    block.count = static_cast<unsigned>(count);
    block.modelview = context.modelview.entries[context.modelview.depth - 1];
    context.run_blocks.push_back(block);
    context.run_given.insert(context.run_given.end(), vertices, vertices + count);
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
    GLenum mode = context.begin_mode;
    std::vector<Vertex>& pending = context.pending;
    size_t minimum = mode == GL_QUADS ? 4 : line_mode(mode) ? 2 : mode == GL_POINTS ? pending.size() + 1 : 3;
    if (pending.size() < minimum)
        return;  // nothing to draw (points never: ES leaves their size to the shader, which has none)
    DrawState state = draw_state(context, line_mode(mode) ? GL_LINES : GL_TRIANGLES);
    if (pending.size() <= max_run_vertices)
        return add_block(context, state, mode, pending.data(), pending.size());
    // Beyond the indices' reach: separate triangles (or lines), in runs of their own.
    primitive_indices(mode, pending.data(), pending.size(), context.block_indices);
    std::vector<Vertex> separate;
    for (unsigned index : context.block_indices) separate.push_back(pending[index]);
    GLenum separate_mode = line_mode(mode) ? GL_LINES : GL_TRIANGLES;
    size_t chunk = separate_mode == GL_LINES ? max_run_vertices : max_run_vertices / 3 * 3;
    for (size_t first = 0; first < separate.size(); first += chunk) {
        size_t count = separate.size() - first < chunk ? separate.size() - first : chunk;
        add_block(context, state, separate_mode, &separate[first], count);
    }
}

void flush(Gles2Context& context)
{
    if (!context.run_open) return;
    context.run_open = false;
    if (context.lost) return;  // nothing would show; the slots' copies stay what ES had
    if (!prepare_program(context, context.run_state, context.run_lights)) return;
    if (context.next_slot == context.slots.size()) context.slots.push_back(Slot{0, 0, {}, {}, {}, {}});
    Slot& slot = context.slots[context.next_slot++];
    const EsFunctions& es = context.es;
    if (slot.vertex_buffer == 0) {
        es.GenBuffers(1, &slot.vertex_buffer);
        es.GenBuffers(1, &slot.index_buffer);
    }
    bool same =
        slot.given.size() == context.run_given.size() && slot.blocks.size() == context.run_blocks.size() &&
        std::memcmp(slot.given.data(), context.run_given.data(), slot.given.size() * sizeof(Vertex)) == 0 &&
        std::memcmp(slot.blocks.data(), context.run_blocks.data(), slot.blocks.size() * sizeof(Block)) == 0;
    if (same) {
        es.BindBuffer(GL_ARRAY_BUFFER, slot.vertex_buffer);
        es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.index_buffer);
    } else {
        make_run(context);
        update_buffer(es, GL_ARRAY_BUFFER, slot.vertex_buffer, slot.vertices, context.run_vertices);
        update_buffer(es, GL_ELEMENT_ARRAY_BUFFER, slot.index_buffer, slot.indices, context.run_indices);
        // Copies, not swaps: each slot keeps storage of its own run's size (a swap would pass the
        // largest run's storage round every slot).
        slot.given = context.run_given;
        slot.blocks = context.run_blocks;
    }
    if (slot.indices.empty()) return;  // only triangles without area
    point_attributes(context);
    es.DrawElements(context.run_state.es_mode, static_cast<GLsizei>(slot.indices.size()), GL_UNSIGNED_SHORT,
                    nullptr);
}

void start_frame(Gles2Context& context)
{
    flush(context);
    context.next_slot = 0;
}

void forget_buffers(Gles2Context& context)
{
    context.slots.clear();
    context.next_slot = 0;
}

}  // namespace gles2

void gles2::impl_glBegin(Gles2Context& context, GLenum mode)
{
    if (!supported_mode(mode)) return gles2::raise(context, GL_INVALID_ENUM);
    gles2::begin_batch(context, mode);
}

void gles2::impl_glEnd(Gles2Context& context)
{
    if (!context.in_begin) return gles2::raise(context, GL_INVALID_OPERATION);
    gles2::end_batch(context);
}

// Outside glBegin/glEnd a vertex has no primitive to join: GL leaves that undefined, here it is
// dropped.
void gles2::impl_glVertex3f(Gles2Context& context, GLfloat x, GLfloat y, GLfloat z)
{
    if (context.in_begin) gles2::add_vertex(context, x, y, z);
}

void gles2::impl_glTexCoord2f(Gles2Context& context, GLfloat s, GLfloat t)
{
    context.texcoord[0][0] = s;
    context.texcoord[0][1] = t;
}
