// platform/core/window_sequences.cpp - the messages of showing, activation, focus, minimising,
// restoring and sizing in Windows' order, and DefWindowProcA. Records decide what is sent: a
// change that a record already shows sends nothing, so repeated native events are harmless.
#include "platform/core/core.h"

namespace {

// WM_WINDOWPOSCHANGING, for a change of size WM_NCCALCSIZE (TRUE: the new rectangles), then
// WM_WINDOWPOSCHANGED; DefWindowProcA turns the last into WM_MOVE and WM_SIZE, as Windows does for
// every size change after creation.
void send_position_change(WindowRecord* record, UINT flags)
{
    // The fields are copied from the record, so callers store the new state there first. The
    // messages share this one struct: a procedure that edits it during WM_WINDOWPOSCHANGING
    // changes what the later ones show, but nothing is copied back into the record.
    WindowPosition position{record->handle,        nullptr, record->x, record->y, record->client_width,
                            record->client_height, flags};
    send_message(record, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    if (!(flags & swp_no_size)) {
        // No frame of the layer's own: window and client rectangles are the same.
        RECT now = {record->x, record->y, record->x + record->client_width,
                    record->y + record->client_height};
        NonClientSizes sizes{{now, now, now}, &position};
        send_message(record, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&sizes));
    }
    send_message(record, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

// DefWindowProcA's WM_WINDOWPOSCHANGING: a window that has limits is asked for them before a
// change of size.
LRESULT default_position_changing(HWND window, LPARAM lparam)
{
    WindowRecord* record = find_window(window);
    const WindowPosition* position = reinterpret_cast<const WindowPosition*>(lparam);
    if (record == nullptr || position == nullptr || (position->flags & swp_no_size) ||
        !gets_min_max_info(record->style))
        return 0;
    MINMAXINFO limits{};
    limits.ptMaxSize = {record->client_width, record->client_height};
    limits.ptMaxTrackSize = {32767, 32767};
    send_message(record, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return 0;
}

// Tells the window its size when that differs from what it was last told, which sent_width,
// sent_height and sent_minimised hold. They are written before WM_SIZE goes out, so a procedure
// that causes another report while handling it is compared with the new values.
void report_size(WindowRecord* record)
{
    if (record->minimised) {
        if (record->sent_minimised) return;
        record->sent_minimised = true;
        send_message(record, WM_SIZE, SIZE_MINIMIZED, 0);
        return;
    }
    // Coming back from an icon counts as a change even at the same size. A 640x480 window that was
    // minimised still has 640x480 in sent_width and sent_height, and it is sent_minimised that
    // lets SIZE_RESTORED through.
    if (!record->sent_minimised && record->sent_width == record->client_width &&
        record->sent_height == record->client_height)
        return;
    record->sent_minimised = false;
    record->sent_width = record->client_width;
    record->sent_height = record->client_height;
    send_message(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(record->client_width, record->client_height));
}

// A procedure that keeps WM_WINDOWPOSCHANGED from DefWindowProcA gets no WM_SIZE for a resize,
// minimise or restore. Hiding and showing set both no-move and no-size, so they report nothing
// here.
LRESULT default_position_changed(HWND window, LPARAM lparam)
{
    WindowRecord* record = find_window(window);
    const WindowPosition* position = reinterpret_cast<const WindowPosition*>(lparam);
    if (record == nullptr || position == nullptr) return 0;
    if (!(position->flags & swp_no_move)) send_message(record, WM_MOVE, 0, MAKELPARAM(record->x, record->y));
    if (!(position->flags & swp_no_size)) report_size(record);
    return 0;
}

LRESULT default_syscommand(HWND window, WPARAM wparam)
{
    WindowRecord* record = find_window(window);
    if (record == nullptr) return 0;
    // The low four bits are the system's own and are masked off, so 0xF141 is handled as 0xF140.
    switch (wparam & 0xFFF0) {
    case SC_CLOSE: send_message(record, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
    case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
    case SC_SCREENSAVE:
    case SC_MONITORPOWER: screen_saver_request_granted = true; break;
    default: break;
    }
    return 0;
}

}  // namespace

// Returns whether the window was visible before, not whether the call worked. Commands other than
// minimise, hide and the restore of an icon end as a plain show, so SW_RESTORE on a hidden window
// that is not minimised shows it.
BOOL show_window_record(WindowRecord* record, int command)
{
    BOOL was_visible = record->visible ? TRUE : FALSE;
    if (command == SW_MINIMIZE) {
        // An icon counts as visible, so a later SW_SHOW returns TRUE at the check below and leaves
        // it minimised; SW_RESTORE opens it.
        record->visible = true;
        minimise_window_record(record);
        return was_visible;
    }
    if (command == SW_RESTORE && record->minimised) {
        restore_window_record(record);
        return was_visible;
    }
    if (command == SW_HIDE) {
        if (!record->visible) return FALSE;
        send_message(record, WM_SHOWWINDOW, FALSE, 0);
        record->visible = false;
        send_position_change(record, swp_no_size | swp_no_move);
        deactivate_window(record);
        return TRUE;
    }
    if (record->visible) return TRUE;
    send_message(record, WM_SHOWWINDOW, TRUE, 0);
    // Spelled out here and not left to send_position_change, because activation has to fall
    // between the two position messages.
    WindowPosition position{record->handle,
                            nullptr,
                            record->x,
                            record->y,
                            record->client_width,
                            record->client_height,
                            swp_no_size | swp_no_move | swp_show_window};
    send_message(record, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    // Has to be set before activation: WM_ACTIVATE leads DefWindowProcA to SetFocus, and
    // set_focus_to asks for the native focus just for a visible window.
    record->visible = true;
    activate_window(record);
    send_message(record, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    if (record->needs_size) {
        // The size an overlapped window was created with, reported once it first shows.
        record->needs_size = false;
        // Stored as already sent, so that report_size stays silent until the size really changes.
        // The messages go out directly because the position flags above hold no-move and no-size.
        record->sent_width = record->client_width;
        record->sent_height = record->client_height;
        send_message(record, WM_SIZE, SIZE_RESTORED, MAKELPARAM(record->client_width, record->client_height));
        send_message(record, WM_MOVE, 0, MAKELPARAM(record->x, record->y));
    }
    return FALSE;
}

// The window losing activation hears of it first, then the new one. WM_ACTIVATEAPP goes out when
// no window of the program was active before; moving between two of its windows sends none.
void activate_window(WindowRecord* record)
{
    if (active_window == record->handle) return;
    WindowRecord* previous = find_window(active_window);
    HWND previous_handle = active_window;
    if (previous != nullptr) {
        send_message(previous, WM_NCACTIVATE, FALSE, 0);
        send_message(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, previous->minimised ? 1 : 0),
                     reinterpret_cast<LPARAM>(record->handle));
    }
    active_window = record->handle;
    if (previous == nullptr) send_message(record, WM_ACTIVATEAPP, TRUE, 0);
    send_message(record, WM_NCACTIVATE, TRUE, 0);
    send_message(record, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, record->minimised ? 1 : 0),
                 reinterpret_cast<LPARAM>(previous_handle));
    // An activated window that is not minimised takes the focus, or it would get no keys.
    if (!record->minimised && active_window == record->handle && focus_window != record->handle)
        focus_window_record(record);
}

// Also called while hiding and minimising, where the window may not be the active one; then
// nothing is sent. active_window is cleared first, so a nested call for the same window does not
// repeat the messages.
void deactivate_window(WindowRecord* record)
{
    if (active_window != record->handle) return;
    active_window = nullptr;
    send_message(record, WM_NCACTIVATE, FALSE, 0);
    send_message(record, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, record->minimised ? 1 : 0), 0);
    send_message(record, WM_ACTIVATEAPP, FALSE, 0);
    if (focus_window == record->handle) {
        focus_window = nullptr;
        send_message(record, WM_KILLFOCUS, 0, 0);
    }
}

// Returns the window that had the focus, which is the same window when nothing changes. That early
// return keeps WM_SETFOCUS single when DefWindowProcA has already set the focus during activation.
// Both messages carry the other window's handle in wparam.
HWND focus_window_record(WindowRecord* record)
{
    HWND previous = focus_window;
    if (previous == record->handle) return previous;
    WindowRecord* losing = find_window(previous);
    focus_window = record->handle;
    if (losing != nullptr) send_message(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(record->handle), 0);
    send_message(record, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

// The flag is set before the messages because report_size reads it to choose SIZE_MINIMIZED. The
// client size in the record is left alone, so restoring has it to report.
void minimise_window_record(WindowRecord* record)
{
    if (record->minimised) return;
    record->minimised = true;
    send_position_change(record, 0);
    deactivate_window(record);
}

void restore_window_record(WindowRecord* record)
{
    if (!record->minimised) return;
    // An icon may refuse to open (its procedure returns FALSE); DefWindowProcA agrees.
    if (!send_message(record, WM_QUERYOPEN, 0, 0)) return;
    record->minimised = false;
    send_position_change(record, 0);
    activate_window(record);
}

// A minimised window keeps its stored size, so a size event for the icon cannot replace the one to
// restore. Going from 640x480 to 800x600 ends, through DefWindowProcA, in WM_SIZE with lparam
// 0x02580320, the height in the high word.
void resize_window_record(WindowRecord* record, int width, int height)
{
    if (record->minimised || (record->client_width == width && record->client_height == height)) return;
    record->client_width = width;
    record->client_height = height;
    send_position_change(record, swp_no_move);
}

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD)
{
    // The window manager draws every frame, so the outer rectangle is the client rectangle.
    return rect != nullptr ? TRUE : FALSE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // These answers mean consent: zero would make create_window_record destroy the new window and
    // restore_window_record leave the icon closed.
    case WM_NCCREATE:
    case WM_NCACTIVATE:
    case WM_QUERYOPEN: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND: return default_syscommand(window, wparam);
    case WM_SYSKEYDOWN:
        // Bit 29 says Alt is held. The close is posted and not sent, so it runs from the message
        // loop after this key message is done.
        if (wparam == VK_F4 && (lparam & (1 << 29))) post_message(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0 && find_window(window) != nullptr)
            SetFocus(window);
        return 0;
    case WM_WINDOWPOSCHANGING: return default_position_changing(window, lparam);
    case WM_WINDOWPOSCHANGED: return default_position_changed(window, lparam);
    default: return 0;
    }
}

BOOL WINAPI ShowWindow(HWND window, int command)
{
    int note = trace_call("ShowWindow %d", command);
    WindowRecord* record = find_window(window);
    BOOL was_visible = FALSE;
    if (record == nullptr) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    } else {
        if (record->native != nullptr) {
            switch (command) {
            case SW_HIDE: native_show_window(record->native, native_hide); break;
            case SW_MINIMIZE: native_show_window(record->native, native_minimise); break;
            case SW_RESTORE: native_show_window(record->native, native_restore); break;
            default: native_show_window(record->native, native_show); break;
            }
        }
        was_visible = show_window_record(record, command);
    }
    trace_result(note, "%d", was_visible);
    return was_visible;
}

BOOL WINAPI SetForegroundWindow(HWND window)
{
    int note = trace_call("SetForegroundWindow");
    WindowRecord* record = find_window(window);
    BOOL done = FALSE;
    if (record != nullptr) {
        // Tested before activate_window, which makes this window the active one and would hide
        // that a raise is needed.
        if (record->native != nullptr && active_window != window) native_raise_window(record->native);
        activate_window(record);
        done = TRUE;
    }
    trace_result(note, "%d", done);
    return done;
}

namespace {

HWND set_focus_to(HWND window)
{
    if (window == nullptr) {
        HWND previous = focus_window;
        WindowRecord* losing = find_window(previous);
        focus_window = nullptr;
        if (losing != nullptr) send_message(losing, WM_KILLFOCUS, 0, 0);
        return previous;
    }
    WindowRecord* record = find_window(window);
    if (record == nullptr) {
        // NULL is also the result when no window had the focus, so the last error is what tells
        // the two apart.
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only a shown window can take the native keyboard focus.
    if (record->native != nullptr && focus_window != window && record->visible)
        native_focus_window(record->native);
    return focus_window_record(record);
}

}  // namespace

HWND WINAPI SetFocus(HWND window)
{
    int note = trace_call("SetFocus");
    HWND previous = set_focus_to(window);
    char text[24];
    trace_result(note, "%s", handle_text(previous, text));
    return previous;
}
