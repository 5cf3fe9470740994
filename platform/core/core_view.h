// platform/core/core_view.h - what a test backend (platform/fake) and the tests above it may read
// of the core's books, and the few things the backend may ask of the core besides
// native_deliver_event: start over, post a message, send what Windows itself sends. A backend for
// a real system needs none of this.
#pragma once

#include "platform/native.h"
#include "platform/win32.h"

// One live window as the core keeps it.
struct CoreWindowView {
    HWND handle;
    DWORD style, ex_style;
    int x, y;  // outer top-left corner
    int client_width, client_height;
    bool visible, minimised;
    int pixel_format;      // 0 until SetPixelFormat
    NativeWindow* native;  // the backend's window, once SetPixelFormat realised it
    const char* title;     // valid while the window lives
};

// The core's state that a test looks at.
struct CoreView {
    HWND active_window;         // the activated top-level window, or NULL
    HWND focus_window;          // receives keys, or NULL
    HWND newest_window;         // the most recently created window that still exists, or NULL
    int window_count;           // live windows
    bool display_mode_changed;  // from a successful CDS_FULLSCREEN change to the restore
    int cursor_count;           // ShowCursor's display counter: 0 at start, the cursor shows while >= 0
    bool screen_saver_granted;  // the last saver or monitor-power request reached DefWindowProcA
    HGLRC current_context;      // NULL when none
    int context_count;
};

CoreView core_view();
// False (and *view untouched) when the handle names no live window.
bool core_window_view(HWND window, CoreWindowView* view);
bool core_class_registered(const char* class_name);

// Back to a fresh process: no classes, windows, contexts, queued messages or display change.
// Contexts are deleted through the backend first.
void core_reset();
// Queues a posted message as PostMessageA would (window may be NULL for a thread message).
void core_post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Sends WM_SYSCOMMAND to the window as Windows itself does (its screen-saver question and the
// like), noting whether a saver request reached default processing.
void core_send_system_command(HWND window, WPARAM wparam, LPARAM lparam);
