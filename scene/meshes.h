// scene/meshes.h - the meshes and the groups that place them, in scene coordinates.
// Each draw_ takes the GL current state earlier draws left; see each function's comment.
#pragma once

void draw_floor_tile();
void draw_tile_grid_13x9();
void draw_tile_grid_10x30();
void draw_pole();
void draw_lamp_post();
void draw_block();

void draw_slanted_beam();
void draw_terrace_floors();
void draw_terraces();
void draw_beam_row();
void draw_wall_block();
void draw_terrace_building();

void draw_lightmapped_block();

// The groups of a frame, in frame order (each leaves the modelview as it found it).
void draw_block_group();
void draw_terrace_group();
void draw_ground_group();
void draw_lamp_group();
void draw_lightmapped_group();
