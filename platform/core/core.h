// platform/core/core.h - the SDL-free part of the layer shared by platform/sdl and platform/fake:
// class registry, window records, message queue, Windows' message sequences, display model.
// A backend supplies the Win32 entry points that touch native state and the two hooks at the end.
#pragma once

#include "platform/win32.h"

// ---- Classes and errors (class_registry.cpp) ----
void set_last_error(DWORD code);
ATOM register_class(const WNDCLASSA* window_class);
BOOL unregister_class(LPCSTR class_name);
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
    HDC dc;           // the one own DC
    int class_index;
    WNDPROC procedure;
    DWORD style;
    DWORD ex_style;
    char title[128];
    int x, y;                        // outer top-left corner
    int client_width, client_height;
    int sent_width, sent_height;     // size last reported by WM_SIZE
    bool sent_minimised;             // WM_SIZE last reported SIZE_MINIMIZED
    bool visible, minimised, needs_size, destroying;
    int pixel_format;                // 0 until SetPixelFormat
    void* native;                    // the backend's window, once realised
};
// The lParam of WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED (Windows' WINDOWPOS layout).
struct window_position {
    HWND hwnd;
    HWND insert_after;
    int x, y, cx, cy;
    UINT flags;
};

const int max_windows = 8;
extern WindowRecord window_records[max_windows];  // slots; in_use marks live ones
extern HWND active_window;                        // the activated top-level window, or NULL
extern HWND focus_window;                         // receives keys, or NULL
extern bool screen_saver_request_granted;         // set when DefWindowProcA allows the saver

WindowRecord* find_window(HWND window);
WindowRecord* find_window_by_dc(HDC dc);
// Creates a record and sends the creation messages; NULL (last error set) on failure.
HWND create_window_record(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                          int width, int height);
// Sends the show/hide sequence of ShowWindow; returns whether the window was visible before.
BOOL show_window_record(WindowRecord* record, int command);
void activate_window(WindowRecord* record);
void deactivate_window(WindowRecord* record);
HWND focus_window_record(WindowRecord* record);
// SetFocus and SetForegroundWindow without the native part: NULL handles and bad handles included.
HWND set_focus_to(HWND window);
BOOL set_foreground(HWND window);
void minimise_window_record(WindowRecord* record);
void restore_window_record(WindowRecord* record);
void resize_window_record(WindowRecord* record, int width, int height);
// Sends the destruction sequence and frees the record; the backend drops its native window
// between WM_DESTROY and the end (native is still set when this returns false).
void send_destroy_messages(WindowRecord* record);
void free_window_record(WindowRecord* record);
void reset_windows();
LRESULT send_message(WindowRecord* record, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Message queue (message_queue.cpp) ----
// Queues a posted message; false when the queue is full.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Queues keyboard input for the focus window (or the active one as a system key).
void queue_key_input(int vk, int scan_code, bool extended, bool down, bool repeat);
void drop_messages_for(HWND window);
void reset_queue();

// ---- Event translation shared by both backends (events.cpp) ----
enum class device_event_kind { key, close_button, minimise, restore, focus_lost, focus_gained, resize,
                               syscommand };
struct device_event {
    device_event_kind kind;
    int a, b;          // key: vk, scan code; resize: width, height
    bool down, repeat, extended;
    WPARAM wparam;     // syscommand
    LPARAM lparam;
};
// Applies one device event to the window that should see it (active window, or the only one).
void apply_device_event(const device_event& event, HWND target);
// Windows virtual key of an SDL2 keycode (SDL_Keycode values), 0 when unmapped.
int virtual_key_from_sdl(int32_t keycode, bool* extended);

// ---- Display model (display_model.cpp) ----
struct display_mode {
    int width, height, bits, refresh;  // refresh 0: whatever the display picks
};
extern bool display_mode_changed;  // a temporary mode is set; a popup window realises it
extern display_mode changed_mode;  // that mode
// ChangeDisplaySettingsA on a display offering `offered` (the desktop mode is the current one when
// no change is set). (NULL, 0) clears the change. Returns DISP_CHANGE_*.
LONG change_display_settings(const DEVMODEA* request, DWORD flags, const display_mode* offered, int count,
                             const display_mode& desktop);
// ShowCursor's counter step; the cursor shows while the result is >= 0.
int step_cursor_counter(BOOL show);
int cursor_count();
void reset_display_model();

// ---- Pixel formats (pixel_formats.cpp) ----
struct pixel_format_entry {
    int colour_bits, red_bits, green_bits, blue_bits, depth_bits;
    bool double_buffer;
};
const int pixel_format_count = 4;
// One-based index of the closest offered format for a display of display_bits; 0 (last error set)
// for colour-index requests or a missing descriptor.
int choose_pixel_format(const PIXELFORMATDESCRIPTOR* descriptor, int display_bits);
// The format behind an index; false when the index is out of range.
bool describe_pixel_format(int index, int display_bits, pixel_format_entry* entry);

// ---- Hooks the linked backend defines ----
// Moves waiting device events into the layer; called by every PeekMessageA.
void pump_platform_events();
// See every message delivered to a window procedure, before and after (the fake logs them).
int note_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, int depth);
void note_message_result(int note, LRESULT result);
// Called when PeekMessageA finds nothing.
void note_empty_queue();
