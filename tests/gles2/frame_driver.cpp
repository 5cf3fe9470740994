// tests/gles2/frame_driver.cpp - draws the program's real frames offscreen (EGL, surfaceless
// Mesa, 640 x 480) and writes them as PPM files. Built twice: against the GLES 2 library
// (FRAME_DRIVER_GLES2) and against Mesa's own GL 1.1 and GLU, so the two pictures can be compared.
//
// It runs the program's start-up and frame code itself: resize_view and init_render_state as the
// render window's creation does, then per frame step draw_scene, the lighting switch between
// frames and apply_navigation_keys, in the main loop's order. The window and message side of the
// program plays no part in a picture, so it stays on the platform backend, which also answers
// init_render_state's wglGetProcAddress (see route_gl_lookup).
//
// Usage: frame_driver OUT_DIR ACTION...   (run in the repository root, where data/ is)
//   shot:NAME      one frame step, its picture written to OUT_DIR/NAME.ppm
//   steps:N        N frame steps
//   hold:KEYS      these letter keys down (e.g. TD), all others up; "hold:" releases all
//   lighting:on    GL_LIGHTING on (or off) between frames, as the L key does
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/render_window.h"
#include "render/render_state.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "tests/gles2/gl_lookup_route.h"

#ifdef FRAME_DRIVER_GLES2
#include "platform/gles2/gles2.h"
#endif

namespace {

const int width = 640;
const int height = 480;

typedef void(GLAPIENTRY* read_pixels_fn)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
typedef void(GLAPIENTRY* finish_fn)();
read_pixels_fn read_pixels = nullptr;
finish_fn finish = nullptr;

void fail(const char* what)
{
    std::fprintf(stderr, "frame_driver: %s (EGL error 0x%x)\n", what, eglGetError());
    std::exit(2);
}

// A surfaceless Mesa display with a 640 x 480 pbuffer: RGBA 8888, 24-bit depth, for ES 2 or GL.
void make_context()
{
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display == nullptr)
        fail("no eglGetPlatformDisplayEXT");
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        fail("no surfaceless EGL display");
#ifdef FRAME_DRIVER_GLES2
    const EGLint renderable = EGL_OPENGL_ES2_BIT;
    const EGLenum api = EGL_OPENGL_ES_API;
    const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
#else
    const EGLint renderable = EGL_OPENGL_BIT;
    const EGLenum api = EGL_OPENGL_API;
    const EGLint context_attributes[] = {EGL_NONE};
#endif
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                        EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                        EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &configs) || configs == 0)
        fail("no RGBA8888 / depth 24 pbuffer config");
    const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
    if (surface == EGL_NO_SURFACE || !eglBindAPI(api))
        fail("no pbuffer surface");
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context))
        fail("no context");
    read_pixels = reinterpret_cast<read_pixels_fn>(eglGetProcAddress("glReadPixels"));
    finish = reinterpret_cast<finish_fn>(eglGetProcAddress("glFinish"));
    if (read_pixels == nullptr || finish == nullptr)
        fail("no glReadPixels / glFinish");
}

#ifdef FRAME_DRIVER_GLES2
void* es_entry(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// The library's extension entry points: what the backend's wglGetProcAddress hands out.
PROC program_gl_entry(const char* name)
{
    return reinterpret_cast<PROC>(gles2_get_proc_address(name));
}
#else
PROC program_gl_entry(const char* name)
{
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
}
#endif

// The picture in the back buffer, top row first.
void write_picture(const std::string& path)
{
    finish();
    std::vector<unsigned char> rgba(width * height * 4);
    read_pixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fail(("cannot write " + path).c_str());
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++)
            std::fwrite(&rgba[(y * width + x) * 4], 1, 3, file);
    }
    std::fclose(file);
}

// One pass of the main loop's active frame step, with the picture taken before the swap.
void frame_step(const std::string& picture)
{
    draw_scene();
    if (!picture.empty())
        write_picture(picture);
    apply_navigation_keys();
}

void hold(const std::string& keys)
{
    std::memset(key_down, 0, sizeof key_down);
    for (char key : keys)
        key_down[static_cast<unsigned char>(key)] = true;
}

void run_action(const std::string& out_dir, const std::string& action)
{
    size_t colon = action.find(':');
    std::string verb = action.substr(0, colon), value = colon == std::string::npos ? "" : action.substr(colon + 1);
    if (verb == "shot") {
        frame_step(out_dir + "/" + value + ".ppm");
    } else if (verb == "steps") {
        for (int i = std::atoi(value.c_str()); i > 0; i--)
            frame_step("");
    } else if (verb == "hold") {
        hold(value);
    } else if (verb == "lighting") {
        lighting_on = value == "on";
        (lighting_on ? glEnable : glDisable)(GL_LIGHTING);
    } else {
        std::fprintf(stderr, "frame_driver: unknown action %s\n", action.c_str());
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_driver OUT_DIR ACTION...\n");
        return 2;
    }
    make_context();
#ifdef FRAME_DRIVER_GLES2
    if (gles2_create_context(es_entry) == nullptr)
        fail("the GLES 2 library cannot start");
#endif
    route_gl_lookup(program_gl_entry);
    resize_view(width, height);
    if (!init_render_state())
        fail("init_render_state found no multitexture entry points");
    for (int i = 2; i < argc; i++)
        run_action(argv[1], argv[i]);
    return 0;
}
