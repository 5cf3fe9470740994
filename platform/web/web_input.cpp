// platform/web/web_input.cpp - the page's input for the web backend: keys of the document (those
// of the page's on-screen keys too), each canvas's focus and the tab's visibility, delivered to the
// core as the browser reports them (while the program yields); the core keeps them, in order, for
// the next poll.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/web/web_internal.h"
#include "platform/win32.h"

namespace {

// The number of the canvas that has the keyboard focus, 0 for none.
// clang-format off
EM_JS(int, focused_canvas, (), {
    var element = document.activeElement;
    if (!element || element.tagName !== "CANVAS" || element.id.indexOf("window-") !== 0) return 0;
    return parseInt(element.id.substring(7), 10) | 0;
});
// clang-format on

void deliver_key(int vk, bool down, bool repeat, bool extended)
{
    NativeEvent event{};
    event.kind = native_key;
    event.virtual_key = vk;
    event.down = down;
    event.repeat = repeat;
    event.extended = extended;
    native_deliver_event(&event);
}

void deliver_window_event(NativeWindow* window, NativeEventKind kind)
{
    if (window == nullptr) return;
    NativeEvent event{};
    event.kind = kind;
    event.window = window;
    native_deliver_event(&event);
}

// Browsers' keyCode is Windows' virtual-key code for the keys this program can see, except for a
// few punctuation keys where Firefox has its own numbers.
int virtual_key_of(const EmscriptenKeyboardEvent* event)
{
    int code = static_cast<int>(event->keyCode);
    switch (code) {
    case 59: return VK_OEM_1;       // ;
    case 61: return VK_OEM_PLUS;    // =
    case 173: return VK_OEM_MINUS;  // -
    default: break;
    }
    return code > 0 && code < 255 ? code : 0;
}

// Keys Windows flags as extended (lParam bit 24): the editing block and arrows beside the keypad,
// the right-hand Ctrl and Alt, keypad Enter and divide, Num Lock.
bool is_extended(const EmscriptenKeyboardEvent* event)
{
    static const char* const extended_codes[] = {
        "ArrowLeft",    "ArrowRight", "ArrowUp",     "ArrowDown",    "Insert",
        "Delete",       "Home",       "End",         "PageUp",       "PageDown",
        "ControlRight", "AltRight",   "NumpadEnter", "NumpadDivide", "NumLock",
    };
    for (const char* code : extended_codes) {
        if (std::strcmp(event->code, code) == 0) return true;
    }
    return false;
}

int canvas_of(void* user_data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(user_data));
}

// A key as the program gets it: down only in a canvas with the focus, up wherever it is released.
// When F1 replaces the canvas, the keyboard is nowhere for a moment; Windows hands the new window
// the keys still held.
void take_key(int vk, bool down, bool repeat, bool extended)
{
    if (vk <= 0 || vk > 254) return;
    if (focused_canvas() == 0 && (down || !native_key_held(vk))) return;
    deliver_key(vk, down, down && repeat, extended);
}

// The key each physical key (KeyboardEvent.code) went down as: a key held through a switch of the
// keyboard layout comes up with the new layout's keyCode, and is released as the key it went down
// as, as on Windows.
struct HeldCode {
    char code[32];  // "" for a free entry
    int vk;
};
const int max_held_codes = 32;
HeldCode held_codes[max_held_codes];

HeldCode* held_code(const char* code)
{
    for (HeldCode& held : held_codes) {
        if (held.code[0] != '\0' && std::strcmp(held.code, code) == 0) return &held;
    }
    return nullptr;
}

void note_code_down(const char* code, int vk)
{
    if (code[0] == '\0' || held_code(code) != nullptr) return;
    for (HeldCode& held : held_codes) {
        if (held.code[0] != '\0') continue;
        std::snprintf(held.code, sizeof held.code, "%s", code);
        held.vk = vk;
        return;
    }
}

// The key a release of code is: the one it went down as, else keyCode's.
int released_key(const char* code, int vk)
{
    HeldCode* held = code[0] != '\0' ? held_code(code) : nullptr;
    if (held == nullptr) return vk;
    int down_as = held->vk;
    *held = HeldCode{};
    return down_as;
}

// A page hears no key that is released while it lacks the keyboard (another element, tab or
// program has it), so every key held in the canvas goes up as the canvas loses the keyboard: a key
// must never stay down for the program after the user let it go. One still held when the canvas
// gets the keyboard back goes down again with its next keydown there, a repeat included.
void release_held_keys()
{
    for (HeldCode& held : held_codes) held = HeldCode{};
    for (int vk = 1; vk < 255; ++vk) {
        if (native_key_held(vk)) deliver_key(vk, false, false, false);
    }
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*)
{
    int vk = virtual_key_of(event);
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (!down) vk = released_key(event->code, vk);
    if (vk == 0 || focused_canvas() == 0) {
        if (vk != 0 && !down) take_key(vk, false, false, is_extended(event));
        return EM_FALSE;
    }
    // The browser left full screen by itself, which the program does not know: F1 takes the page
    // back to full screen (the program's mode) rather than to the program, which would leave it.
    if (vk == VK_F1 && down && !event->repeat && web_full_screen_ended_by_browser()) {
        web_ask_full_screen_again(vk);
        return EM_TRUE;
    }
    if (down) note_code_down(event->code, vk);
    take_key(vk, down, event->repeat != 0, is_extended(event));
    // F1 (the browser's help) and Esc (which stops loading) belong to the program.
    return vk == VK_F1 || vk == VK_ESCAPE ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_focus(int type, const EmscriptenFocusEvent*, void* user_data)
{
    bool gained = type == EMSCRIPTEN_EVENT_FOCUS;
    if (!gained) release_held_keys();
    deliver_window_event(web_window_of_canvas(canvas_of(user_data)),
                         gained ? native_focus_gained : native_focus_lost);
    return EM_FALSE;
}

// A hidden tab is every window of the page minimised; canvas 0 stands for all of them.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    // Not every browser takes the focus from a canvas in a tab that is hidden.
    if (event->hidden) release_held_keys();
    NativeWindow* windows[web_max_windows];
    int count = web_windows(windows);
    for (int i = 0; i < count; ++i)
        deliver_window_event(windows[i], event->hidden ? native_minimised : native_restored);
    return EM_FALSE;
}

void selector_of(int canvas, char* selector, size_t size)
{
    std::snprintf(selector, size, "#window-%d", canvas);
}

}  // namespace

// The page's on-screen keys (web/shell.html): a key of theirs goes down and up exactly as the
// keyboard's does.
extern "C" EMSCRIPTEN_KEEPALIVE void web_page_key(int vk, int down)
{
    take_key(vk, down != 0, false, false);
}

void web_watch_canvas(int canvas)
{
    char selector[32];
    selector_of(canvas, selector, sizeof(selector));
    void* user_data = reinterpret_cast<void*>(static_cast<intptr_t>(canvas));
    emscripten_set_focus_callback(selector, user_data, EM_FALSE, on_focus);
    emscripten_set_blur_callback(selector, user_data, EM_FALSE, on_focus);
    static bool watching_page = false;
    if (!watching_page) {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, on_key);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, on_key);
        emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, on_visibility);
        watching_page = true;
    }
}

void web_forget_canvas(int canvas)
{
    char selector[32];
    selector_of(canvas, selector, sizeof(selector));
    emscripten_set_focus_callback(selector, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(selector, nullptr, EM_FALSE, nullptr);
}
