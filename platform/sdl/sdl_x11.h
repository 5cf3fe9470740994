// platform/sdl/sdl_x11.h - what the sdl_x11_*.cpp files share, and they alone: Xlib's types,
// SDL's X connection (one note of it), an SDL window's X window, and the one read of a property.
// The rest of the backend reaches X11 only through sdl_internal.h's X11 section.
#pragma once

#include <vector>

#include "platform/sdl/sdl_internal.h"

// After the layer's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xlib.h>

// Whether SDL's video driver is X11's (false before SDL_Init and after SDL_Quit).
bool on_x11();
// SDL's X connection, noted from the first window (or an X error during a creation); NULL
// before it and off X11.
Display* sdl_x_display();
// The X window of an SDL window, 0 off X11; the first one asked notes SDL's connection.
Window x_window_of(SDL_Window* window);
// The items of the window's property of that type in format 32 (as Xlib hands them: longs), the
// first `most` of them; none when it is missing, of another type or cannot be read.
std::vector<unsigned long> read_x_property(Display* display, Window window, Atom property, Atom type,
                                           long most);
