// tests/support/window_setup.cpp - see window_setup.h.
#include "tests/support/window_setup.h"

// The request is zeroed first, so whatever is not set here asks for nothing, and ChoosePixelFormat
// turns it into the index of the closest format the DC offers.
bool give_pixel_format(HWND window)
{
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.cColorBits = 16;
    return SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor) != FALSE;
}

DEVMODEA display_mode_request(DWORD width, DWORD height, DWORD bits, DWORD fields)
{
    DEVMODEA mode{};
    // Windows reads dmSize to know which layout of the structure it got.
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmFields = fields;
    return mode;
}
