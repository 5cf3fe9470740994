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

struct ScanCode {
    int virtual_key, scan_code;
};

// The scan codes of a US keyboard (IBM PC set 1) that Windows reports in bits 16-23 of a key
// message's lParam, by virtual key. Keys that exist twice (Return, the arrows and the keypad,
// Ctrl, Alt) share the code; bit 24 tells the extended one.
// clang-format off
const ScanCode scan_codes[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},
    {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
    {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B},
    {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},
    {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27}, {VK_OEM_7, 0x28},
    {VK_OEM_3, 0x29}, {VK_SHIFT, 0x2A}, {VK_OEM_5, 0x2B}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E},
    {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34},
    {VK_OEM_2, 0x35}, {VK_DIVIDE, 0x35}, {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38}, {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A}, {VK_NUMLOCK, 0x45}, {VK_PAUSE, 0x45}, {VK_SCROLL, 0x46}, {VK_HOME, 0x47},
    {VK_UP, 0x48}, {VK_PRIOR, 0x49}, {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D},
    {VK_ADD, 0x4E}, {VK_END, 0x4F}, {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52},
    {VK_DELETE, 0x53}, {VK_DECIMAL, 0x53}, {VK_F12, 0x58},
    {VK_NUMPAD0, 0x52}, {VK_NUMPAD0 + 1, 0x4F}, {VK_NUMPAD0 + 2, 0x50}, {VK_NUMPAD0 + 3, 0x51},
    {VK_NUMPAD0 + 4, 0x4B}, {VK_NUMPAD0 + 5, 0x4C}, {VK_NUMPAD0 + 6, 0x4D}, {VK_NUMPAD0 + 7, 0x47},
    {VK_NUMPAD0 + 8, 0x48}, {VK_NUMPAD0 + 9, 0x49},
};
// clang-format on

}  // namespace

int windows_scan_code(int virtual_key)
{
    if (virtual_key >= VK_F1 && virtual_key <= VK_F10) return 0x3B + (virtual_key - VK_F1);
    if (virtual_key == VK_F1 + 10) return 0x57;  // F11
    for (const ScanCode& entry : scan_codes) {
        if (entry.virtual_key == virtual_key) return entry.scan_code;
    }
    return 0;
}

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

void native_deliver_event(const NativeEvent* event)
{
    if (event->kind == native_key || event->kind == native_pointer) {
        note_input();
        // Keys go to the focus window (or the active one as system keys), whichever window the
        // backend saw them in.
        if (event->kind == native_key && event->virtual_key != 0)
            queue_key_input(event->virtual_key, windows_scan_code(event->virtual_key), event->extended,
                            event->down, event->repeat);
        return;
    }
    // Outside a poll no procedure may run: the event waits, in order with the keys.
    if (!polling_native_events()) {
        wait_for_poll(*event);
        return;
    }
    apply_native_event(*event);
}

void apply_native_event(const NativeEvent& event)
{
    // Events of windows the core does not know (already destroyed) are dropped.
    WindowRecord* record = find_window_by_native(event.window);
    if (record == nullptr || record->destroying) return;
    switch (event.kind) {
    case native_close_button:
        // Posted, so the program's own dispatch runs it through DefWindowProcA to WM_CLOSE.
        post_message(record->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case native_minimised:
        // The minimise button on Windows: WM_SYSCOMMAND, whose default minimises. A procedure
        // that keeps it keeps the window up, so the native window comes back.
        if (record->minimised) break;
        send_message(record, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        if (!record->minimised && record->native != nullptr)
            native_show_window(record->native, native_restore);
        break;
    case native_restored:
        if (!record->minimised) break;
        send_message(record, WM_SYSCOMMAND, SC_RESTORE, 0);
        if (record->minimised && record->native != nullptr)
            native_show_window(record->native, native_minimise);
        break;
    case native_focus_lost:
        if (!record->minimised) deactivate_window(record);
        break;
    case native_focus_gained:
        if (!record->minimised) activate_window(record);
        break;
    case native_resized: resize_window_record(record, event.width, event.height); break;
    case native_key:
    case native_pointer: break;
    }
}
