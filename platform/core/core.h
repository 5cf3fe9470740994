// platform/core/core.h - what the files of the Win32/WGL core share: class registry, window
// records, context table, message queue, Windows' message sequences, display model, tracing.
// The core defines every Win32/WGL entry point; the linked backend supplies platform/native.h.
#pragma once

#include "platform/native.h"
#include "platform/win32.h"

using DisplayMode = NativeDisplayMode;

// ---- Classes and errors (class_registry.cpp) ----
void set_last_error(DWORD code);
// Index of a registered class, or -1.
int find_class(LPCSTR class_name);
bool class_registered(LPCSTR class_name);
WNDPROC class_procedure(int index);
void count_class_window(int index, int delta);
void reset_classes();

// ---- Window records (window_records.cpp) ----
struct WindowRecord {
    bool in_use;
    HWND handle;
    HDC dc;  // the one own DC
    int class_index;
    WNDPROC procedure;
    DWORD style;
    DWORD ex_style;
    char title[128];
    int x, y;  // outer top-left corner
    int client_width, client_height;
    int sent_width, sent_height;  // size last reported by WM_SIZE
    bool sent_minimised;          // WM_SIZE last reported SIZE_MINIMIZED
    bool visible, minimised, needs_size, destroying;
    int pixel_format;      // 0 until SetPixelFormat
    NativeWindow* native;  // the backend's window, once SetPixelFormat realised it
    bool full_screen;      // realised full screen in the changed display mode
};
// The lParam of WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED (Windows' WINDOWPOS layout).
struct WindowPosition {
    HWND hwnd;
    HWND insert_after;
    int x, y, cx, cy;
    UINT flags;
};
// The lParam of WM_NCCALCSIZE with wParam TRUE (Windows' NCCALCSIZE_PARAMS layout): the new
// window rectangle, the old one, the old client rectangle, and the change itself.
struct NonClientSizes {
    RECT rectangles[3];
    WindowPosition* position;
};
// Whether a window of this style is asked for its size limits (WM_GETMINMAXINFO): every window
// but a popup without a sizing border.
bool gets_min_max_info(DWORD style);
// SetWindowPos flags that the sequences report.
const UINT swp_no_size = 0x0001;
const UINT swp_no_move = 0x0002;
const UINT swp_show_window = 0x0040;
const UINT swp_hide_window = 0x0080;

const int max_windows = 8;
extern WindowRecord window_records[max_windows];  // slots; in_use marks live ones
extern HWND active_window;                        // the activated top-level window, or NULL
extern HWND focus_window;                         // receives keys, or NULL
extern bool screen_saver_request_granted;         // set when DefWindowProcA allows the saver

WindowRecord* find_window(HWND window);
WindowRecord* find_window_by_dc(HDC dc);
WindowRecord* find_window_by_native(const NativeWindow* native);
// Sends the show/hide sequence of ShowWindow; returns whether the window was visible before.
BOOL show_window_record(WindowRecord* record, int command);
void activate_window(WindowRecord* record);
void deactivate_window(WindowRecord* record);
HWND focus_window_record(WindowRecord* record);
void minimise_window_record(WindowRecord* record);
void restore_window_record(WindowRecord* record);
void resize_window_record(WindowRecord* record, int width, int height);
void reset_windows();
LRESULT send_message(WindowRecord* record, UINT message, WPARAM wparam, LPARAM lparam);

// ---- GL contexts (gl_contexts.cpp) ----
// Un-currents a context made on the window before the window goes.
void forget_window_contexts(HWND window);
HGLRC current_context();
int context_count();
// Deletes every context (a test backend starting over).
void reset_contexts();

// ---- Message queue (message_queue.cpp) ----
// Queues a posted message; false when the queue is full.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Queues keyboard input for the focus window (or the active one as a system key); outside a poll,
// for the window that has the focus at the next one.
void queue_key_input(int vk, int scan_code, bool extended, bool down, bool repeat);
// Inside native_poll_events, where what a backend delivers is applied at once.
bool polling_native_events();
// A window event that came outside a poll waits for the next one, behind the input before it.
void wait_for_poll(const NativeEvent& event);
// A native window gone: its waiting events go with it (the backend may reuse the pointer).
void forget_waiting_events(const NativeWindow* window);
// The scan code Windows reports for a virtual key (US layout), 0 for one it has none for.
int windows_scan_code(int virtual_key);
void drop_messages_for(HWND window);
void reset_queue();

// ---- Native events (events.cpp; native_deliver_event is in platform/native.h) ----
// After each poll: asks the active window about the screen saver once the user is idle long enough.
void check_screen_saver();
// Input seen now (a key, the pointer, a message box answered): the saver's idle time starts over.
void note_input();
// A window event (close, minimise, restore, focus, size) as the window's procedures see it, now.
void apply_native_event(const NativeEvent& event);
void reset_events();

// ---- Display model (display_model.cpp) ----
extern bool display_mode_changed;  // a temporary mode is set; a popup window realises it
extern DisplayMode changed_mode;   // that mode
// Colour depth of the desktop mode, 24 when the display cannot tell.
int display_bits();
int cursor_count();
void reset_display_model();

// ---- Pixel formats (pixel_formats.cpp) ----
struct PixelFormatEntry {
    int colour_bits, red_bits, green_bits, blue_bits, depth_bits;
    bool double_buffer;
};
const int pixel_format_count = 4;
// The format behind an index; false when the index is out of range.
bool describe_pixel_format(int index, int display_bits, PixelFormatEntry* entry);

// ---- Tracing for a test backend (trace.cpp) ----
// printf-style texts for native_trace_call / native_trace_result, formatted only when the backend
// traces calls (trace_call then returns -1).
int trace_call(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace_result(int note, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "0x..." for a handle, "NULL" for none; the text lives in `buffer`. Empty when nothing traces.
const char* handle_text(const void* handle, char (&buffer)[24]);
