// scene/ground.cpp - the floor tile, the two tile grids and the ground group (third of a frame).
// Tiles set no colour: they show the grey the terrace group left, tex_wand on both units.
#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/mesh_rows.h"
#include "scene/meshes.h"

// Columns s, t, x, y, z.
// clang-format off
static const GLfloat floor_tile_rows[4][5] = {
    {0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {1, 1, 1, 0, 1}, {0, 1, 0, 0, 1},  // y = 0, x 0..1, z 0..1
};
// clang-format on

// One 1 x 1 polygon; binds nothing, leaves unit 0's coordinates at (0, 1).
void draw_floor_tile()
{
    // clang-format off
    glBegin(GL_POLYGON);
        emit_textured_rows(floor_tile_rows, 0, 4);
    glEnd();
    // clang-format on
}

// Tiles at whole x in [x_from, x_to) and z in [z_from, z_to), column by column, z rising.
static void draw_tiles(GLfloat x_from, GLfloat x_to, GLfloat z_from, GLfloat z_to)
{
    glBindTexture(GL_TEXTURE_2D, tex_wand);
    for (GLfloat x = x_from; x < x_to; x += 1) {
        for (GLfloat z = z_from; z < z_to; z += 1) {
            glPushMatrix();
            glTranslatef(x, 0, z);
            draw_floor_tile();
            glPopMatrix();
        }
    }
}

// 117 tiles covering x -4..9, z 2..11; binds tex_wand on the active unit.
void draw_tile_grid_13x9()
{
    draw_tiles(-4, 9, 2, 11);
}

// 300 tiles covering x -1..9, z -20..10; binds tex_wand on the active unit.
void draw_tile_grid_10x30()
{
    draw_tiles(-1, 9, -20, 10);
}

// 717 tiles; the grids overlap at x -4..-3 and 7..9. Leaves unit 0 active, tex_wand on both.
void draw_ground_group()
{
    bind_unit1_then_unit0(tex_wand, tex_wand);

    glPushMatrix();
    draw_tile_grid_13x9();  // drawn with the material the earlier groups left
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glPopMatrix();

    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glTranslatef(-12, 0, 0);
    draw_tile_grid_10x30();
    glPopMatrix();

    glPushMatrix();
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glTranslatef(8, 0, 0);
    draw_tile_grid_10x30();
    glPopMatrix();
}
