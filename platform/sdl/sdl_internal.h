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
// Hands the key event for an SDL key (by keycode and scancode) to native_deliver_event now, as
// its SDL event would.
void deliver_sdl_key(SDL_Keycode sym, SDL_Scancode scancode, bool down, bool repeat);
// Called at each swap: a key pressed since stays down for the program at least until then.
void note_frame_shown();

// ---- The GL library (sdl_gl.cpp) ----
// SDL unloads its GL library with the last GL window and loads it again in the next one, with a
// hidden window and context of its own to read the GLX extensions: at every display-mode switch.
// A reference of our own keeps it loaded for the run: taken (once, after SDL_Init) while the first
// message box (the start question) is up or at the first window, whichever comes first.
void hold_gl_library();
// The end of the run's video: no context current, the reference given back, SDL_Quit (which
// destroys the windows left). At the end of main, and at an exit from inside the program.
void end_video();

// ---- Message boxes (sdl_message_box.cpp) ----
// Whether this process was started to show one message box (main then runs it, nothing else).
bool is_message_box_process(int argc, char** argv);
// Shows the box its command line describes, writes the answer to the program, and ends.
int run_message_box_process(int argc, char** argv);

// ---- Signals (sdl_signals.cpp) ----
// SIGTERM, SIGINT, SIGHUP and SIGQUIT from now on ask the program to close; a second one ends it
// at once. SIGPIPE is ignored: a write to a reader that has gone just fails.
void install_quit_signals();
bool quit_signal_arrived();
// Around a message box's process: a quit signal meanwhile ends it, with its process group.
void begin_message_box();
void end_message_box();
// What native_message_box gives once a quit signal came: with no window it ends the process
// (status 0, as a close), otherwise the box counts as closed.
int answer_after_quit_signal();
// Run by every poll: the first quit signal becomes the close button of a window (without one,
// the process ends as above).
void deliver_quit_signal();
// The backend's windows, as they are made and destroyed: where a quit signal's close goes.
void track_window(SDL_Window* window, bool alive);
// Whether a full-screen window is shown: SIGTSTP then leaves full screen before the stop.
void note_full_screen_shown(bool shown);
// Run by every poll: after a SIGTSTP in full screen, leaves it (the desktop's mode back, the
// window hidden), stops, and once continued shows the window in full screen again.
void stop_if_asked();

// ---- Process limits (sdl_process_limits.cpp) ----
// Before the GL library loads: llvmpipe's thread count (LP_NUM_THREADS) within what a limit on
// the user's processes leaves, so that all of them start.
void fit_threads_to_process_limit();
// Whether the address-space limit leaves room for the GL driver at all: below it a window gets no
// pixel format (the driver would crash on a failed reservation, unreported).
bool address_space_for_gl();
// No address-space limit: the GL library may load while the start question is up (with a limit,
// a driver that fails there would take the question with it).
bool address_space_unlimited();

// ---- X11 beyond SDL: the sdl_x11_*.cpp files (what they share among themselves: sdl_x11.h) ----
// The connection (sdl_x11_display.cpp).
// A lost X connection ends the process with a line on standard error and status 1.
void watch_x_connection();
// Around the creation of a window or a GL context: X errors meanwhile are caught, not left to
// Xlib's default handler (which exits). x_creation_failed waits for the replies so far and says
// whether an error came, in which case what was made is to be destroyed before end_x_creation
// restores the handler that was in place before.
void begin_x_creation();
bool x_creation_failed();
void end_x_creation();
// True when the X display takes no new connection now (false for other drivers): a message
// box, SDL's or zenity's, needs one of its own.
bool x_display_refuses_clients();
// Remembers SDL's X connection from a window (nothing for other drivers); every window the
// backend makes is noted.
void note_x_window(SDL_Window* native);
// Lifts a screen-saver suspension SDL_EnableScreenSaver left in place.
void resume_x_screen_saver();
// Waits until the X server has done what SDL asked of it so far (nothing off X11).
void sync_x_connection();
// When SDL could not open the X display DISPLAY names: one line on standard error saying why
// (no server there, the connection refused, no such screen); false when DISPLAY opens.
bool explain_x_display_failure();
// Before SDL_Init: where DISPLAY names a screen other than 0, SDL is kept to that screen.
void keep_to_named_x_screen();

