// platform/sdl/sdl_internal.h - what the SDL2 backend's files share. The backend implements
// platform/native.h; a NativeWindow is an SDL_Window, a NativeContext an SDL_GLContext.
#pragma once

#include <SDL.h>

#include "platform/native.h"

inline SDL_Window* sdl_window(NativeWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}
inline NativeWindow* native_of(SDL_Window* window)
{
    return reinterpret_cast<NativeWindow*>(window);
}
// Delivers the key event for an SDL key (by keycode and scancode), as its SDL event would.
void queue_sdl_key(SDL_Keycode sym, SDL_Scancode scancode, bool down, bool repeat);
// SDL_DestroyWindow; keys held meanwhile stay down for the program until X reports them up.
void destroy_keeping_held_keys(SDL_Window* native);
// SDL reports the key again (a repeat resumed it): it is SDL's to follow from now on.
// True when the key had been held across a destroy.
bool take_back_held_key(SDL_Scancode scancode);
// Delivers the key-up of each key held across a destroy that X now reports released.
// Costs nothing while no such key is held.
void release_held_keys();
