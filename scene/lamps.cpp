// scene/lamps.cpp - the pole, the lamp post (pole, arm, ball, two globes) and the lamp group.
// The lamp group comes fourth in a frame; it leaves the globe colour and the last sphere's normal.
#include <cmath>

#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/mesh_rows.h"
#include "scene/meshes.h"

static const int pole_segments = 30;
static const double pole_radius = 0.1;
static const GLfloat pole_height = 2;
static const double two_pi = 6.283185307179586;

// The pole's 31 edges: edge k at angle k * 2pi / 30; the last repeats the first so the cylinder
// closes exactly.
struct PoleEdges {
    GLfloat x[pole_segments + 1];
    GLfloat z[pole_segments + 1];
};

static PoleEdges compute_pole_edges()
{
    PoleEdges edges;
    for (int k = 0; k < pole_segments; k++) {
        const double theta = k * two_pi / pole_segments;
        edges.x[k] = static_cast<GLfloat>(pole_radius * std::cos(theta));
        edges.z[k] = static_cast<GLfloat>(pole_radius * std::sin(theta));
    }
    edges.x[pole_segments] = edges.x[0];
    edges.z[pole_segments] = edges.z[0];
    return edges;
}

// Black closed cylinder of radius 0.1 from y = 0 to 2, 30 quads between evenly spaced edges.
// Sets the colour to black; leaves unit 0's coordinates alone.
void draw_pole()
{
    // Computed once: the same 31 edges serve the 12 poles and arms of every frame.
    static const PoleEdges edges = compute_pole_edges();

    glColor3f(0, 0, 0);
    // clang-format off
    glBegin(GL_QUADS);
        for (GLfloat i = 0; i < pole_segments; i += 1) {
            const int k = static_cast<int>(i);
            glVertex3f(edges.x[k], pole_height, edges.z[k]);
            glVertex3f(edges.x[k], 0, edges.z[k]);
            glVertex3f(edges.x[k + 1], 0, edges.z[k + 1]);
            glVertex3f(edges.x[k + 1], pole_height, edges.z[k + 1]);
        }
    glEnd();
    // clang-format on
}

// A GLU sphere of 20 slices and stacks with a quadric of its own, released right after, so no
// quadric outlives a GL context. Without one (GLU out of memory) the sphere is left out.
static void draw_sphere(GLdouble radius)
{
    GLUquadric* quadric = gluNewQuadric();
    if (quadric == NULL) {
        return;
    }
    gluSphere(quadric, radius, 20, 20);
    gluDeleteQuadric(quadric);
}

// Pole, arm along z at height 1.9, grey ball on top, two yellowish globes on the arm's ends.
// Leaves colour (0.93, 0.9, 0.66), front ambient and shininess set, the last sphere's normal.
void draw_lamp_post()
{
    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    draw_pole();
    glPopMatrix();

    // Scaled, then turned, then moved: a bar from z -0.5 to 0.5 crossing the pole below its top.
    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glTranslatef(0, 1.9f, -0.5f);
    glRotatef(90, 1, 0, 0);
    glScalef(0.5f, 0.5f, 0.2f);
    draw_pole();
    glPopMatrix();

    // The spheres have no texture coordinates: they sample at what the last ground tile left.
    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glColor3f(0.85f, 0.85f, 0.85f);
    glTranslatef(0, 1.9f, 0);
    draw_sphere(0.12);
    glPopMatrix();

    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_SHININESS, material_shininess);
    glColor3f(0.93f, 0.9f, 0.66f);
    glTranslatef(0, 2.05f, 0.45f);
    draw_sphere(0.15);
    glPopMatrix();

    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_SHININESS, material_shininess);
    glColor3f(0.93f, 0.9f, 0.66f);
    glTranslatef(0, 2.05f, -0.45f);
    draw_sphere(0.15);
    glPopMatrix();
}

// (x, z) of each post in scene coordinates: two rows of three.
// clang-format off
static const GLfloat lamp_places[6][2] = {
    {-5, 0}, {-5, -4}, {-5, -8},  // row at x = -5
    {9, 0},  {9, -4},  {9, -8},   // row at x = 9
};
// clang-format on

// Leaves unit 0 active, tex_wall on both units.
void draw_lamp_group()
{
    bind_unit1_then_unit0(tex_wall, tex_wall);
    for (const auto& place : lamp_places) {
        glPushMatrix();
        glTranslatef(place[0], 0, place[1]);
        draw_lamp_post();
        glPopMatrix();
    }
}
