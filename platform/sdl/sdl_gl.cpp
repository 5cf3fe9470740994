// platform/sdl/sdl_gl.cpp - pixel formats, WGL contexts and SwapBuffers on SDL2's GL support.
// SetPixelFormat makes the native window, since X11 fixes the GL visual when a window is created.
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace {

struct GlContext {
    bool in_use;
    SDL_GLContext context;
    int pixel_format;
    const WindowRecord* window;  // the window it was made on
};
const int max_contexts = 16;
GlContext contexts[max_contexts];
int current_slot = -1;  // the context wglMakeCurrent made current, or -1

HGLRC handle_of(int slot)
{
    return reinterpret_cast<HGLRC>(static_cast<uintptr_t>(0x70000 + slot * 0x10));
}

int slot_of(HGLRC context)
{
    for (int i = 0; i < max_contexts; ++i) {
        if (contexts[i].in_use && handle_of(i) == context) return i;
    }
    return -1;
}

void set_gl_attributes(const pixel_format_entry& entry, const PIXELFORMATDESCRIPTOR* descriptor)
{
    bool deep_colour = descriptor != nullptr ? descriptor->cColorBits > 16 : entry.colour_bits > 16;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, deep_colour ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, deep_colour ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, deep_colour ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, entry.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, entry.double_buffer ? 1 : 0);
}

// The native window: hidden until ShowWindow; a popup goes full screen in a changed mode.
SDL_Window* realise(const WindowRecord* record)
{
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (record->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if ((record->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    bool full_screen = (record->style & WS_POPUP) && display_mode_changed;
    SDL_DisplayMode mode{};
    if (full_screen && !find_sdl_mode(changed_mode, &mode)) return nullptr;
    if (full_screen) flags |= SDL_WINDOW_FULLSCREEN;
    SDL_Window* window = SDL_CreateWindow(record->title, record->x, record->y, record->client_width,
                                          record->client_height, flags);
    if (window != nullptr && full_screen && SDL_SetWindowDisplayMode(window, &mode) != 0) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return window;
}

}  // namespace

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    if (find_window_by_dc(dc) == nullptr) {
        set_last_error(6);  // ERROR_INVALID_HANDLE
        return 0;
    }
    return choose_pixel_format(descriptor, display_bits());
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor)
{
    WindowRecord* record = find_window_by_dc(dc);
    pixel_format_entry entry{};
    if (record == nullptr || !describe_pixel_format(format, display_bits(), &entry)) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (record->pixel_format != 0) return record->pixel_format == format ? TRUE : FALSE;  // once per window
    set_gl_attributes(entry, descriptor);
    SDL_Window* window = realise(record);
    if (window == nullptr) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    record->native = window;
    note_x_window(window);
    record->pixel_format = format;
    if (record->visible) SDL_ShowWindow(window);
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC dc)
{
    WindowRecord* record = find_window_by_dc(dc);
    SDL_Window* window = native_window(record);
    int slot = 0;
    while (slot < max_contexts && contexts[slot].in_use) ++slot;
    if (window == nullptr || slot == max_contexts) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    // SDL makes a new context current; WGL does not, so the current pair is put back.
    SDL_Window* saved_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext saved_context = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    SDL_GL_MakeCurrent(saved_window, saved_context);
    if (context == nullptr) {
        set_last_error(2000);
        return nullptr;
    }
    contexts[slot] = GlContext{true, context, record->pixel_format, record};
    return handle_of(slot);
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    if (context == nullptr) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        current_slot = -1;
        return TRUE;
    }
    int slot = slot_of(context);
    WindowRecord* record = find_window_by_dc(dc);
    SDL_Window* window = native_window(record);
    // The DC's pixel format must be the one the context was made for.
    if (slot < 0 || window == nullptr || record->pixel_format != contexts[slot].pixel_format) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (SDL_GL_MakeCurrent(window, contexts[slot].context) != 0) {
        set_last_error(2000);
        return FALSE;
    }
    current_slot = slot;
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    int slot = slot_of(context);
    if (slot < 0) {
        set_last_error(6);  // ERROR_INVALID_HANDLE
        return FALSE;
    }
    if (slot == current_slot) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        current_slot = -1;
    }
    SDL_GL_DeleteContext(contexts[slot].context);
    contexts[slot].in_use = false;
    return TRUE;
}

void forget_window_contexts(const WindowRecord* record)
{
    // SDL un-currents the context of a window it destroys; the bookkeeping follows.
    if (current_slot >= 0 && contexts[current_slot].window == record) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        current_slot = -1;
    }
}

PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    // SDL hands out addresses for any name, current context or not; WGL does not.
    static const char* const multitexture_entries[] = {"glActiveTextureARB", "glMultiTexCoord2fARB"};
    if (current_slot < 0 || name == nullptr) return nullptr;
    for (const char* entry : multitexture_entries) {
        if (std::strcmp(entry, name) != 0) continue;
        if (!SDL_GL_ExtensionSupported("GL_ARB_multitexture")) return nullptr;
        return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
    }
    set_last_error(127);  // ERROR_PROC_NOT_FOUND
    return nullptr;
}

BOOL WINAPI SwapBuffers(HDC dc)
{
    SDL_Window* window = native_window(find_window_by_dc(dc));
    if (window == nullptr) return FALSE;
    SDL_GL_SwapWindow(window);
    return TRUE;
}
