// platform/core/message_queue.cpp - the thread's message queue: sent messages (delivered while the
// backend polls its events), then posted ones, then the quit flag, then keyboard input. Fixed-size rings, so
// taking a message never allocates. The input ring holds as many messages as Windows' queue does; a
// burst beyond that is coalesced (each key keeps its last transition), never cut off, so no release
// is ever lost. What a backend reports outside a poll waits in the input ring, in its order, until
// the next PeekMessageA: a key without a window yet, a window event as a mark (its event kept aside).
#include <chrono>

#include "platform/core/core.h"

namespace {

template <int size>
struct Ring {
    static const int capacity = size;
    MSG items[capacity];
    int head;
    int count;
};
using PostedRing = Ring<256>;
using InputRing = Ring<10000>;

PostedRing posted_ring;
InputRing input_ring;
bool quit_pending = false;  // set by PostQuitMessage, taken as WM_QUIT once nothing is posted
int quit_code = 0;
bool key_is_down[256];  // by virtual key, as the input queue last saw it
const UINT mark_message = 0;
bool polling = false;  // inside native_poll_events: what the backend delivers is applied at once

// Window events that came outside a poll, each behind its mark in the input ring: a message
// with no window and WM_NULL's number, whose lParam is the slot here. Each window keeps only the
// newest event of each sort (see same_sort), so a few slots a window are enough.
const int max_waiting_events = max_windows * 4 * 2;
NativeEvent waiting_events[max_waiting_events];
bool waiting_in_use[max_waiting_events];
bool input_waiting = false;  // a mark or a key without a window went into the input ring since the last poll

DWORD tick_now()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

template <typename R>
bool push(R& ring, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (ring.count == R::capacity) return false;
    MSG& slot = ring.items[(ring.head + ring.count) % R::capacity];
    slot = MSG{window, message, wparam, lparam, tick_now(), {0, 0}};
    ++ring.count;
    return true;
}

template <typename R>
void remove_at(R& ring, int index)
{
    if (index == 0) {
        ring.head = (ring.head + 1) % R::capacity;
        --ring.count;
        return;
    }
    for (int i = index; i + 1 < ring.count; ++i) {
        ring.items[(ring.head + i) % R::capacity] = ring.items[(ring.head + i + 1) % R::capacity];
    }
    --ring.count;
}

bool matches(const MSG& msg, HWND window, UINT filter_min, UINT filter_max)
{
    if (window != nullptr && msg.hwnd != window) return false;
    if (filter_min == 0 && filter_max == 0) return true;
    return msg.message >= filter_min && msg.message <= filter_max;
}

// Input that waits for the next poll: a mark, or a key whose window is not chosen yet.
bool is_unsettled(const MSG& item)
{
    return item.hwnd == nullptr;
}

bool is_mark(const MSG& item)
{
    return item.hwnd == nullptr && item.message == mark_message;
}

// Copies the first matching message into *msg (and removes it with PM_REMOVE).
template <typename R>
bool take(R& ring, MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove)
{
    for (int i = 0; i < ring.count; ++i) {
        const MSG& item = ring.items[(ring.head + i) % R::capacity];
        if (!matches(item, window, filter_min, filter_max)) continue;
        *msg = item;
        if (remove & PM_REMOVE) remove_at(ring, i);
        return true;
    }
    return false;
}

// Keeps only the messages for which keep(message) holds, in their order, in one pass.
template <typename R, typename Keep>
void keep_only(R& ring, Keep keep)
{
    int kept = 0;
    for (int i = 0; i < ring.count; ++i) {
        MSG& item = ring.items[(ring.head + i) % R::capacity];
        if (!keep(item)) continue;
        if (kept != i) ring.items[(ring.head + kept) % R::capacity] = item;
        ++kept;
    }
    ring.count = kept;
}

template <typename R>
void drop_for(R& ring, HWND window)
{
    keep_only(ring, [window](const MSG& item) { return item.hwnd != window; });
}

// The slot of a live window's record, -1 for another handle.
int window_slot(HWND window)
{
    WindowRecord* record = find_window(window);
    return record == nullptr ? -1 : static_cast<int>(record - window_records);
}

// A full input ring: each key's messages but its last one go (newest first, so the last
// transition of every key survives, in the order the keys last changed). What a program's key
// table ends as is what the keyboard is; a press and release that both would have been taken
// before the program looked again are gone. At most one message per window and key is left, far
// below the capacity. Keys still without a window count as one more window; marks all stay.
void coalesce_input()
{
    static bool seen[max_windows + 1][256];
    for (auto& window_keys : seen) {
        for (bool& key : window_keys) key = false;
    }
    bool last_of_key[InputRing::capacity];
    for (int i = input_ring.count - 1; i >= 0; --i) {
        const MSG& item = input_ring.items[(input_ring.head + i) % InputRing::capacity];
        if (is_mark(item)) {
            last_of_key[i] = true;
            continue;
        }
        int slot = item.hwnd == nullptr ? max_windows : window_slot(item.hwnd);
        bool& key_seen = seen[slot < 0 ? 0 : slot][item.wParam & 0xFF];
        last_of_key[i] = slot < 0 || !key_seen;
        key_seen = true;
    }
    int index = 0;
    keep_only(input_ring, [&last_of_key, &index](const MSG&) { return last_of_key[index++]; });
}

void push_input(const MSG& item)
{
    if (input_ring.count == InputRing::capacity) coalesce_input();
    if (push(input_ring, item.hwnd, item.message, item.wParam, item.lParam) && is_unsettled(item))
        input_waiting = true;
}

// A key message's window and kind, from the focus as it is now: false when no window of the
// program has the focus or is active, and the key goes elsewhere.
bool bind_key(MSG& key)
{
    HWND target = focus_window != nullptr ? focus_window : active_window;
    if (target == nullptr) return false;
    int vk = static_cast<int>(key.wParam & 0xFF);
    bool down = key.message == WM_KEYDOWN;
    bool alt_context = (key.lParam >> 29) & 1;
    // Alt combinations, Alt and F10 are system keys; so is every key while nothing has the focus.
    bool system = focus_window == nullptr || alt_context || vk == VK_MENU || vk == VK_F10;
    key.hwnd = target;
    key.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    return true;
}

// The two events are of one sort: the newer one says all the older one did (a window's focus,
// its minimised state, its size, a close asked).
bool same_sort(const NativeEvent& a, const NativeEvent& b)
{
    auto sort = [](NativeEventKind kind) {
        switch (kind) {
        case native_minimised:
        case native_restored: return 1;
        case native_focus_lost:
        case native_focus_gained: return 2;
        case native_resized: return 3;
        default: return 4;
        }
    };
    return a.window == b.window && sort(a.kind) == sort(b.kind);
}

// Takes the waiting events' marks out of the input ring where keep(event) fails.
template <typename Keep>
void keep_marks(Keep keep)
{
    keep_only(input_ring, [&keep](const MSG& item) {
        if (!is_mark(item)) return true;
        int slot = static_cast<int>(item.lParam);
        if (keep(waiting_events[slot])) return true;
        waiting_in_use[slot] = false;
        return false;
    });
}

// The character TranslateMessage derives from a key-down, 0 for keys without one (US layout).
WPARAM character_of(WPARAM vk)
{
    static const char shifted_digits[] = ")!@#$%^&*(";
    bool shift = key_is_down[VK_SHIFT];
    if (vk >= 'A' && vk <= 'Z') {
        if (key_is_down[VK_CONTROL]) return vk - 'A' + 1;
        return shift ? vk : vk + ('a' - 'A');
    }
    if (vk >= '0' && vk <= '9') return shift ? static_cast<WPARAM>(shifted_digits[vk - '0']) : vk;
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    default: return 0;
    }
}

}  // namespace

bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return push(posted_ring, window, message, wparam, lparam);
}

void queue_key_input(int vk, int scan_code, bool extended, bool down, bool repeat)
{
    if (vk <= 0 || vk > 255) return;
    bool alt_held = key_is_down[VK_MENU];
    bool was_down = key_is_down[vk];
    key_is_down[vk] = down;
    LPARAM lparam = 1 | (static_cast<LPARAM>(scan_code & 0xFF) << 16);
    if (extended) lparam |= LPARAM(1) << 24;
    if (alt_held || (vk == VK_MENU && down)) lparam |= LPARAM(1) << 29;
    if (!down || repeat || was_down) lparam |= LPARAM(1) << 30;
    if (!down) lparam |= LPARAM(1) << 31;
    MSG key{nullptr,
            static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP),
            static_cast<WPARAM>(vk),
            static_cast<LPARAM>(static_cast<uint32_t>(lparam)),
            0,
            {0, 0}};
    // Outside a poll the key goes to whichever window has the focus at the next one, after the
    // window events that came before it.
    if (polling && !bind_key(key)) return;
    push_input(key);
}

bool polling_native_events()
{
    return polling;
}

bool native_key_held(int virtual_key)
{
    return virtual_key > 0 && virtual_key < 256 && key_is_down[virtual_key];
}

