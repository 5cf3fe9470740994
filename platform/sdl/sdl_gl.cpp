// platform/sdl/sdl_gl.cpp - GL contexts, buffer swaps and GL entry points on SDL2's GL support,
// and SDL's GL library kept loaded for the whole run.
#include <cstdlib>

#include "platform/sdl/sdl_internal.h"

namespace {

bool gl_library_asked = false;  // our own reference asked for, once
bool gl_library_held = false;   // and taken

SDL_GLContext sdl_context(NativeContext* context)
{
    return static_cast<SDL_GLContext>(context);
}

}  // namespace

void end_video()
{
    static bool ended = false;
    if (ended) return;
    ended = true;
    // A context still current keeps the driver's display past its termination.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    if (gl_library_held) SDL_GL_UnloadLibrary();
    gl_library_held = false;
    SDL_Quit();
}

void hold_gl_library()
{
    if (gl_library_asked) return;
    gl_library_asked = true;
    // A failure is SDL_CreateWindow's to report: it tries again and fails where it always did.
    // SDL probes the driver with a window and context of its own; a driver that cannot load shows
    // as an X error there, which is caught, and the library goes again so that the window's
    // creation meets the same failure.
    begin_x_creation();
    gl_library_held = SDL_GL_LoadLibrary(nullptr) == 0;
    if (x_creation_failed() && gl_library_held) {
        SDL_GL_UnloadLibrary();
        gl_library_held = false;
    }
    end_x_creation();
    // Registered after the GL driver's own exit handlers, so run before them: an EGL display
    // (natively on Wayland) terminated after those keeps its driver and the driver's threads.
    // For an exit from inside the program (an image it cannot read), its window still open.
    if (gl_library_held) std::atexit(end_video);
}

NativeContext* native_create_context(NativeWindow* window)
{
    // SDL makes a new context current; WGL does not, so the current pair is put back.
    SDL_Window* saved_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext saved_context = SDL_GL_GetCurrentContext();
    begin_x_creation();
    SDL_GLContext context = SDL_GL_CreateContext(sdl_window(window));
    SDL_GL_MakeCurrent(saved_window, saved_context);
    if (context != nullptr && x_creation_failed()) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    end_x_creation();
    return static_cast<NativeContext*>(context);
}

bool native_make_current(NativeWindow* window, NativeContext* context)
{
    if (context == nullptr) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        return true;
    }
    return SDL_GL_MakeCurrent(sdl_window(window), sdl_context(context)) == 0;
}

void native_delete_context(NativeContext* context)
{
    SDL_GL_DeleteContext(sdl_context(context));
}

void native_swap(NativeWindow* window)
{
    SDL_GL_SwapWindow(sdl_window(window));
    note_frame_shown();
}

void (*native_gl_proc(const char* name, const char* extension))(void)
{
    // SDL hands out addresses for any name, extension or not.
    if (!SDL_GL_ExtensionSupported(extension)) return nullptr;
    return reinterpret_cast<void (*)(void)>(SDL_GL_GetProcAddress(name));
}
