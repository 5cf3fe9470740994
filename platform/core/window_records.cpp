// platform/core/window_records.cpp - window records, message sending, creation and destruction
// in Windows' message order. Handles are never reused, so a stale handle stays invalid.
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

// A window that is neither a popup nor sizeable gets no WM_GETMINMAXINFO at creation.
bool gets_min_max_info(DWORD style)
{
    return (style & WS_POPUP) == 0 || (style & WS_THICKFRAME) != 0;
}

}  // namespace

WindowRecord* find_window(HWND window)
{
    if (window == nullptr) return nullptr;
    for (WindowRecord& record : window_records) {
        if (record.in_use && record.handle == window) return &record;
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
    int note = note_message(window, message, wparam, lparam, send_depth);
    LRESULT result = record->procedure(window, message, wparam, lparam);
    note_message_result(note, result);
    --send_depth;
    return result;
}

HWND create_window_record(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                          int width, int height)
{
    int class_index = find_class(class_name);
    if (class_index < 0) {
        set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    if (width < 0 || height < 0) {
        set_last_error(87);  // ERROR_INVALID_PARAMETER
        return nullptr;
    }
    WindowRecord* record = allocate_record();
    if (record == nullptr) {
        set_last_error(1158);  // ERROR_NO_MORE_USER_HANDLES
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
        set_last_error(1400);
        return nullptr;
    }
    RECT client = {x, y, x + width, y + height};
    send_message(record, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (send_message(record, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        set_last_error(1400);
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

void send_destroy_messages(WindowRecord* record)
{
    record->destroying = true;
    if (record->visible) {
        // SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE: hiding reports no move or size.
        window_position hide{record->handle, nullptr, record->x, record->y, 0, 0, 0x0083};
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
}

void free_window_record(WindowRecord* record)
{
    send_message(record, WM_NCDESTROY, 0, 0);
    drop_messages_for(record->handle);
    count_class_window(record->class_index, -1);
    record->in_use = false;
}

void reset_windows()
{
    for (WindowRecord& record : window_records) record.in_use = false;
    active_window = nullptr;
    focus_window = nullptr;
    screen_saver_request_granted = false;
    send_depth = 0;
}
