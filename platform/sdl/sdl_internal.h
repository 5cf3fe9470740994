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
// Queues the key message for an SDL key (by keycode and scancode), as its SDL event would.
void queue_sdl_key(SDL_Keycode sym, SDL_Scancode scancode, bool down, bool repeat);
// SDL_DestroyWindow; keys held meanwhile stay down for the program until X reports them up.
void destroy_keeping_held_keys(SDL_Window* native);
// SDL reports the key again (a repeat resumed it): it is SDL's to follow from now on.
// True when the key had been held across a destroy.
bool take_back_held_key(SDL_Scancode scancode);
// Queues the key-up of each key held across a destroy that X now reports released.
// Costs nothing while no such key is held.
void release_held_keys();
