// scene/lightmapped.cpp - the block with tex_light3 laid over tex_wall on one face, and the
// lightmapped group, last in a frame. The only draw that gives unit 1 coordinates: it leaves (1, 1).
#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/mesh_rows.h"
#include "scene/meshes.h"

// Columns s, t, x, y, z; both units get the same (s, t).
// clang-format off
static const GLfloat lightmapped_face_rows[4][5] = {
    {0, 1, 1, 1, -1}, {0, 0, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 0, -1},  // x = 1
};
// clang-format on

// Columns s, t, x, y, z; unit 0 only.
// clang-format off
static const GLfloat lightmapped_plain_rows[20][5] = {
    {0, 0, 1, 1, -1}, {1, 0, -1, 1, -1}, {1, 1, -1, 1, 1},  {0, 1, 1, 1, 1},   // top, y = 1
    {0, 0, 1, 0, 1},  {1, 0, -1, 0, 1},  {1, 1, -1, 0, -1}, {0, 1, 1, 0, -1},  // bottom, y = 0
    {0, 0, 1, 0, -1}, {1, 0, -1, 0, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1},  // back, z = -1
    {0, 0, -1, 1, 1}, {1, 0, -1, 1, -1}, {1, 1, -1, 0, -1}, {0, 1, -1, 0, 1},  // left, x = -1
    {0, 0, 1, 1, 1},  {1, 0, -1, 1, 1},  {1, 1, -1, 0, 1},  {0, 1, 1, 0, 1},   // front, z = 1
};
// clang-format on

// Box x -1..1, y 0..1, z -1..1 in the current colour. The face x = 1 shows tex_light3 (unit 0)
// over tex_wall (unit 1); the other five show tex_wall, with unit 1 fixed at the (1, 1) the face
// left. Leaves unit 0 active and tex_wall on both units.
void draw_lightmapped_block()
{
    glBindTexture(GL_TEXTURE_2D, tex_wall);  // replaced by the unit 0 bind below when unit 0 is active
    bind_unit1_then_unit0(tex_wall, tex_light3);
    glPushMatrix();
    // clang-format off
    glBegin(GL_QUADS);
        for (const auto& row : lightmapped_face_rows) {
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, row[0], row[1]);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, row[0], row[1]);
            glVertex3f(row[2], row[3], row[4]);
        }
    glEnd();
    // clang-format on
    glPopMatrix();
    bind_unit1_then_unit0(tex_wall, tex_wall);
    glPushMatrix();
    // clang-format off
    glBegin(GL_QUADS);
        emit_textured_rows(lightmapped_plain_rows, 0, 20);
    glEnd();
    // clang-format on
    glPopMatrix();
}

// Every block is scaled by (0.5, 1, 2) before its translation, so the translation is in scaled
// units; the second row is turned first, so it faces away from the first.
// clang-format off
static const struct {
    bool turned;
    GLfloat move[3];
} lightmapped_places[6] = {
    {false, {15, 0, 0}},     // x 7..8, z -2..2
    {false, {15, 0, -2}},    // x 7..8, z -6..-2
    {false, {15, 0, -4}},    // x 7..8, z -10..-6
    {true, {6.5f, 0, 0.5f}}, // x -3.75..-2.75, z -3..1
    {true, {6.5f, 0, 2.5f}}, // x -3.75..-2.75, z -7..-3
    {true, {6.5f, 0, 4.5f}}, // x -3.75..-2.75, z -11..-7
};
// clang-format on

// Sets the grey that the next frame's block group will inherit.
void draw_lightmapped_group()
{
    glColor3f(0.745f, 0.745f, 0.745f);
    for (const auto& place : lightmapped_places) {
        glPushMatrix();
        glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
        if (place.turned) {
            glRotatef(180, 0, 1, 0);
        }
        glScalef(0.5f, 1, 2);
        glTranslatef(place.move[0], place.move[1], place.move[2]);
        draw_lightmapped_block();
        glPopMatrix();
    }
}
