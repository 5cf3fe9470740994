// tests/gles2/egl_pbuffer.cpp - the offscreen GL of the GLES 2 tests (see egl_pbuffer.h).
#include "tests/gles2/egl_pbuffer.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>

namespace {

// One display, config and surface serve the whole process. egl_open_pbuffer fills them in, so it
// has to run before a context is created, made current or read.
EGLDisplay display = EGL_NO_DISPLAY;
EGLConfig config;
EGLSurface surface = EGL_NO_SURFACE;
bool es2_contexts = false;
int surface_width = 0, surface_height = 0;

// At exit, before a sanitizer build's leak check: the display's end joins Mesa's rasterizer
// threads, so that the check runs in a process of one thread (with them still running, the
// check's own thread crashed now and then).
void close_display()
{
    if (display == EGL_NO_DISPLAY) return;
    // EGL puts off destroying a surface or context that is still current, so the thread lets go of
    // both before the surface and display are ended.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    surface = EGL_NO_SURFACE;
    eglTerminate(display);
    eglReleaseThread();
    display = EGL_NO_DISPLAY;
}

void fail(const char* what)
{
    // eglGetError gives the status of this thread's latest EGL call and resets it, so call this
    // right after the call that failed, with no other EGL call between.
    std::fprintf(stderr, "egl: %s (EGL error 0x%x)\n", what, eglGetError());
    std::exit(2);
}

}  // namespace

void egl_open_pbuffer(int width, int height, bool es2)
{
    auto get_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display == nullptr) fail("no eglGetPlatformDisplayEXT");
    display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        fail("no surfaceless EGL display");
    // Registered once the display is initialized, so a failure in the steps below, which leaves
    // through exit, still closes it.
    std::atexit(close_display);
    // The sizes are minimums, not exact values; the renderable type has to match the API bound
    // below, or contexts could not be created on this config.
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_RED_SIZE,
                                        8,
                                        EGL_GREEN_SIZE,
                                        8,
                                        EGL_BLUE_SIZE,
                                        8,
                                        EGL_ALPHA_SIZE,
                                        8,
                                        EGL_DEPTH_SIZE,
                                        24,
                                        EGL_RENDERABLE_TYPE,
                                        es2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_BIT,
                                        EGL_NONE};
    EGLint configs = 0;
    // eglChooseConfig can succeed with no match at all, hence the separate test of the count.
    if (!eglChooseConfig(display, config_attributes, &config, 1, &configs) || configs == 0)
        fail("no RGBA8888 / depth 24 pbuffer config");
    const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surface_attributes);
    // The bound API is per-thread state that eglCreateContext reads, so contexts have to be
    // created on the thread that ran this.
    if (surface == EGL_NO_SURFACE || !eglBindAPI(es2 ? EGL_OPENGL_ES_API : EGL_OPENGL_API))
        fail("no pbuffer surface");
    es2_contexts = es2;
    surface_width = width;
    surface_height = height;
}

EGLContext egl_create_context()
{
    const EGLint es2_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLint gl_attributes[] = {EGL_NONE};
    // No share context is passed, so textures and other objects made in one context do not exist
    // in another.
    EGLContext context =
        eglCreateContext(display, config, EGL_NO_CONTEXT, es2_contexts ? es2_attributes : gl_attributes);
    if (context == EGL_NO_CONTEXT) fail("no context");
    return context;
}

void egl_make_current(EGLContext context)
{
    // EGL refuses a surface without a context, so a release has to pass EGL_NO_SURFACE as well.
    // Every context draws on the same pbuffer.
    EGLSurface target = context == EGL_NO_CONTEXT ? EGL_NO_SURFACE : surface;
    if (!eglMakeCurrent(display, target, target, context)) fail("eglMakeCurrent failed");
}

void egl_destroy_context(EGLContext context)
{
    // If the context is still current, EGL only marks it, and it goes away once it is released.
    eglDestroyContext(display, context);
}

void* egl_es_entry(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void egl_read_pixels(unsigned char* rgba)
{
    typedef void (*finish_fn)();
    typedef void (*read_pixels_fn)(int, int, int, int, unsigned int, unsigned int, void*);
    // Through EGL: beside the GLES 2 library, ES's own functions are not linked in by name.
    static auto finish = reinterpret_cast<finish_fn>(eglGetProcAddress("glFinish"));
    static auto read_pixels = reinterpret_cast<read_pixels_fn>(eglGetProcAddress("glReadPixels"));
    if (finish == nullptr || read_pixels == nullptr) fail("no glFinish / glReadPixels");
    finish();
    const unsigned int rgba_format = 0x1908, unsigned_byte = 0x1401;  // GL_RGBA, GL_UNSIGNED_BYTE
    // The caller's buffer must hold width * height * 4 bytes: 640 x 480 needs 1228800. Rows of
    // four-byte pixels meet GL's default pack alignment of 4, so no padding comes between them.
    read_pixels(0, 0, surface_width, surface_height, rgba_format, unsigned_byte, rgba);
}
