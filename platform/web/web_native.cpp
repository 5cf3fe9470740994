// platform/web/web_native.cpp - canvases, WebGL contexts, dialogs, full screen and input through
// emscripten's HTML5 API, with a few lines of JavaScript where that API has no call.
#include "platform/web/web_native.h"

#include <cstdio>
#include <cstring>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/win32.h"

namespace {

// ---- The page (JavaScript) ----

// The canvas goes into the page's display element, hidden until shown; the page's title is the
// window's title.
EM_JS(int, create_canvas_element, (int width, int height, const char* title), {
    var display = document.getElementById("display");
    if (!display) return 0;
    Module.canvasCount = (Module.canvasCount | 0) + 1;
    var canvas = document.createElement("canvas");
    canvas.id = "window-" + Module.canvasCount;
    canvas.className = "window";
    canvas.width = width;
    canvas.height = height;
    canvas.tabIndex = 0;
    canvas.hidden = true;
    // For a screen reader: a window named by its title that takes the keys listed under it.
    canvas.setAttribute("role", "application");
    canvas.setAttribute("aria-label", UTF8ToString(title));
    if (document.getElementById("keys")) canvas.setAttribute("aria-describedby", "keys");
    canvas.addEventListener("contextmenu", function(event) { event.preventDefault(); });
    display.appendChild(canvas);
    document.title = UTF8ToString(title);
    return Module.canvasCount;
});

// A window shown is activated and takes the keyboard, as a top-level window shown on Windows does.
EM_JS(void, show_canvas_element, (int canvas, int shown), {
    var element = document.getElementById("window-" + canvas);
    if (!element) return;
    element.hidden = !shown;
    if (shown) element.focus({preventScroll: true});
});

EM_JS(void, focus_canvas_element, (int canvas), {
    var element = document.getElementById("window-" + canvas);
    if (element) element.focus({preventScroll: true});
});

EM_JS(void, remove_canvas_element, (int canvas), {
    var element = document.getElementById("window-" + canvas);
    if (element) element.remove();
});

EM_JS(int, confirm_dialog, (const char* caption, const char* text), {
    return window.confirm(UTF8ToString(caption) + "\n\n" + UTF8ToString(text)) ? 1 : 0;
});

EM_JS(void, alert_dialog, (const char* caption, const char* text), {
    window.alert(UTF8ToString(caption) + "\n\n" + UTF8ToString(text));
});

EM_JS(void, set_cursor_style, (int shown), {
    var display = document.getElementById("display");
    if (display) display.style.cursor = shown ? "" : "none";
});

// Presents the frame: the browser shows the canvas once the program yields. Paced by the
// browser's frame callback, or in a hidden tab (where that never comes) by a slow timer;
// Module.unpaced (the benchmark's choice) yields through a message port instead.
EM_ASYNC_JS(void, wait_for_frame, (), {
    Module.framesPresented = (Module.framesPresented | 0) + 1;
    if (Module.frameTimes) Module.frameTimes.push(performance.now());  // kept for the benchmark
    await new Promise(function(resolve) {
        if (Module.unpaced) {
            var channel = new MessageChannel();
            channel.port1.onmessage = function() { resolve(); };
            channel.port2.postMessage(0);
        } else if (document.hidden) {
            setTimeout(resolve, 100);
        } else {
            requestAnimationFrame(function() { resolve(); });
        }
    });
});

EM_ASYNC_JS(void, yield_to_page, (), {
    await new Promise(function(resolve) { setTimeout(resolve, 0); });
});

// The Fullscreen API answers later; the program waits for the answer. A browser that refuses
// (no user gesture, headless) says so by rejecting, or by never answering.
EM_ASYNC_JS(int, request_fullscreen_display, (), {
    var display = document.getElementById("display");
    if (!display || !document.fullscreenEnabled || !display.requestFullscreen) return 0;
    if (document.fullscreenElement === display) return 1;
    var request = display.requestFullscreen();
    try {
        await Promise.race([request, new Promise(function(resolve, reject) {
            setTimeout(function() { reject(new Error("no answer")); }, 3000);
        })]);
    } catch (error) {
        // A yes that comes after the program was told no is taken back.
        request.then(function() { if (document.fullscreenElement) document.exitFullscreen(); }, function() {});
        console.log("full screen refused: " + error.message);
        return 0;
    }
    return document.fullscreenElement === display ? 1 : 0;
});

// Browsers show a page full screen only shortly after a user's gesture; answering one of the
// page's dialogs counts too in some, but only after a while, so only a key press or a click in
// the page, within the last few seconds, is taken for one.
EM_JS(void, watch_gestures, (), {
    var note = function(event) { if (event.isTrusted) Module.gestureTime = performance.now(); };
    document.addEventListener("keydown", note, true);
    document.addEventListener("pointerdown", note, true);
});

EM_JS(int, fullscreen_possible, (), {
    var display = document.getElementById("display");
    if (!display || !document.fullscreenEnabled) return 0;
    if (document.fullscreenElement === display) return 1;
    var recent = Module.gestureTime !== undefined && performance.now() - Module.gestureTime < 4000;
    var activation = navigator.userActivation;
    return recent && (!activation || activation.isActive) ? 1 : 0;
});

// The number of the canvas that has the keyboard focus, 0 for none.
EM_JS(int, focused_canvas, (), {
    var element = document.activeElement;
    if (!element || element.tagName !== "CANVAS" || element.id.indexOf("window-") !== 0) return 0;
    return parseInt(element.id.substring(7), 10) | 0;
});

// The page has its word on a GL context the browser refused: it may have no WebGL at all.
EM_JS(void, tell_page_no_webgl, (), {
    if (Module.onNoWebGL) Module.onNoWebGL();
});

EM_JS(void, screen_mode, (int* width, int* height, int* bits), {
    HEAP32[width >> 2] = screen.width;
    HEAP32[height >> 2] = screen.height;
    HEAP32[bits >> 2] = screen.colorDepth >= 24 ? 24 : 16;
});

// ---- Input ----

const int max_inputs = 256;
web_input inputs[max_inputs];
int input_head = 0, input_count = 0;

void push_input(const web_input& input)
{
    if (input_count == max_inputs) return;  // nobody polls; Windows' queue too drops what overflows
    inputs[(input_head + input_count) % max_inputs] = input;
    ++input_count;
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
        "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Insert", "Delete", "Home", "End", "PageUp",
        "PageDown", "ControlRight", "AltRight", "NumpadEnter", "NumpadDivide", "NumLock",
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

bool held[256];  // keys that went down in one of the program's canvases and are not up yet

// A key as the program gets it: down only in a canvas with the focus, up wherever it is released.
// When F1 replaces the canvas, the keyboard is nowhere for a moment; Windows hands the new window
// the keys still held.
void take_key(int vk, bool down, bool repeat, bool extended)
{
    int canvas = focused_canvas();
    if (vk <= 0 || vk > 254 || (canvas == 0 && !held[vk])) return;
    if (down && canvas == 0) return;  // a repeat while no canvas has the focus
    held[vk] = down;
    push_input({web_input_kind::key, canvas, vk, down, down && repeat, extended});
}

// A page hears no key that is released while it lacks the keyboard (another element, tab or
// program has it), so every key held in the canvas goes up as the canvas loses the keyboard: a key
// must never stay down for the program after the user let it go. One still held when the canvas
// gets the keyboard back goes down again with its next keydown there, a repeat included.
void release_held_keys(int canvas)
{
    for (int vk = 1; vk < 255; ++vk) {
        if (!held[vk]) continue;
        held[vk] = false;
        push_input({web_input_kind::key, canvas, vk, false, false, false});
    }
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void*)
{
    int vk = virtual_key_of(event);
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (vk == 0 || focused_canvas() == 0) {
        if (vk != 0 && !down) take_key(vk, false, false, is_extended(event));
        return EM_FALSE;
    }
    take_key(vk, down, event->repeat != 0, is_extended(event));
    // F1 (the browser's help) and Esc (which stops loading) belong to the program.
    return vk == VK_F1 || vk == VK_ESCAPE ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_focus(int type, const EmscriptenFocusEvent*, void* user_data)
{
    web_input_kind kind = type == EMSCRIPTEN_EVENT_FOCUS ? web_input_kind::focus_gained : web_input_kind::focus_lost;
    if (kind == web_input_kind::focus_lost) release_held_keys(canvas_of(user_data));
    push_input({kind, canvas_of(user_data), 0, false, false, false});
    return EM_FALSE;
}

// A hidden tab is every window of the page minimised; canvas 0 stands for all of them.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    // Not every browser takes the focus from a canvas in a tab that is hidden.
    if (event->hidden) release_held_keys(focused_canvas());
    push_input({event->hidden ? web_input_kind::hidden : web_input_kind::shown, 0, 0, false, false, false});
    return EM_FALSE;
}

}  // namespace

// The page's on-screen keys (web/shell.html): a key of theirs goes down and up exactly as the
// keyboard's does.
extern "C" EMSCRIPTEN_KEEPALIVE void web_page_key(int vk, int down)
{
    take_key(vk, down != 0, false, false);
}

namespace {

void selector_of(int canvas, char* selector, size_t size)
{
    std::snprintf(selector, size, "#window-%d", canvas);
}

double last_yield_ms = 0;

}  // namespace

int web_create_canvas(int width, int height, const char* title)
{
    int canvas = create_canvas_element(width, height, title != nullptr ? title : "");
    if (canvas == 0) return 0;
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
        watch_gestures();
        watching_page = true;
    }
    return canvas;
}

