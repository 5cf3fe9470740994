// scene/frame.cpp - one frame: clear, camera, both texture units, scene offset, five groups.
// Sets no colour, coordinates or normal: the groups inherit those from the previous frame
// (or GL's initial values in a new context), so the block group is white only in a first frame.
#include "scene/frame.h"

#include "render/render_state.h"
#include "render/scene_textures.h"
#include "scene/camera.h"
#include "scene/meshes.h"

// Leaves unit 0 active, tex_wall on both units and the modelview at camera times scene offset.
bool draw_scene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glEnable(GL_NORMALIZE);
    place_camera();

    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex_wall);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex_light3);
    // Unit 1 ends up with tex_wall and stays active into the block group.
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, tex_wall);

    glTranslatef(30, 0, 40);  // scene origin in camera coordinates

    draw_block_group();
    draw_terrace_group();
    draw_ground_group();
    draw_lamp_group();
    draw_lightmapped_group();

    glBindTexture(GL_TEXTURE_2D, tex_wall);  // unit 0: the lightmapped group left it active
    return true;
}
