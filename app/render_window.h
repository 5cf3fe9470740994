// app/render_window.h - the render window, its GL context and the state around them.
#pragma once

#include "platform/win32.h"
#include "scene/key_down.h"

extern HWND window_handle;                  // the render window; null when none exists
extern HDC device_context;                  // its DC; the frame step swaps buffers on it
extern HGLRC render_context;                // its GL context, current while the window exists
extern HINSTANCE app_instance;              // fetched anew by every creation
extern bool fullscreen;                     // mode of the current window, or of the next one
extern bool window_active;                  // false while minimised
extern PIXELFORMATDESCRIPTOR pixel_format;  // filled by the first creation, reused after

// Leaves the new context current, the view sized and the render state set up; on failure it has
// reported the reason and cleaned up.
bool create_render_window(const char* title, int width, int height, int bits, bool fullscreen_wanted);
// Restores the display mode first; a failing step is reported and the rest still runs.
void destroy_render_window();
LRESULT CALLBACK render_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Sets viewport and projection; leaves GL_MODELVIEW current at the identity.
void resize_view(int width, int height);
