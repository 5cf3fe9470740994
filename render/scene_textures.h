// render/scene_textures.h - the four scene textures of the current GL context.
#pragma once

#include "render/gl_profile.h"

extern GLuint tex_wall;    // data/wall.bmp: blocks, beams, lamp posts, walls
extern GLuint tex_boden;   // data/boden.bmp: terrace floor slabs (unit 1)
extern GLuint tex_wand;    // data/wand.bmp: ground tiles
extern GLuint tex_light3;  // data/light3.bmp: the light map laid over wall and floor

// Reads the four images and makes the four textures; on any failure ends the process.
void load_scene_textures();
