// tests/gles2/driver_gl.cpp - the GL below the frame driver: the fake platform's GL hooks
// (platform/fake/fake_hooks.h) answered with real contexts on surfaceless Mesa (egl_pbuffer.h):
// OpenGL ES 2 with the GLES 2 library on top when built with FRAME_DRIVER_GLES2, else Mesa's own
// compatibility GL.
//
// This is the seam between the program and the GL under test: the program's wglCreateContext,
// wglMakeCurrent and wglGetProcAddress run through the platform core and the fake backend as in
// the unit tests, and only the fake's hooks (defined by the tests that link it) change.
#include "tests/gles2/driver_gl.h"

#include <cstdio>
#include <cstdlib>

#include "platform/fake/fake_hooks.h"
#include "tests/gles2/egl_pbuffer.h"

#ifdef FRAME_DRIVER_GLES2
#include "platform/gles2/gles2.h"
const bool driver_es2 = true;
#else
const bool driver_es2 = false;
#endif

namespace {

bool opened = false;
const int max_contexts = 8;
EGLContext contexts[max_contexts + 1];  // by id; 0 is none
#ifdef FRAME_DRIVER_GLES2
Gles2Context* libraries[max_contexts + 1];  // the library's state of each ES context
#endif
int current_id = 0;

}  // namespace

int fake_gl_create_context()
{
    if (!opened) egl_open_pbuffer(driver_width, driver_height, driver_es2);
    opened = true;
    int id = 1;
    while (id <= max_contexts && contexts[id] != EGL_NO_CONTEXT) id++;
    if (id > max_contexts) return 0;
    contexts[id] = egl_create_context();
#ifdef FRAME_DRIVER_GLES2
    // The library's state is made on its ES context, current for that moment only.
    egl_make_current(contexts[id]);
    libraries[id] = gles2_create_context(egl_es_entry);
    if (libraries[id] == nullptr) {
        std::fprintf(stderr, "frame_driver: the GLES 2 library cannot start\n");
        std::exit(2);
    }
    fake_gl_make_current(current_id);
#endif
    return id;
}

void fake_gl_make_current(int context_id)
{
#ifdef FRAME_DRIVER_GLES2
    gles2_finish_frame();  // what the library holds is drawn on its own context
#endif
    current_id = context_id > 0 && context_id <= max_contexts ? context_id : 0;
    egl_make_current(contexts[current_id]);
#ifdef FRAME_DRIVER_GLES2
    gles2_make_current(libraries[current_id]);
#endif
}

void fake_gl_delete_context(int context_id)
{
#ifdef FRAME_DRIVER_GLES2
    gles2_destroy_context(libraries[context_id]);
    libraries[context_id] = nullptr;
#endif
    egl_destroy_context(contexts[context_id]);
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
#ifdef FRAME_DRIVER_GLES2
    gles2_finish_frame();
#endif
    egl_read_pixels(rgba);
}

void finish_drawing()
{
    typedef void (*finish_fn)();
    static auto finish = reinterpret_cast<finish_fn>(eglGetProcAddress("glFinish"));
#ifdef FRAME_DRIVER_GLES2
    gles2_finish_frame();
#endif
    finish();
}