void wait_for_poll(const NativeEvent& event)
{
    keep_marks([&event](const NativeEvent& waiting) { return !same_sort(waiting, event); });
    for (int slot = 0; slot < max_waiting_events; ++slot) {
        if (waiting_in_use[slot]) continue;
        waiting_in_use[slot] = true;
        waiting_events[slot] = event;
        push_input(MSG{nullptr, mark_message, 0, static_cast<LPARAM>(slot), 0, {0, 0}});
        return;
    }
}

void forget_waiting_events(const NativeWindow* window)
{
    keep_marks([window](const NativeEvent& waiting) { return waiting.window != window; });
}

namespace {

// What came since the last poll, in its order: the keys up to a mark go to the focus window as it
// is then, the mark's event is applied, and so on.
void settle_waiting_input()
{
    if (!input_waiting) return;
    for (;;) {
        bool mark_found = false;
        NativeEvent mark_event{};
        keep_only(input_ring, [&](MSG& item) {
            if (mark_found || !is_unsettled(item)) return true;
            if (is_mark(item)) {
                int slot = static_cast<int>(item.lParam);
                mark_event = waiting_events[slot];
                waiting_in_use[slot] = false;
                mark_found = true;
                return false;
            }
            return bind_key(item);
        });
        if (!mark_found) break;
        apply_native_event(mark_event);
    }
    input_waiting = false;
}

}  // namespace

void drop_messages_for(HWND window)
{
    drop_for(posted_ring, window);
    drop_for(input_ring, window);
}

void reset_queue()
{
    posted_ring.count = 0;
    input_ring.count = 0;
    input_waiting = false;
    for (bool& in_use : waiting_in_use) in_use = false;
    quit_pending = false;
    quit_code = 0;
    for (bool& down : key_is_down) down = false;
}

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove)
{
    if (msg == nullptr) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    settle_waiting_input();
    polling = true;
    native_poll_events();
    polling = false;
    check_screen_saver();
    if (take(posted_ring, msg, window, filter_min, filter_max, remove)) return TRUE;
    if (quit_pending) {
        // Filters never hold back WM_QUIT.
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quit_code), 0, tick_now(), {0, 0}};
        if (remove & PM_REMOVE) quit_pending = false;
        return TRUE;
    }
    if (take(input_ring, msg, window, filter_min, filter_max, remove)) return TRUE;
    native_idle();
    return FALSE;
}

void WINAPI PostQuitMessage(int exit_code)
{
    quit_pending = true;
    quit_code = exit_code;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (msg == nullptr) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        WPARAM character = character_of(msg->wParam);
        if (character != 0) post_message(msg->hwnd, WM_CHAR, character, msg->lParam);
    }
    return msg->message >= WM_KEYDOWN && msg->message <= WM_SYSKEYUP ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr) return 0;
    WindowRecord* record = find_window(msg->hwnd);
    if (record == nullptr) {
        if (msg->hwnd != nullptr) set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return send_message(record, msg->message, msg->wParam, msg->lParam);
}
