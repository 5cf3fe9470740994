// platform/gles2/gles2_glu.cpp - GLU quadrics with their default settings (filled, smooth
// normals pointing outwards, no texture coordinates): gluSphere as one primitive, a triangle
// strip, drawn as any glBegin/glEnd is.
#include <cmath>
#include <new>

#include "platform/gles2/gles2_internal.h"

// The settings gluNewQuadric gives are the only ones the library draws.
struct GLUquadric {
    int draws;  // spheres drawn with it
};

namespace {

const double pi = 3.14159265358979323846;

// The point at stack boundary i (from +z down) and slice boundary j: slices run from +y towards
// +x around the z axis, as GLU documents it; the last slice closes on the first exactly.
void sphere_point(int i, int j, GLint slices, GLint stacks, float out[3])
{
    double rho = i == stacks ? pi : pi * i / stacks;
    double theta = j == slices ? 0.0 : 2 * pi * j / slices;
    double ring = i == stacks ? 0.0 : std::sin(rho);
    out[0] = static_cast<float>(std::sin(theta) * ring);
    out[1] = static_cast<float>(std::cos(theta) * ring);
    out[2] = static_cast<float>(std::cos(rho));
}

// The unit sphere as one triangle strip: stack by stack from +z, each a strip of slices + 1
// pairs of points, joined to the next by two repeated points (triangles without area). Kept
// for the next sphere of the same tessellation.
const std::vector<float>& unit_sphere_strip(Gles2Context& context, GLint slices, GLint stacks)
{
    std::vector<float>& strip = context.sphere_strip;
    if (!strip.empty() && context.sphere_slices == slices && context.sphere_stacks == stacks) return strip;
    strip.clear();
    auto add = [&strip, slices, stacks](int i, int j) {
        float point[3];
        sphere_point(i, j, slices, stacks, point);
        strip.insert(strip.end(), point, point + 3);
    };
    for (int i = 0; i < stacks; i++) {
        if (i > 0) add(i, 0);  // repeats the join
        for (int j = 0; j <= slices; j++) {
            add(i, j);
            add(i + 1, j);
        }
        if (i < stacks - 1) add(i + 1, slices);
    }
    context.sphere_slices = slices;
    context.sphere_stacks = stacks;
    return strip;
}

// The normal GLU's sphere leaves current: that of its last vertex, on the +y side of the stack
// boundary two above the -z pole (one above it for 2 stacks, the +z pole for 1).
gles2::Vec4 last_sphere_normal(GLint stacks)
{
    int i = stacks >= 3 ? stacks - 2 : stacks - 1;
    double rho = pi * i / stacks;
    return {{0, static_cast<float>(std::sin(rho)), static_cast<float>(std::cos(rho)), 0}};
}

}  // namespace

GLUquadric* gles2::impl_gluNewQuadric(void)
{
    return new (std::nothrow) GLUquadric{0};
}

void gles2::impl_gluDeleteQuadric(GLUquadric* quadric)
{
    delete quadric;
}

// Stacks of slices-many quads between the boundaries, those at the poles triangles, drawn as
// one strip with the current colour and texture coordinates. Invalid arguments draw nothing, as
// GLU reports them and draws nothing.
void gles2::impl_gluSphere(Gles2Context& context, GLUquadric* quadric, GLdouble radius, GLint slices,
                           GLint stacks)
{
    if (quadric == nullptr || slices < 2 || stacks < 1 || radius < 0) return;
    quadric->draws++;
    const std::vector<float>& strip = unit_sphere_strip(context, slices, stacks);
    const float r = static_cast<float>(radius);
    gles2::begin_batch(context, GL_TRIANGLE_STRIP);
    for (size_t k = 0; k + 2 < strip.size(); k += 3) {
        const float* unit = &strip[k];
        context.normal = {{unit[0], unit[1], unit[2], 0}};
        gles2::add_vertex(context, unit[0] * r, unit[1] * r, unit[2] * r);
    }
    gles2::end_batch(context);
    context.normal = last_sphere_normal(stacks);
}