void web_show_canvas(int canvas, bool shown)
{
    show_canvas_element(canvas, shown ? 1 : 0);
}

void web_focus_canvas(int canvas)
{
    focus_canvas_element(canvas);
}

void web_remove_canvas(int canvas)
{
    char selector[32];
    selector_of(canvas, selector, sizeof(selector));
    emscripten_set_focus_callback(selector, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(selector, nullptr, EM_FALSE, nullptr);
    remove_canvas_element(canvas);
    // The canvas's focus changes go with it; keys stay queued for whichever window has the
    // focus when they are taken, as keyboard input does on Windows.
    int kept = 0;
    for (int i = 0; i < input_count; ++i) {
        web_input input = inputs[(input_head + i) % max_inputs];
        if (input.canvas == canvas && input.kind != web_input_kind::key) continue;
        if (input.canvas == canvas) input.canvas = 0;
        inputs[(input_head + kept++) % max_inputs] = input;
    }
    input_count = kept;
}

int web_create_gl_context(int canvas, int depth_bits)
{
    char selector[32];
    selector_of(canvas, selector, sizeof(selector));
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;  // the clear colour's alpha must not show the page through
    attributes.depth = depth_bits > 0 ? EM_TRUE : EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    attributes.enableExtensionsByDefault = EM_TRUE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0) tell_page_no_webgl();
    return context > 0 ? static_cast<int>(context) : 0;
}

