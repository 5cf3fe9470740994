/* platform/native.h - the native operations below the Win32/WGL core (platform/core).
 *
 * The core defines every Win32 and WGL entry point the program calls and keeps all of Windows'
 * rules and books: classes, window records, DCs, pixel formats, the context table, the message
 * queue and Windows' message sequences, the display model, the screen-saver question. What it
 * cannot do by itself it asks of the one backend linked with it, through the operations below.
 * A backend (platform/sdl, platform/web, platform/null, platform/fake) defines each of the 17
 * operations once; which backend the program links is NIGHTWALK_PLATFORM's choice
 * (platform/CMakeLists.txt). docs/platform.md
 * describes them at more length and says how to add a backend.
 *
 * Rules every backend may rely on:
 * - Everything runs on the thread that entered WinMain; no operation is called re-entrantly.
 * - The core checks handles and states before it asks: a window passed in is one this backend
 *   realised and has not destroyed, a context one it created and has not deleted.
 * - An operation never sends window messages itself; a backend reports what happened through
 *   native_deliver_event, from inside native_poll_events or, for a system that calls the backend
 *   back at any time (a web page), from anywhere: the core then keeps the event for the next
 *   poll, in its order with the keys.
 */
#ifndef NIGHTWALK_PLATFORM_NATIVE_H
#define NIGHTWALK_PLATFORM_NATIVE_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A backend's window and GL context; the core only stores and hands back these pointers. */
typedef struct NativeWindow NativeWindow;
typedef struct NativeContext NativeContext;

/* A display mode; refresh 0 means whatever the display picks. */
typedef struct NativeDisplayMode {
    int width, height, bits, refresh;
} NativeDisplayMode;

/* What a realised window is to look like. */
typedef struct NativeWindowSpec {
    const char* title;
    int x, y, width, height;                         /* client area; the window manager draws any frame */
    bool resizable;                                  /* the user may drag its border */
    bool borderless;                                 /* no title bar */
    const NativeDisplayMode* full_screen;            /* NULL: a plain window; else full screen in this mode */
    int red_bits, green_bits, blue_bits, depth_bits; /* the GL visual */
    bool double_buffer;
} NativeWindowSpec;

/* ---- Windows ---- */

/* Makes the native window with its GL visual, hidden. NULL when it cannot be made (a full-screen
 * mode the display no longer offers included). */
NativeWindow* native_realise_window(const NativeWindowSpec* request);

typedef enum NativeShow { native_show, native_hide, native_minimise, native_restore } NativeShow;
void native_show_window(NativeWindow* window, NativeShow how);
/* Brings the window to the front / gives it the keyboard focus. */
void native_raise_window(NativeWindow* window);
void native_focus_window(NativeWindow* window);
/* Destroys the window; a full-screen window takes its display mode with it. No context is
 * current on it any more when this is called. */
void native_destroy_window(NativeWindow* window);

/* ---- GL contexts ---- */

/* A new context for the window's visual, or NULL. The current context stays what it was. */
NativeContext* native_create_context(NativeWindow* window);
/* Makes the pair current; (NULL, NULL) leaves no context current. False on failure. */
bool native_make_current(NativeWindow* window, NativeContext* context);
/* Deletes a context that is not current. */
void native_delete_context(NativeContext* context);
/* Presents the back buffer of the window (whose context is current). */
void native_swap(NativeWindow* window);
/* The address of a GL entry point of the current context that belongs to `extension`, NULL when
 * the context lacks the extension. The core asks only for names it knows. */
void (*native_gl_proc(const char* name, const char* extension))(void);

/* ---- Message boxes ---- */

