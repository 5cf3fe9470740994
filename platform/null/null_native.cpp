// platform/null/null_native.cpp - the 17 native operations with no display behind them: windows
// are made and drawn nowhere, there is no GL context, no box can be shown, the display cannot
// tell its modes and no input ever comes. Each operation says what it lacks; a new port starts
// from a copy of this folder and gives each the system's call (docs/platform.md).
#include "platform/native.h"

// A window exists only as this record; a port keeps its system's window handle here.
struct NativeWindow {
    int width, height;  // the client area asked for, never shown anywhere
};

// No display to make a window on: the window is a record, hidden until shown, shown nowhere.
NativeWindow* native_realise_window(const NativeWindowSpec* request)
{
    return new NativeWindow{request->width, request->height};
}

// Nothing to show, hide, minimise or restore it on.
void native_show_window(NativeWindow*, NativeShow) {}

// No other windows to bring it in front of.
void native_raise_window(NativeWindow*) {}

// No keyboard to give it.
void native_focus_window(NativeWindow*) {}

// The core made it current on no context before; a full-screen window never was one here.
void native_destroy_window(NativeWindow* window)
{
    delete window;
}

// No GL without a display: wglCreateContext fails (ERROR_INVALID_PIXEL_FORMAT). A port makes a
// context for the window's visual here, leaving the current one current.
NativeContext* native_create_context(NativeWindow*)
{
    return nullptr;
}

// Only (NULL, NULL) comes here, as no context was ever made: leaving none current always works.
bool native_make_current(NativeWindow*, NativeContext* context)
{
    return context == nullptr;
}

// Never called: there is no context to delete.
void native_delete_context(NativeContext*) {}

// Nothing to present the back buffer on.
void native_swap(NativeWindow*) {}

// No GL, so no extension either: the core's lookups find nothing.
void (*native_gl_proc(const char*, const char*))(void)
{
    return nullptr;
}

// No box can be shown: MessageBoxA returns 0 and the core writes caption and text to standard
// error, where whoever started the program reads them.
int native_message_box(const NativeBox*)
{
    return NATIVE_BOX_FAILED;
}

// No display to ask: ChangeDisplaySettingsA fails, so the program offers its window instead.
int native_list_display_modes(NativeDisplayMode*, int, NativeDisplayMode*)
{
    return -1;
}

// Never called: no mode was changed, so no window is full screen.
void native_leave_full_screen(NativeWindow*) {}

// No pointer to show or hide.
void native_show_cursor(bool) {}

// No screen saver to hold off.
void native_allow_screen_saver(bool) {}

// No input comes: nothing is ever delivered, so only the program itself ends its loop.
void native_poll_events() {}

// Nothing to do while idle; a port may wait for its next event here.
void native_idle() {}
