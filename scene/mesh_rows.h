// scene/mesh_rows.h - helpers the mesh files share: the per-vertex pair of a row table, the
// two-unit bind, and the box table that the plain blocks and the terrace wall both walk.
#pragma once

#include "render/render_state.h"

// Columns s, t, x, y, z: faces top, bottom, z = 1, z = -1, x = -1, x = 1 (defined in blocks.cpp).
extern const GLfloat box_rows[24][5];  // draw_block and draw_wall_block

// Issues rows first .. first + count - 1: unit 0's coordinates, then the vertex. Call between
// glBegin and glEnd; leaves unit 0's coordinates at the last row's (s, t).
inline void emit_textured_rows(const GLfloat (*rows)[5], int first, int count)
{
    for (int n = first; n < first + count; n++) {
        glTexCoord2f(rows[n][0], rows[n][1]);
        glVertex3f(rows[n][2], rows[n][3], rows[n][4]);
    }
}

// Binds on unit 1, then on unit 0, and leaves unit 0 active.
inline void bind_unit1_then_unit0(GLuint unit1_texture, GLuint unit0_texture)
{
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, unit1_texture);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, unit0_texture);
}
