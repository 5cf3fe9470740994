// scene/terrace.cpp - the terrace building (seven slanted beams, three terraces, a back wall)
// and the terrace group, second in a frame. Leaves unit 0 active and tex_wall on both units.
#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/mesh_rows.h"
#include "scene/meshes.h"

// Columns s, t, x, y, z. Cross-section (0,0), (1.5,0), (-3,8), (-4.5,8), 0.3 deep in z.
// clang-format off
static const GLfloat slanted_beam_rows[24][5] = {
    {0, 0, 0, 0, 0},    {1, 0, 1.5f, 0, 0},    {1, 1, 1.5f, 0, 0.3f}, {0, 1, 0, 0, 0.3f},     // bottom
    {0, 0, 0, 0, 0},    {1, 0, 1.5f, 0, 0},    {1, 1, -3, 8, 0},      {0, 1, -4.5f, 8, 0},    // side z = 0
    {0, 0, 1.5f, 0, 0}, {1, 0, 1.5f, 0, 0.3f}, {1, 1, -3, 8, 0.3f},   {0, 1, -3, 8, 0},       // front slope
    {0, 0, 0, 0, 0.3f}, {1, 0, 1.5f, 0, 0.3f}, {1, 1, -3, 8, 0.3f},   {0, 1, -4.5f, 8, 0.3f}, // side z = 0.3
    {0, 0, 0, 0, 0},    {1, 0, 0, 0, 0.3f},    {1, 1, -4.5f, 8, 0.3f}, {0, 1, -4.5f, 8, 0},   // rear slope
    {0, 0, -3, 8, 0},   {1, 0, -4.5f, 8, 0},   {1, 1, -4.5f, 8, 0.3f}, {0, 1, -3, 8, 0.3f},   // top
};
// clang-format on

// Heights of the three terraces.
static const GLfloat low = 2.64f;
static const GLfloat mid = 5.28f;
static const GLfloat top = 7.04f;

// Columns s, t, x, y, z: a slab from its front edge back to x = -4.5, z 4..-8.
// clang-format off
static const GLfloat terrace_floor_rows[12][5] = {
    {0, 0, 0, low, 4}, {1, 0, -4.5f, low, 4}, {1, 1, -4.5f, low, -8}, {0, 1, 0, low, -8},  // lowest
    {0, 0, -1.5f, mid, 4}, {1, 0, -4.5f, mid, 4}, {1, 1, -4.5f, mid, -8}, {0, 1, -1.5f, mid, -8},  // middle
    {0, 0, -2.5f, top, 4}, {1, 0, -4.5f, top, 4}, {1, 1, -4.5f, top, -8}, {0, 1, -2.5f, top, -8},  // highest
};
// clang-format on

// Columns s, t, x, y, z: a strip rising 0.5 back from each slab's front edge.
// clang-format off
static const GLfloat terrace_strip_rows[12][5] = {
    {0, 0, 0, low, 4}, {1, 0, -0.5f, 3.52f, 4}, {1, 1, -0.5f, 3.52f, -8}, {0, 1, 0, low, -8},  // lowest
    {0, 0, -1.5f, mid, 4}, {1, 0, -2, 6.16f, 4}, {1, 1, -2, 6.16f, -8}, {0, 1, -1.5f, mid, -8},  // middle
    {0, 0, -2.5f, top, 4}, {1, 0, -3, 8, 4}, {1, 1, -3, 8, -8}, {0, 1, -2.5f, top, -8},  // highest
};
// clang-format on

// Binds tex_wall on the active unit (unit 1 in the first building, unit 0 in the second);
// leaves the grey colour and unit 0's coordinates at (0, 1).
void draw_slanted_beam()
{
    glBindTexture(GL_TEXTURE_2D, tex_wall);
    // clang-format off
    glBegin(GL_QUADS);
        glColor3f(0.745f, 0.745f, 0.745f);
        emit_textured_rows(slanted_beam_rows, 0, 24);
    glEnd();
    // clang-format on
}

// tex_light3 over tex_boden; sets no colour, so the slabs take the strips' grey.
void draw_terrace_floors()
{
    bind_unit1_then_unit0(tex_boden, tex_light3);
    glPushMatrix();
    // clang-format off
    glBegin(GL_QUADS);
        emit_textured_rows(terrace_floor_rows, 0, 12);
    glEnd();
    // clang-format on
    glPopMatrix();
}

// The three strips, then the slabs; ends with tex_wall on both units, unit 0 active.
void draw_terraces()
{
    bind_unit1_then_unit0(tex_wall, tex_wall);
    glPushMatrix();
    // clang-format off
    glBegin(GL_QUADS);
        glColor3f(0.745f, 0.745f, 0.745f);
        emit_textured_rows(terrace_strip_rows, 0, 12);
    glEnd();
    // clang-format on
    glPopMatrix();
    draw_terrace_floors();
    bind_unit1_then_unit0(tex_boden, tex_light3);
    bind_unit1_then_unit0(tex_wall, tex_wall);
}

// Seven beams 2 apart at z 4 .. -8 (the bound is exclusive: none at -10), then the terraces.
void draw_beam_row()
{
    glBindTexture(GL_TEXTURE_2D, tex_wall);
    for (GLfloat i = -2; i < 5; i += 1) {
        const GLfloat z = static_cast<GLfloat>(i * -2.0);
        glPushMatrix();
        glTranslatef(-8, 0, z);
        draw_slanted_beam();
        glPopMatrix();
    }
    glPushMatrix();
    glTranslatef(-8, 0, 0);
    draw_terraces();
    glPopMatrix();
}

// The box of draw_block in grey; its face x = 1 carries tex_boden on unit 1 instead of tex_wall.
void draw_wall_block()
{
    bind_unit1_then_unit0(tex_wall, tex_wall);
    glPushMatrix();
    // clang-format off
    glBegin(GL_QUADS);
        glColor3f(0.745f, 0.745f, 0.745f);    // before the first vertex
        emit_textured_rows(box_rows, 0, 20);  // five faces
    glEnd();
    // clang-format on
    glPopMatrix();
    // The face towards the beams gets the floor pattern on unit 1.
    bind_unit1_then_unit0(tex_boden, tex_wall);
    glPushMatrix();
    // clang-format off
    glBegin(GL_QUADS);
        emit_textured_rows(box_rows, 20, 4);  // face x = 1
    glEnd();
    // clang-format on
    glPopMatrix();
    bind_unit1_then_unit0(tex_wall, tex_wall);
}

// Beams x -12.5..-6.5 and the wall x -20..-12 of the building's own coordinates.
void draw_terrace_building()
{
    glPushMatrix();
    draw_beam_row();
    glPopMatrix();

    // Scale first: the translation is in scaled units, so the wall spans x -20..-12.
    glPushMatrix();
    glScalef(4, 8, 6.15f);
    glTranslatef(-4, 0, -0.3f);
    draw_wall_block();
    glPopMatrix();
}

// The second building is turned, then moved in the turned frame: its beams face the first's.
void draw_terrace_group()
{
    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    draw_terrace_building();
    glPopMatrix();

    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glRotatef(180, 0, 1, 0);
    glTranslatef(-4, 0, 7);
    draw_terrace_building();
    glPopMatrix();
}
