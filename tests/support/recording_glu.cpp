// tests/support/recording_glu.cpp - the recording GLU: perspective and look-at as Mesa's GLU
// computes them, quadric objects (with a switch to make creation fail) and spheres, which are
// recorded whole and leave the normal Mesa's GLU leaves.
#include "tests/support/recording_gl_internal.h"

#include <cmath>

struct GLUquadric {
    int serial;  // creation order, for fault lines
};

static std::set<const GLUquadric*> live_quadrics;  // created and not yet deleted
static int quadric_serial = 0;
static int quadric_failures = 0;  // next creations to fail; -1: all

namespace recgl {

void reset_quadrics()
{
    for (const GLUquadric* q : live_quadrics) delete q;
    live_quadrics.clear();
    quadric_failures = 0;
}

}  // namespace recgl

void rec_fail_new_quadric(int count)
{
    quadric_failures = count;
}

int rec_live_quadrics()
{
    return int(live_quadrics.size());
}

RecVec4 rec_sphere_last_normal(GLint stacks)
{
    int j = stacks >= 3 ? stacks - 2 : stacks - 1;
    float angle = static_cast<float>(M_PI * j / stacks);
    return RecVec4{0, std::sin(angle), std::cos(angle), 0};
}

namespace recgl {

void on_gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    c->perspective = RecPerspective{true, fovy, aspect, zNear, zFar, c->matrix_mode};
    recgl::multiply_current(*c, rec_perspective(fovy, aspect, zNear, zFar));
}

void on_gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                  GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ)
{
    RecContext* c = recgl::call_context();
    if (!c) return;
    c->look_at = RecLookAt{true, eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ, c->matrix_mode};
    recgl::multiply_current(*c, rec_look_at(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ));
}

// Needs no context, as in GLU; null while rec_fail_new_quadric says so.
GLUquadric* on_gluNewQuadric(void)
{
    if (quadric_failures != 0) {
        if (quadric_failures > 0) quadric_failures--;
        return nullptr;
    }
    GLUquadric* q = new GLUquadric{++quadric_serial};
    live_quadrics.insert(q);
    return q;
}

void on_gluDeleteQuadric(GLUquadric* quad)
{
    if (!live_quadrics.erase(quad)) {
        recgl::fault(quad ? "gluDeleteQuadric on a quadric not live" : "gluDeleteQuadric(NULL)");
        return;
    }
    delete quad;
}

// Argument checks as GLU's: fewer than 2 slices, no stacks or a negative radius draw nothing.
// A null or deleted quadric would crash GLU; here it is a fault and draws nothing.
void on_gluSphere(GLUquadric* quad, GLdouble radius, GLint slices, GLint stacks)
{
    RecContext* c = recgl::call_context();
    if (!live_quadrics.count(quad)) return recgl::fault("gluSphere with a null or deleted quadric");
    if (!c || slices < 2 || stacks < 1 || radius < 0) return;
    RecPrimitive p = recgl::start_primitive(*c, REC_SPHERE);
    p.closed = true;
    p.centre = recgl::make_vertex(*c, 0, 0, 0);
    p.radius = radius;
    p.slices = slices;
    p.stacks = stacks;
    p.quadric = quad;
    recgl::primitives().push_back(p);
    c->normal = rec_sphere_last_normal(stacks);
}

}  // namespace recgl