bool web_make_gl_current(int context)
{
    return emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context)) ==
           EMSCRIPTEN_RESULT_SUCCESS;
}

void web_delete_gl_context(int context)
{
    emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context));
}

void web_present_frame()
{
    wait_for_frame();
    last_yield_ms = emscripten_get_now();
}

void web_yield_if_busy()
{
    double now = emscripten_get_now();
    if (now - last_yield_ms < 50) return;
    yield_to_page();
    last_yield_ms = emscripten_get_now();
}

bool web_confirm(const char* caption, const char* text)
{
    return confirm_dialog(caption, text) != 0;
}

void web_alert(const char* caption, const char* text)
{
    alert_dialog(caption, text);
}

bool web_enter_fullscreen()
{
    return request_fullscreen_display() != 0;
}

bool web_fullscreen_possible()
{
    return fullscreen_possible() != 0;
}

void web_screen_mode(int* width, int* height, int* bits)
{
    screen_mode(width, height, bits);
}

void web_leave_fullscreen()
{
    EmscriptenFullscreenChangeEvent state;
    if (emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.isFullscreen)
        emscripten_exit_fullscreen();
}

void web_set_cursor_shown(bool shown)
{
    set_cursor_style(shown ? 1 : 0);
}

bool web_next_input(web_input* input)
{
    if (input_count == 0) return false;
    *input = inputs[input_head];
    input_head = (input_head + 1) % max_inputs;
    --input_count;
    return true;
}
