// app/window_proc.cpp - the render window's procedure and the view it sizes.
// resize_view is the one place that sets the matrix mode; it leaves GL_MODELVIEW current.
#include "app/render_window.h"
#include "render/gl_profile.h"

// Key messages carry the virtual-key code; codes past the table change nothing.
static void set_key(WPARAM code, bool down)
{
    if (code < sizeof(key_down) / sizeof(key_down[0])) {
        key_down[code] = down;
    }
}

LRESULT CALLBACK render_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ACTIVATE:
        // The high word is the minimised state; losing focus alone keeps drawing.
        window_active = HIWORD(wparam) == 0;
        return 0;
    case WM_SYSCOMMAND:
        if (wparam == SC_SCREENSAVE || wparam == SC_MONITORPOWER) {
            return 0;  // refused while the window exists
        }
        break;
    case WM_CLOSE:
        PostQuitMessage(0);  // the main loop ends and tears the window down
        return 0;
    case WM_KEYDOWN: set_key(wparam, true); return 0;
    case WM_KEYUP: set_key(wparam, false); return 0;
    case WM_SIZE: resize_view(LOWORD(lparam), HIWORD(lparam)); return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void resize_view(int width, int height)
{
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane is the single-precision 0.1 widened, as the projection has always used.
    gluPerspective(45.0, static_cast<GLdouble>(width) / static_cast<GLdouble>(height),
                   static_cast<GLdouble>(0.1f), 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
