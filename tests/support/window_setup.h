// tests/support/window_setup.h - a window made ready as the program makes its render window, for
// tests of the platform layer.
#pragma once

#include "platform/win32.h"

// Gives the window a double-buffered 16-bit pixel format through its DC, as the program does, so
// that it has a native window: the one the user's minimising, sizing and close button act on.
// False when SetPixelFormat refuses.
bool give_pixel_format(HWND window);

// A ChangeDisplaySettingsA request for width x height x bits, with the fields that say which of
// them count (by default all three, as the program asks).
DEVMODEA display_mode_request(DWORD width, DWORD height, DWORD bits,
                              DWORD fields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL);
