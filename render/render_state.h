// render/render_state.h - per-context fixed GL state, the lamp lights, the material constants
// and the two multitexture entry points of the current context.
#pragma once

#include "render/gl_profile.h"

extern const GLfloat ambient_light[4];       // ambient colour of GL_LIGHT6
extern const GLfloat lamp_diffuse[5][4];     // diffuse of GL_LIGHT1..5, row n-1 for light n
extern const GLfloat lamp_position[5][4];    // eye-space position of GL_LIGHT1..5
extern const GLfloat material_ambient[4];    // front ambient, set by the scene's meshes
extern const GLfloat material_shininess[1];  // front shininess, set by the lamp globes

extern ActiveTextureArbProc glActiveTextureARB;      // looked up in every new context
extern MultiTexCoord2fArbProc glMultiTexCoord2fARB;  // looked up in every new context

// Runs once per new context, with the modelview at the identity; loads the scene textures.
// False only when an entry point of GL_ARB_multitexture is missing.
bool init_render_state();
