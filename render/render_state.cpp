// render/render_state.cpp - the fixed GL state of every new context: shading, clear values,
// depth, the ambient light and the five lamps, the multitexture entry points and the textures.
// Leaves GL_LIGHTING off, GL_TEXTURE_2D on for unit 0 and tex_light3 bound there.
#include "render/render_state.h"

#include "render/scene_textures.h"

const GLfloat ambient_light[4] = {0.6f, 0.6f, 0.6f, 1.0f};
// clang-format off
const GLfloat lamp_diffuse[5][4] = {
    {0.96f, 0.9f, 0.54f, 1.0f},  // GL_LIGHT1
    {0.96f, 0.9f, 0.54f, 1.0f},  // GL_LIGHT2
    {0.96f, 0.9f, 0.54f, 1.0f},  // GL_LIGHT3
    {0.96f, 0.9f, 0.54f, 1.0f},  // GL_LIGHT4
    {0.96f, 0.9f, 0.54f, 1.0f},  // GL_LIGHT5
};
// clang-format on
// Positional lights, given under the identity modelview: they stay fixed relative to the eye.
// clang-format off
const GLfloat lamp_position[5][4] = {
    {-5.0f, 0.8f,   0.0f, 1.0f},  // GL_LIGHT1
    {-5.0f, 0.8f,  -5.0f, 1.0f},  // GL_LIGHT2
    {13.0f, 0.8f,   0.0f, 1.0f},  // GL_LIGHT3
    {13.0f, 0.8f,  -5.0f, 1.0f},  // GL_LIGHT4
    {13.0f, 0.8f, -10.0f, 1.0f},  // GL_LIGHT5
};
// clang-format on
const GLfloat material_ambient[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const GLfloat material_shininess[1] = {100.0f};

ActiveTextureArbProc glActiveTextureARB = nullptr;
MultiTexCoord2fArbProc glMultiTexCoord2fARB = nullptr;

// WGL hands out a generic PROC; void (*)() is the type any function pointer converts through
// without a cast-function-type warning.
typedef void (*GenericProc)();

// An entry point of the current context, or null.
static GenericProc look_up(const char* name)
{
    return reinterpret_cast<GenericProc>(wglGetProcAddress(name));
}

// Shading, clear values, depth test and the perspective hint.
static void set_fixed_state()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

// The ambient-only GL_LIGHT6 and the five lamps; needs the identity modelview for the positions.
static void set_lights()
{
    glLightfv(GL_LIGHT6, GL_AMBIENT, ambient_light);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, lamp_diffuse[0]);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, lamp_diffuse[1]);
    glLightfv(GL_LIGHT3, GL_DIFFUSE, lamp_diffuse[2]);
    glLightfv(GL_LIGHT4, GL_DIFFUSE, lamp_diffuse[3]);
    glLightfv(GL_LIGHT5, GL_DIFFUSE, lamp_diffuse[4]);
    glEnable(GL_LIGHT6);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT2);
    glEnable(GL_LIGHT3);
    glEnable(GL_LIGHT4);
    glEnable(GL_LIGHT5);
    glLightfv(GL_LIGHT1, GL_POSITION, lamp_position[0]);
    glLightfv(GL_LIGHT2, GL_POSITION, lamp_position[1]);
    glLightfv(GL_LIGHT3, GL_POSITION, lamp_position[2]);
    glLightfv(GL_LIGHT4, GL_POSITION, lamp_position[3]);
    glLightfv(GL_LIGHT5, GL_POSITION, lamp_position[4]);
}

bool init_render_state()
{
    set_fixed_state();
    set_lights();
    glActiveTextureARB = reinterpret_cast<ActiveTextureArbProc>(look_up("glActiveTextureARB"));
    glMultiTexCoord2fARB = reinterpret_cast<MultiTexCoord2fArbProc>(look_up("glMultiTexCoord2fARB"));
    // Every frame calls both: without the extension the scene cannot be drawn.
    if (glActiveTextureARB == nullptr || glMultiTexCoord2fARB == nullptr) return false;
    load_scene_textures();
    glEnable(GL_TEXTURE_2D);  // on unit 0, active in a new context; the frame set-up enables unit 1
    glEnable(GL_COLOR_MATERIAL);
    return true;
}
