// platform/core/window_records.cpp - window records, message sending, creation and destruction
// in Windows' message order, and the window's own DC. Handles are never reused, so a stale handle
// stays invalid.
#include <cstring>

#include "platform/core/core.h"

WindowRecord window_records[max_windows];
HWND active_window = nullptr;
HWND focus_window = nullptr;
bool screen_saver_request_granted = false;

namespace {

uintptr_t next_serial = 1;
int send_depth = 0;

WindowRecord* allocate_record()
{
    for (WindowRecord& record : window_records) {
        if (record.in_use) continue;
        record = WindowRecord{};
        record.in_use = true;
        uintptr_t value = 0x10000 + next_serial++ * 0x10;
        record.handle = reinterpret_cast<HWND>(value);
        record.dc = reinterpret_cast<HDC>(value + 4);
        return &record;
    }
    return nullptr;
}

// What CreateWindowExA hands WM_NCCREATE and WM_CREATE.
CREATESTRUCTA creation_record(const WindowRecord& record, LPCSTR class_name, int width, int height)
{
    CREATESTRUCTA create{};
    create.hInstance = GetModuleHandleA(nullptr);
    create.cx = width;
    create.cy = height;
    create.x = record.x;
    create.y = record.y;
    create.style = static_cast<LONG>(record.style);
    create.lpszName = record.title;
    create.lpszClass = class_name;
    create.dwExStyle = record.ex_style;
    return create;
}

}  // namespace

// A window that is neither a popup nor sizeable is never asked for its limits.
bool gets_min_max_info(DWORD style)
{
    return (style & WS_POPUP) == 0 || (style & WS_THICKFRAME) != 0;
}

WindowRecord* find_window(HWND window)
{
    if (window == nullptr) return nullptr;
    for (WindowRecord& record : window_records) {
        if (record.in_use && record.handle == window) return &record;
    }
    return nullptr;
}

WindowRecord* find_window_by_native(const NativeWindow* native)
{
    if (native == nullptr) return nullptr;
    for (WindowRecord& record : window_records) {
        if (record.in_use && record.native == native) return &record;
    }
    return nullptr;
}

WindowRecord* find_window_by_dc(HDC dc)
{
    if (dc == nullptr) return nullptr;
    for (WindowRecord& record : window_records) {
        if (record.in_use && record.dc == dc) return &record;
    }
    return nullptr;
}

LRESULT send_message(WindowRecord* record, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND window = record->handle;
    ++send_depth;
    int note = native_trace_message(window, message, wparam, lparam, send_depth);
    LRESULT result = record->procedure(window, message, wparam, lparam);
    native_trace_message_result(note, result);
    --send_depth;
    return result;
}

