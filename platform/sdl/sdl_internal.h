// platform/sdl/sdl_internal.h - what the SDL2 backend's files share.
#pragma once

#include <SDL.h>

#include "platform/core/core.h"

// The SDL window behind a record, or NULL before SetPixelFormat realised it.
inline SDL_Window* native_window(const WindowRecord* record)
{
    return record != nullptr ? static_cast<SDL_Window*>(record->native) : nullptr;
}
// Colour depth of display 0 (16 or 24 under X11), 24 when SDL cannot tell.
int display_bits();
// The SDL mode behind the changed display mode; false when the display no longer offers it.
bool find_sdl_mode(const display_mode& mode, SDL_DisplayMode* found);
// A message box counts as input for the screen-saver idle timer.
void note_message_box_end(Uint32 end_ticks);
// Drops the GL bookkeeping of contexts made on a window that goes away.
void forget_window_contexts(const WindowRecord* record);
