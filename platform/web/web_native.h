// platform/web/web_native.h - the browser's side of the web backend: canvases as windows, WebGL
// contexts, the page's dialogs, the Fullscreen API and the input the page receives.
#pragma once

// A window is a canvas of its own, so every window, and every GL context made on it, starts fresh.
// Returns the canvas number (> 0), or 0 when the page has no place for it.
int web_create_canvas(int width, int height, const char* title);
void web_show_canvas(int canvas, bool shown);
void web_focus_canvas(int canvas);
void web_remove_canvas(int canvas);
// A WebGL 1 context on the canvas (alpha-free, with a depth buffer); 0 on failure.
int web_create_gl_context(int canvas, int depth_bits);
bool web_make_gl_current(int context);
void web_delete_gl_context(int context);
// What happened to the canvas's WebGL context since the last call: the browser lost it (the page
// then shows a line that the picture is being restored) and/or gave it back, without its objects.
const int web_context_was_lost = 1;
const int web_context_was_restored = 2;
int web_take_context_changes(int canvas);
// The line under the picture: none, "being restored", or that restoring failed and how to reload.
void web_show_context_note(bool restoring, bool failed);
// Yields to the browser until it is ready for the next frame; the drawn frame is presented then.
void web_present_frame();
// Yields to the browser for a moment when nothing has yielded lately, so the page stays alive
// while the program only polls (a minimised window draws nothing and never presents).
void web_yield_if_busy();

// The page's own modal dialogs: Yes/No and OK/Cancel on window.confirm (true: the first button),
// OK on window.alert. Caption and text are both shown.
bool web_confirm(const char* caption, const char* text);
void web_alert(const char* caption, const char* text);

// Asks the browser to show the page's display element full screen and waits for its answer.
bool web_enter_fullscreen();
// Whether the browser would show the page full screen now: only shortly after a key press or a
// click in the page, and never in a frame that forbids it.
bool web_fullscreen_possible();
void web_leave_fullscreen();
void web_set_cursor_shown(bool shown);
// The screen's size and colour depth.
void web_screen_mode(int* width, int* height, int* bits);

// What the page received since the last call, oldest first.
enum class web_input_kind { key, hidden, shown, focus_lost, focus_gained };
struct web_input {
    web_input_kind kind;
    int canvas;
    int vk;        // key: Windows virtual key
    bool down, repeat, extended;
};
bool web_next_input(web_input* input);