namespace {

// Makes the record and sends the creation messages; NULL (last error set) on failure. The native
// window waits for SetPixelFormat, since the GL visual is fixed when it is made.
HWND create_window_record(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                          int width, int height)
{
    int class_index = find_class(class_name);
    if (class_index < 0) {
        set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    if (width < 0 || height < 0) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WindowRecord* record = allocate_record();
    if (record == nullptr) {
        set_last_error(ERROR_NO_MORE_USER_HANDLES);
        return nullptr;
    }
    record->class_index = class_index;
    record->procedure = class_procedure(class_index);
    record->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    record->ex_style = ex_style;
    std::strncpy(record->title, title != nullptr ? title : "", sizeof record->title - 1);
    record->x = x;
    record->y = y;
    // The layer draws no frame (the window manager does), so the client area is the outer size.
    record->client_width = width;
    record->client_height = height;
    count_class_window(class_index, +1);

    HWND window = record->handle;
    CREATESTRUCTA create = creation_record(*record, class_name, width, height);
    if (gets_min_max_info(style)) {
        MINMAXINFO limits{};
        limits.ptMaxSize = {width, height};
        limits.ptMaxTrackSize = {32767, 32767};
        send_message(record, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    }
    if (!send_message(record, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        DestroyWindow(window);
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    RECT client = {x, y, x + width, y + height};
    send_message(record, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (send_message(record, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (style & WS_POPUP) {
        // Popups learn their size at once; overlapped windows on their first ShowWindow.
        record->sent_width = width;
        record->sent_height = height;
        send_message(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        send_message(record, WM_MOVE, 0, MAKELPARAM(x, y));
    } else {
        record->needs_size = true;
    }
    if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    return window;
}

// Windows' destruction sequence; the record is free afterwards.
void destroy_window_record(WindowRecord* record)
{
    record->destroying = true;
    if (record->visible) {
        // Hiding reports no move or size.
        WindowPosition hide{
            record->handle, nullptr, record->x, record->y, 0, 0, swp_hide_window | swp_no_move | swp_no_size};
        send_message(record, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&hide));
        record->visible = false;
        send_message(record, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&hide));
    }
    if (active_window == record->handle) deactivate_window(record);
    if (focus_window == record->handle) {
        focus_window = nullptr;
        send_message(record, WM_KILLFOCUS, 0, 0);
    }
    send_message(record, WM_DESTROY, 0, 0);
    if (record->native != nullptr) {
        // The native window goes between WM_DESTROY and WM_NCDESTROY, with no context current
        // on it; a full-screen window takes its display mode with it.
        forget_window_contexts(record->handle);
        NativeWindow* native = record->native;
        native_destroy_window(native);
        forget_waiting_events(native);
        record->native = nullptr;
        record->full_screen = false;
    }
    send_message(record, WM_NCDESTROY, 0, 0);
    drop_messages_for(record->handle);
    count_class_window(record->class_index, -1);
    record->in_use = false;
}

}  // namespace

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                            int width, int height, HWND, HMENU, HINSTANCE, void*)
{
    int note = trace_call("CreateWindowExA %s 0x%x 0x%x %d,%d %dx%d", class_name ? class_name : "NULL",
                          static_cast<unsigned>(style), static_cast<unsigned>(ex_style), x, y, width, height);
    HWND window = nullptr;
    if (native_fails("CreateWindowExA", nullptr))
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    else
        window = create_window_record(ex_style, class_name, window_name, style, x, y, width, height);
    char text[24];
    trace_result(note, "%s", handle_text(window, text));
    return window;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    int note = trace_call("DestroyWindow");
    WindowRecord* record = find_window(window);
    BOOL done = FALSE;
    if (native_fails("DestroyWindow", nullptr)) {
        set_last_error(ERROR_ACCESS_DENIED);
    } else if (record == nullptr) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    } else {
        // A window already on its way out (WM_CLOSE inside WM_DESTROY) is not destroyed twice.
        if (!record->destroying) destroy_window_record(record);
        done = TRUE;
    }
    trace_result(note, "%d", done);
    return done;
}

HDC WINAPI GetDC(HWND window)
{
    int note = trace_call("GetDC");
    WindowRecord* record = find_window(window);
    HDC dc = nullptr;
    if (native_fails("GetDC", nullptr))
        set_last_error(ERROR_NOT_ENOUGH_MEMORY);
    else if (record == nullptr)
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    else
        dc = record->dc;
    char text[24];
    trace_result(note, "%s", handle_text(dc, text));
    return dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    int note = trace_call("ReleaseDC");
    WindowRecord* record = find_window(window);
    // The class DC (CS_OWNDC) stays with its window; releasing it does nothing and succeeds.
    int released = !native_fails("ReleaseDC", nullptr) && record != nullptr && record->dc == dc ? 1 : 0;
    trace_result(note, "%d", released);
    return released;
}

void reset_windows()
{
    for (WindowRecord& record : window_records) record.in_use = false;
    active_window = nullptr;
    focus_window = nullptr;
    screen_saver_request_granted = false;
    send_depth = 0;
}
