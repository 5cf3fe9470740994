// platform/fake/fake_win32.cpp - the fake's USER entry points: the shared core's classes, windows
// and sequences, plus logging and failure injection. Nothing here touches a display.
#include "platform/fake/fake_internal.h"

// Stands in for the USER calls that handle classes, windows, DCs, message boxes, display modes and
// the cursor. Most follow one pattern: open a log entry, ask whether the test wants this call to
// fail, otherwise let the core do the work, then add the result to the entry. The entry is opened
// first so that it comes before whatever the work itself logs. A window's record links the calls:
// CreateWindowExA makes it, GetDC hands out its DC, and DestroyWindow frees it.
ATOM WINAPI RegisterClassA(const WNDCLASSA* window_class)
{
    int entry = fake_log_call(std::string("RegisterClassA ") +
                              (window_class && window_class->lpszClassName ? window_class->lpszClassName : "NULL"));
    ATOM atom = 0;
    if (fake_failing("RegisterClassA"))
        set_last_error(ERROR_CLASS_ALREADY_EXISTS);
    else
        atom = register_class(window_class);
    fake_log_result(entry, std::to_string(atom));
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR class_name, HINSTANCE)
{
    // The name is replaced when NULL because a std::string cannot be built from a null pointer.
    int entry = fake_log_call(std::string("UnregisterClassA ") + (class_name ? class_name : "NULL"));
    BOOL done = FALSE;
    if (fake_failing("UnregisterClassA"))
        set_last_error(ERROR_CLASS_HAS_WINDOWS);
    else
        done = unregister_class(class_name);
    fake_log_result(entry, std::to_string(done));
    return done;
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                            int width, int height, HWND, HMENU, HINSTANCE, void*)
{
    // The style is logged before the extended style, the reverse of the parameter order, as in
    // "CreateWindowExA Name 0x90000000 0x0 0,0 640x480".
    int entry = fake_log_call("CreateWindowExA " + std::string(class_name ? class_name : "NULL") + " " +
                              fake_hex(style) + " " + fake_hex(ex_style) + " " + std::to_string(x) + "," +
                              std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height));
    HWND window = nullptr;
    if (fake_failing("CreateWindowExA"))
        set_last_error(1400);
    else
        window = create_window_record(ex_style, class_name, window_name, style, x, y, width, height);
    fake_log_result(entry, window ? fake_hex(reinterpret_cast<uintptr_t>(window)) : "NULL");
    return window;
}

BOOL WINAPI ShowWindow(HWND window, int command)
{
    int entry = fake_log_call("ShowWindow " + std::to_string(command));
    WindowRecord* record = find_window(window);
    // The return value tells whether the window was visible before, not whether the call worked;
    // an unknown window gives FALSE.
    BOOL was_visible = record ? show_window_record(record, command) : FALSE;
    if (!record) set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    fake_log_result(entry, std::to_string(was_visible));
    return was_visible;
}

BOOL WINAPI SetForegroundWindow(HWND window)
{
    int entry = fake_log_call("SetForegroundWindow");
    BOOL done = set_foreground(window);
    fake_log_result(entry, std::to_string(done));
    return done;
}

HWND WINAPI SetFocus(HWND window)
{
    int entry = fake_log_call("SetFocus");
    // Returns the window that had the focus before, so NULL can simply mean there was none.
    HWND previous = set_focus_to(window);
    fake_log_result(entry, previous ? fake_hex(reinterpret_cast<uintptr_t>(previous)) : "NULL");
    return previous;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    int entry = fake_log_call("DestroyWindow");
    WindowRecord* record = find_window(window);
    BOOL done = FALSE;
    // An injected failure comes before any message or change, so the window stays as it was and
    // can be destroyed later.
    if (fake_failing("DestroyWindow")) {
        set_last_error(5);  // ERROR_ACCESS_DENIED
    } else if (record == nullptr) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    } else if (record->destroying) {
        // A call for a window already being destroyed, as from its own procedure, succeeds without
        // sending the messages or freeing the record a second time.
        done = TRUE;
    } else {
        // The messages go out while the record is still in place, so the procedure can go on using
        // its window. Freeing comes last, and the record must not be used after it.
        send_destroy_messages(record);
        // The native full-screen window goes, and with it the changed mode it showed.
        if (record->native != nullptr && (record->style & WS_POPUP)) fake_mode_applied = false;
        record->native = nullptr;
        free_window_record(record);
        done = TRUE;
    }
    fake_log_result(entry, std::to_string(done));
    return done;
}

HDC WINAPI GetDC(HWND window)
{
    int entry = fake_log_call("GetDC");
    WindowRecord* record = find_window(window);
    HDC dc = nullptr;
    if (fake_failing("GetDC"))
        set_last_error(8);
    else if (record == nullptr)
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    else
        dc = record->dc;
    fake_log_result(entry, dc ? fake_hex(reinterpret_cast<uintptr_t>(dc)) : "NULL");
    return dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    int entry = fake_log_call("ReleaseDC");
    WindowRecord* record = find_window(window);
    // A class DC (CS_OWNDC) stays with its window; releasing it does nothing and succeeds.
    int released = !fake_failing("ReleaseDC") && record != nullptr && record->dc == dc ? 1 : 0;
    // The result is 1 only when the DC belongs to the window given.
    fake_log_result(entry, std::to_string(released));
    return released;
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    // Logged after the answer: nothing runs while a box is up.
    int answer = fake_next_box_answer(text ? text : "", caption ? caption : "", type);
    fake_log_call("MessageBoxA " + std::string(text ? text : "") + " | " + (caption ? caption : "") + " | " +
                  fake_hex(type) + " -> " + std::to_string(answer));
    return answer;
}

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    // Logged as width, height and depth, such as "640x480x16"; "NULL" asks for the desktop's own
    // mode back.
    std::string wanted = mode ? std::to_string(mode->dmPelsWidth) + "x" + std::to_string(mode->dmPelsHeight) +
                                    "x" + std::to_string(mode->dmBitsPerPel)
                              : "NULL";
    int entry = fake_log_call("ChangeDisplaySettingsA " + wanted + " " + fake_hex(flags));
    long code = 0;
    if (fake_failing("ChangeDisplaySettingsA", &code)) {
        // A failure scripted without a code leaves 0, which is DISP_CHANGE_SUCCESSFUL, so it is
        // replaced to keep the caller from reading it as success.
        if (code == 0) code = DISP_CHANGE_FAILED;
    } else {
        const display_mode* offered = nullptr;
        int count = fake_offered_modes(&offered);
        code = change_display_settings(mode, flags, offered, count, fake_desktop_mode());
        // Going back to the desktop mode clears the flag at once; a new mode sets it only when
        // SetPixelFormat realises a popup window.
        if (mode == nullptr) fake_mode_applied = false;
    }
    fake_log_result(entry, std::to_string(code));
    return static_cast<LONG>(code);
}

int WINAPI ShowCursor(BOOL show)
{
    int entry = fake_log_call("ShowCursor " + std::to_string(show));
    // Returns the counter after the step, not a success flag. Windows shows the cursor while that
    // counter is 0 or more.
    int count = step_cursor_counter(show);
    fake_log_result(entry, std::to_string(count));
    return count;
}
