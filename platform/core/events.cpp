// platform/core/events.cpp - native events (keys, pointer, window-manager actions) turned into the
// Win32 messages a window sees, and the screen-saver question Windows asks the active window.
#include <chrono>

#include "platform/core/core.h"

namespace {

const long saver_idle_ms = 60000;  // idle time before the active window is asked about the saver
long last_input_ms = -1;           // -1: no poll yet, the idle time starts at the first one
bool saver_granted = false;        // the active window let the saver run in this idle spell
bool saver_allowed = true;         // what the backend was last told (a system starts with it allowed)

long now_ms()
{
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void allow_saver(bool allowed)
{
    if (allowed == saver_allowed) return;
    saver_allowed = allowed;
    native_allow_screen_saver(allowed);
}

}  // namespace

void note_input()
{
    last_input_ms = now_ms();
    saver_granted = false;
}

// Windows asks the active window before the saver starts; refusing keeps it off and the question
// comes again after the next idle spell. Without an active window the system decides.
void check_screen_saver()
{
    if (last_input_ms < 0) last_input_ms = now_ms();
    WindowRecord* record = find_window(active_window);
    if (record == nullptr || saver_granted) {
        allow_saver(true);
        return;
    }
    allow_saver(false);
    long now = now_ms();
    if (now - last_input_ms < saver_idle_ms) return;
    last_input_ms = now;
    screen_saver_request_granted = false;
    send_message(record, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    saver_granted = screen_saver_request_granted;
    allow_saver(saver_granted);
}

void reset_events()
{
    last_input_ms = -1;
    saver_granted = false;
    saver_allowed = true;
}

void apply_device_event(const DeviceEvent& event, HWND target)
{
    if (event.kind == DeviceEventKind::key) {
        queue_key_input(event.virtual_key, event.scan_code, event.extended, event.down, event.repeat);
        return;
    }
    WindowRecord* record = find_window(target);
    if (record == nullptr || record->destroying) return;
    switch (event.kind) {
    case DeviceEventKind::close_button:
        // Posted, so the program's own dispatch runs it through DefWindowProcA to WM_CLOSE.
        post_message(record->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case DeviceEventKind::minimise: minimise_window_record(record); break;
    case DeviceEventKind::restore: restore_window_record(record); break;
    case DeviceEventKind::focus_lost:
        if (!record->minimised) deactivate_window(record);
        break;
    case DeviceEventKind::focus_gained:
        if (!record->minimised) activate_window(record);
        break;
    case DeviceEventKind::resize: resize_window_record(record, event.width, event.height); break;
    case DeviceEventKind::syscommand:
        screen_saver_request_granted = false;
        send_message(record, WM_SYSCOMMAND, event.wparam, event.lparam);
        break;
    case DeviceEventKind::key:
    case DeviceEventKind::pointer: break;
    }
}

void native_deliver_event(const NativeEvent* event)
{
    DeviceEvent device{DeviceEventKind::key, 0, 0, false, false, false, 0, 0, 0, 0};
    switch (event->kind) {
    case native_key:
        note_input();
        device.virtual_key = event->virtual_key;
        device.scan_code = event->scan_code;
        device.down = event->down;
        device.repeat = event->repeat;
        device.extended = event->extended;
        if (device.virtual_key != 0) apply_device_event(device, nullptr);
        return;
    case native_pointer: note_input(); return;
    case native_close_button: device.kind = DeviceEventKind::close_button; break;
    case native_minimised: device.kind = DeviceEventKind::minimise; break;
    case native_restored: device.kind = DeviceEventKind::restore; break;
    case native_focus_lost: device.kind = DeviceEventKind::focus_lost; break;
    case native_focus_gained: device.kind = DeviceEventKind::focus_gained; break;
    case native_resized:
        device.kind = DeviceEventKind::resize;
        device.width = event->width;
        device.height = event->height;
        break;
    }
    // Events of windows the core does not know (already destroyed) are dropped.
    WindowRecord* record = find_window_by_native(event->window);
    if (record != nullptr) apply_device_event(device, record->handle);
}
