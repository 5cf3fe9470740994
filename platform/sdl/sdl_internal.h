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

// ---- Signals (sdl_signals.cpp) ----
// SIGTERM, SIGINT and SIGHUP from now on ask the program to close; a second one ends it at once.
void install_quit_signals();
bool quit_signal_arrived();
// Around SDL_ShowMessageBox: a quit signal meanwhile ends the box's process.
void begin_message_box();
void end_message_box();
// What MessageBoxA gives once a quit signal came: with no window it ends the process (status 0,
// as a close), otherwise the box counts as closed with closed_answer.
int answer_after_quit_signal(int closed_answer);
// Run by every PeekMessageA: the first quit signal becomes the close request of the window.
void deliver_quit_signal();

// ---- X11 beyond SDL (sdl_x11_display.cpp) ----
// A lost X connection ends the process with a line on standard error and status 1.
void watch_x_connection();
// Remembers SDL's X connection from a window (nothing for other drivers).
void note_x_window(SDL_Window* native);
// Lifts a screen-saver suspension SDL_EnableScreenSaver left in place.
void resume_x_screen_saver();

// ---- Video driver (sdl_video_driver.cpp) ----
// Before SDL_Init: the driver and hints that work here.
void choose_video_driver();
// After SDL_Init: true, with a line on standard error, for a driver that shows nothing.
bool refuse_invisible_video_driver();
