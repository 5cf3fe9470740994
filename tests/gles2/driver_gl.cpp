// tests/gles2/driver_gl.cpp - the GL below the frame driver: the fake platform's GL hooks
// (platform/fake/fake_hooks.h) answered with real contexts on surfaceless Mesa (EGL, a 640 x 480
// pbuffer, RGBA 8888 with a 24-bit depth buffer): OpenGL ES 2 with the GLES 2 library on top
// when built with FRAME_DRIVER_GLES2, else Mesa's own compatibility GL.
//
// This is the seam between the program and the GL under test: the program's wglCreateContext,
// wglMakeCurrent and wglGetProcAddress run through the platform core and the fake backend as
// in the unit tests, and only the fake's hooks (defined by the tests that link it) change.
#include "tests/gles2/driver_gl.h"

#define EGL_NO_X11 1  // nothing here needs Xlib, whose names clash with Win32 ones
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fake/fake_hooks.h"

#ifdef FRAME_DRIVER_GLES2
#include "platform/gles2/gles2.h"
#endif

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLConfig config;
EGLSurface surface = EGL_NO_SURFACE;
const int max_contexts = 8;
EGLContext contexts[max_contexts + 1];  // by id; 0 is none
#ifdef FRAME_DRIVER_GLES2
Gles2Context* libraries[max_contexts + 1];  // the library's state of each ES context
#endif

void fail(const char* what)
{
    std::fprintf(stderr, "frame_driver: %s (EGL error 0x%x)\n", what, eglGetError());
    std::exit(2);
}

#ifdef FRAME_DRIVER_GLES2
const EGLint renderable = EGL_OPENGL_ES2_BIT;
const EGLenum api = EGL_OPENGL_ES_API;
const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

void* es_entry(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
#else
const EGLint renderable = EGL_OPENGL_BIT;
const EGLenum api = EGL_OPENGL_API;
const EGLint context_attributes[] = {EGL_NONE};
#endif

// The display and the pbuffer, made with the first context.
void open_display()
{
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display == nullptr)
        fail("no eglGetPlatformDisplayEXT");
    display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        fail("no surfaceless EGL display");
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                        EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                        EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    EGLint configs = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &configs) || configs == 0)
        fail("no RGBA8888 / depth 24 pbuffer config");
    const EGLint surface_attributes[] = {EGL_WIDTH, driver_width, EGL_HEIGHT, driver_height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surface_attributes);
    if (surface == EGL_NO_SURFACE || !eglBindAPI(api))
        fail("no pbuffer surface");
}

}  // namespace

int fake_gl_create_context()
{
    if (display == EGL_NO_DISPLAY)
        open_display();
    int id = 1;
    while (id <= max_contexts && contexts[id] != EGL_NO_CONTEXT)
        id++;
    if (id > max_contexts)
        return 0;
    contexts[id] = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (contexts[id] == EGL_NO_CONTEXT)
        fail("no context");
#ifdef FRAME_DRIVER_GLES2
    // The library's state is made on its ES context, current for that moment only.
    EGLContext before = eglGetCurrentContext();
    eglMakeCurrent(display, surface, surface, contexts[id]);
    libraries[id] = gles2_create_context(es_entry);
    if (libraries[id] == nullptr)
        fail("the GLES 2 library cannot start");
    eglMakeCurrent(display, before == EGL_NO_CONTEXT ? EGL_NO_SURFACE : surface,
                   before == EGL_NO_CONTEXT ? EGL_NO_SURFACE : surface, before);
    gles2_make_current(nullptr);
#endif
    return id;
}

void fake_gl_make_current(int context_id)
{
    bool none = context_id <= 0 || context_id > max_contexts;
    EGLSurface target = none ? EGL_NO_SURFACE : surface;
    if (!eglMakeCurrent(display, target, target, none ? EGL_NO_CONTEXT : contexts[context_id]))
        fail("eglMakeCurrent failed");
#ifdef FRAME_DRIVER_GLES2
    gles2_make_current(none ? nullptr : libraries[context_id]);
#endif
}

void fake_gl_delete_context(int context_id)
{
#ifdef FRAME_DRIVER_GLES2
    gles2_destroy_context(libraries[context_id]);
    libraries[context_id] = nullptr;
#endif
    eglDestroyContext(display, contexts[context_id]);
    contexts[context_id] = EGL_NO_CONTEXT;
}

// What the program's wglGetProcAddress finds: the library's entry points, or Mesa's.
void (*fake_gl_proc(const char* name))(void)
{
#ifdef FRAME_DRIVER_GLES2
    return gles2_get_proc_address(name);
#else
    return eglGetProcAddress(name);
#endif
}

void fake_test_failure(const std::string& message)
{
    std::fprintf(stderr, "frame_driver: the platform reports: %s\n", message.c_str());
    std::exit(2);
}

void read_back_buffer(unsigned char* rgba)
{
    typedef void(GLAPIENTRY * read_pixels_fn)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    typedef void(GLAPIENTRY * finish_fn)();
    // Through EGL: with the library, ES's own glReadPixels is not linked in under that name.
    static auto read_pixels = reinterpret_cast<read_pixels_fn>(eglGetProcAddress("glReadPixels"));
    static auto finish = reinterpret_cast<finish_fn>(eglGetProcAddress("glFinish"));
    if (read_pixels == nullptr || finish == nullptr)
        fail("no glReadPixels / glFinish");
    finish();
    read_pixels(0, 0, driver_width, driver_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void finish_drawing()
{
    typedef void(GLAPIENTRY * finish_fn)();
    static auto finish = reinterpret_cast<finish_fn>(eglGetProcAddress("glFinish"));
    finish();
}