// Display modes (sdl_x11_modes.cpp).
// Before SDL switches to full screen in the hidden window: which mode is the desktop's on the
// output the window is on (another copy in full screen may have recorded it), for the guardian
// to set again if the program dies before restore_desktop_mode. Nothing for other drivers.
void note_desktop_mode(SDL_Window* full_screen_window);
// After SDL left full screen: the desktop's mode (SDL's own idea may be another copy's mode).
// Shows a mode of width x height (the refresh nearest to refresh) on the output note_desktop_mode
// recorded (else the one at the screen's corner): the layer's own switch into full screen. True
// once it is shown (also on a screen without RandR that has only that size).
bool show_full_screen_mode(int width, int height, int refresh);
void restore_desktop_mode();
// The switch noted did not happen.
void forget_desktop_mode();
// In a forked child: the guardian and the mode are the program's to look after, not the child's.
void leave_guardian_to_program();
// At exit (after SDL_Quit): sets the desktop's mode if it is still changed, and ends the guardian
// (without waiting on one that does not end).
void end_mode_guardian();
// Forks the guardian first thing in main, before anything takes descriptors or memory: it needs
// neither (a page shared with it tells it what to set), and a guardian forked later shares the
// program's grown memory, whose every page the program then first writes is copied. Where it
// cannot start, the first switch to full screen says so on standard error.
void start_mode_guardian();

// Keys held across a destroy (sdl_x11_held_keys.cpp).
// SDL_DestroyWindow; keys held meanwhile stay down for the program until X reports them up.
void destroy_keeping_held_keys(SDL_Window* native);
// Whether the key is down for the program while SDL believes it released (held across a destroy).
bool held_across_destroy(SDL_Scancode scancode);
// SDL reports the key again (a repeat resumed it): it is SDL's to follow from now on.
// True when the key had been held across a destroy.
bool take_back_held_key(SDL_Scancode scancode);
// Delivers the key-up of each key held across a destroy that X now reports released.
// Costs nothing while no such key is held.
void release_held_keys();

// Full screen (sdl_x11_full_screen.cpp): the layer's own on X11, SDL's elsewhere.
// Whether full screen is the layer's here: a full-screen window is then made as a plain
// borderless window of the mode's size at (0, 0), and adopted.
bool full_screen_is_the_layers();
// The window just made (still hidden) is the full-screen window of that mode.
void adopt_full_screen_window(SDL_Window* window, const SDL_DisplayMode& mode);
// Whether the window is full screen (the layer's or SDL's).
bool is_full_screen_window(SDL_Window* window);
// SDL_ShowWindow; for the layer's full-screen window the mode is switched first and the window
// marked full screen for a window manager, with no wait for either.
void show_full_screen_window(SDL_Window* window);
// Out of full screen (the window stays where it is); after_mode (may be null) runs once the
// mode may be restored.
void leave_full_screen(SDL_Window* window, void (*after_mode)());
// Before the window is destroyed.
void forget_full_screen_window(SDL_Window* window);
// Around a stop (SIGTSTP): the window hidden with the desktop's mode back, then shown again in
// full screen, in the mode it had.
void suspend_full_screen(SDL_Window* window);
void resume_full_screen(SDL_Window* window);

// ---- Video driver (sdl_video_driver.cpp) ----
// Before SDL_Init: the driver and hints that work here; false, with a line on standard error,
// when there is no display to show anything on or the driver asked for shows nothing.
bool choose_video_driver();
// After SDL_Init: true, with a line on standard error, for a driver that shows nothing.
bool refuse_invisible_video_driver();