typedef enum NativeBoxIcon {
    native_box_no_icon,
    native_box_error,
    native_box_warning,
    native_box_information
} NativeBoxIcon;
typedef struct NativeBoxButton {
    const char* label;
    int answer;
} NativeBoxButton;
typedef struct NativeBox {
    const char* caption;
    const char* text;
    NativeBoxIcon icon;
    int button_count;           /* 1 to 3, left to right */
    NativeBoxButton buttons[3]; /* Return picks the first, Escape the last */
    unsigned int style;         /* the Win32 MB_* style they were made from, for the record */
} NativeBox;
/* native_message_box's results besides a button's answer. */
#define NATIVE_BOX_FAILED 0    /* no box could be shown */
#define NATIVE_BOX_CLOSED (-1) /* closed without a button */
/* Shows the box without an owner and waits for the answer. */
int native_message_box(const NativeBox* box);

/* ---- Display and cursor ---- */

/* The modes display 0 offers (at most `capacity`) and, in *desktop, the one it shows without a
 * change. -1 when the display cannot tell. */
int native_list_display_modes(NativeDisplayMode* modes, int capacity, NativeDisplayMode* desktop);
/* The full-screen window becomes a plain one and the desktop mode returns. */
void native_leave_full_screen(NativeWindow* window);
void native_show_cursor(bool shown);
/* Whether the system's screen saver (and display power-down) may run. */
void native_allow_screen_saver(bool allowed);

/* ---- Events ---- */

typedef enum NativeEventKind {
    native_key,          /* a key went down or up */
    native_pointer,      /* the pointer moved or a button was pressed: input, nothing more */
    native_close_button, /* the user asks to close the window */
    native_minimised,
    native_restored,
    native_focus_lost, /* another program took the keyboard */
    native_focus_gained,
    native_resized /* the client area has a new size */
} NativeEventKind;
typedef struct NativeEvent {
    NativeEventKind kind;
    NativeWindow* window; /* the window it happened to; keys and pointer may leave it NULL */
    int virtual_key;      /* key: the Windows virtual-key code (VK_*), 0 for none */
    int scan_code;        /* key: the backend's code of the physical key (the core reports
                           * Windows' scan code of virtual_key in lParam, not this) */
    bool down, repeat;    /* key: pressed or released; an auto-repeated press */
    bool extended;        /* key: one Windows flags as extended (right Ctrl and Alt, arrows, ...) */
    int width, height;    /* resized: the new client size */
} NativeEvent;
/* Moves every waiting native event into the core with native_deliver_event. Called by each
 * PeekMessageA; an empty poll should cost little, it runs once per frame. */
void native_poll_events(void);
/* Called when a PeekMessageA finds nothing to return. */
void native_idle(void);

/* Defined by the core: turns one native event into the Win32 messages a window sees. Inside
 * native_poll_events it is applied at once; outside a poll it waits for the next one, in the
 * order it came (a key then goes to whichever window has the focus after the window events
 * delivered before it). */
void native_deliver_event(const NativeEvent* event);
/* Defined by the core: whether the keys delivered so far leave the key down for the program. */
bool native_key_held(int virtual_key);

/* ---- Seams for a test backend ----
 * The core defines each of these as a weak default (platform/core/test_seams.cpp: no call fails,
 * nothing is traced); a backend for a real system defines none of them, a test backend defines
 * those it uses. */

/* Asked by the Win32 entry points that can fail, by their name, before they do anything: true
 * makes the call fail as Windows would; *result (when not NULL) may carry the failure's code. */
bool native_fails(const char* call, long* result);
/* Whether the two call traces below receive anything: the core formats their texts only then. */
bool native_traces_calls(void);
/* A Win32 call as it starts ("CreateWindowExA OpenGL 0x..."), and its result; the note ties the
 * two together. */
int native_trace_call(const char* text);
void native_trace_result(int note, const char* result);
/* A message as it reaches a window procedure (depth 1 is the outermost), and its result. */
int native_trace_message(const void* window, unsigned int message, unsigned long long wparam,
                         long long lparam, int depth);
void native_trace_message_result(int note, long long result);

#ifdef __cplusplus
}
#endif

#endif
