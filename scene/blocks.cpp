// scene/blocks.cpp - the low textured block and the block group, the first group of a frame.
// The blocks set no colour: they show the colour the previous frame left (white in a first frame).
#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/mesh_rows.h"
#include "scene/meshes.h"

// Columns s, t, x, y, z. Shared by the plain blocks and the terrace wall.
// clang-format off
const GLfloat box_rows[24][5] = {
    {0, 0, 1, 1, -1}, {1, 0, -1, 1, -1}, {1, 1, -1, 1, 1}, {0, 1, 1, 1, 1},      // top
    {0, 0, 1, 0, 1},  {1, 0, -1, 0, 1},  {1, 1, -1, 0, -1}, {0, 1, 1, 0, -1},    // bottom
    {0, 0, 1, 1, 1},  {1, 0, -1, 1, 1},  {1, 1, -1, 0, 1},  {0, 1, 1, 0, 1},     // z = 1
    {0, 0, 1, 0, -1}, {1, 0, -1, 0, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1},    // z = -1
    {0, 0, -1, 1, 1}, {1, 0, -1, 1, -1}, {1, 1, -1, 0, -1}, {0, 1, -1, 0, 1},    // x = -1
    {0, 0, 1, 1, -1}, {1, 0, 1, 1, 1},   {1, 1, 1, 0, 1},   {0, 1, 1, 0, -1},    // x = 1
};
// clang-format on

// Box x -1..1, y 0..1, z -1..1. Binds tex_wall on the active unit (unit 1 in the frame);
// leaves unit 0's coordinates at (0, 1).
void draw_block()
{
    glBindTexture(GL_TEXTURE_2D, tex_wall);
    // clang-format off
    glBegin(GL_QUADS);
        emit_textured_rows(box_rows, 0, 24);
    glEnd();
    // clang-format on
}

// Scale (where given) comes before the translation, so the translation is in scaled units.
// clang-format off
static const struct {
    bool scaled;
    GLfloat scale[3];
    GLfloat move[3];
} block_places[5] = {
    {false, {0, 0, 0}, {-3, 0, 8}},          // x -4..-2, z 7..9
    {false, {0, 0, 0}, {-3, 0, 2}},          // x -4..-2, z 1..3
    {true, {2, 1.2f, 0.5f}, {0, 0, 4}},      // x -2..2, z 1.5..2.5, 1.2 high
    {true, {2, 1.2f, 0.5f}, {2, 0, 4}},      // x 2..6, z 1.5..2.5
    {true, {0.5f, 1.2f, 0.5f}, {13, 0, 4}},  // x 6..7, z 1.5..2.5
};
// clang-format on

// Makes no bind or unit switch of its own: each block binds on unit 1, left active by the set-up.
void draw_block_group()
{
    for (const auto& place : block_places) {
        glPushMatrix();
        glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
        if (place.scaled) {
            glScalef(place.scale[0], place.scale[1], place.scale[2]);
        }
        glTranslatef(place.move[0], place.move[1], place.move[2]);
        draw_block();
        glPopMatrix();
    }
}
