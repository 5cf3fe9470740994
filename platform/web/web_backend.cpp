// platform/web/web_backend.cpp - the native operations of platform/native.h in a web page: a
// window is a canvas, a GL context a WebGL 1 context carrying the GLES 2 library's GL 1.1 state,
// a message box the page's own dialog, a full-screen mode the page's display element shown full
// screen by the browser, a hidden tab every window minimised. The operations call the page's
// JavaScript (below) and emscripten's HTML5 API directly; the page's input is web_input.cpp's.
#include <cstdint>
#include <cstdio>

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include "platform/gles2/gles2.h"
#include "platform/native.h"
#include "platform/web/web_internal.h"

struct NativeWindow {
    bool in_use;
    int canvas;
    bool full_screen;
};

struct NativeContext {
    bool in_use;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl;
    int canvas;
    Gles2Context* gl;
};

namespace {

// ---- The page (JavaScript) ----

// The canvas goes into the page's display element, hidden until shown; the page's title is the
// window's title.
// clang-format off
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
// clang-format on

// A window shown is activated and takes the keyboard, as a top-level window shown on Windows does.
// clang-format off
EM_JS(void, show_canvas_element, (int canvas, int shown), {
    var element = document.getElementById("window-" + canvas);
    if (!element) return;
    element.hidden = !shown;
    if (shown) element.focus({preventScroll: true});
});
// clang-format on

// clang-format off
EM_JS(void, focus_canvas_element, (int canvas), {
    var element = document.getElementById("window-" + canvas);
    if (element) element.focus({preventScroll: true});
});
// clang-format on

// clang-format off
EM_JS(void, remove_canvas_element, (int canvas), {
    var element = document.getElementById("window-" + canvas);
    if (element) element.remove();
});
// clang-format on

// clang-format off
EM_JS(int, confirm_dialog, (const char* caption, const char* text), {
    return window.confirm(UTF8ToString(caption) + "\n\n" + UTF8ToString(text)) ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(void, alert_dialog, (const char* caption, const char* text), {
    window.alert(UTF8ToString(caption) + "\n\n" + UTF8ToString(text));
});
// clang-format on

// clang-format off
EM_JS(void, set_cursor_style, (int shown), {
    var display = document.getElementById("display");
    if (display) display.style.cursor = shown ? "" : "none";
});
// clang-format on

// The screen kept on (the Screen Wake Lock API) while the program holds off the saver, which the
// core does while one of its windows is active. The browser drops the lock when the tab is hidden;
// it is asked again when the tab shows while still wanted. A browser without the API, or one that
// refuses (a page that is not a secure context), keeps the screen by its own rules.
// clang-format off
EM_JS(void, keep_screen_on, (int wanted), {
    var lock = Module.wakeLock;
    if (!lock) {
        lock = Module.wakeLock = {wanted: false, sentinel: null, asking: false, settle: null};
        lock.settle = function() {
            if (!navigator.wakeLock) return;
            if (lock.wanted && !lock.sentinel && !lock.asking && !document.hidden) {
                lock.asking = true;
                navigator.wakeLock.request("screen").then(function(sentinel) {
                    lock.asking = false;
                    lock.sentinel = sentinel;
                    sentinel.addEventListener("release", function() {
                        if (lock.sentinel === sentinel) lock.sentinel = null;
                    });
                    lock.settle();  // no longer wanted meanwhile: let go at once
                }, function(error) {
                    lock.asking = false;
                    console.log("screen wake lock refused: " + error.message);
                });
            } else if (!lock.wanted && lock.sentinel) {
                var held = lock.sentinel;
                lock.sentinel = null;
                held.release().catch(function() {});
            }
        };
        document.addEventListener("visibilitychange", lock.settle);
    }
    lock.wanted = !!wanted;
    lock.settle();
});
// clang-format on

// Presents the frame: the browser shows the canvas once the program yields. Paced by the
// browser's frame callback; Module.unpaced (the benchmark's choice) yields through a message port
// instead. A hidden tab shows nothing, so a frame there waits until the tab shows again: a window
// that lost the keyboard before its tab was hidden is not minimised for the program (Windows tells
// only the active window it is minimised), and it would draw on.
// clang-format off
EM_ASYNC_JS(void, wait_for_frame, (), {
    Module.framesPresented = (Module.framesPresented | 0) + 1;
    if (Module.frameTimes) Module.frameTimes.push(performance.now());  // kept for the benchmark
    await new Promise(function(resolve) {
        if (Module.unpaced && !document.hidden) {
            var channel = new MessageChannel();
            channel.port1.onmessage = function() { resolve(); };
            channel.port2.postMessage(0);
        } else {
            var shown = function() {
                if (document.hidden) return;
                document.removeEventListener("visibilitychange", shown);
                resolve();
            };
            // A browser may still run a frame callback asked for before the tab was hidden.
            var frame = function() {
                if (document.hidden) document.addEventListener("visibilitychange", shown);
                else resolve();
            };
            if (document.hidden) frame(); else requestAnimationFrame(frame);
        }
    });
});
// clang-format on

// clang-format off
EM_ASYNC_JS(void, yield_to_page, (), {
    await new Promise(function(resolve) { setTimeout(resolve, 0); });
});
// clang-format on

// The Fullscreen API answers later; the program waits for the answer. A browser that refuses
// (no user gesture, headless) says so by rejecting, or by never answering.
// clang-format off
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
// clang-format on

// Browsers show a page full screen only shortly after a user's gesture, and Firefox only to a
// document with the focus; answering one of the page's dialogs counts too in some, but only after
// a while, so only a key press or a click in the page, within the last few seconds, is taken for
// one. A display the browser would refuse offers no mode but its own, so the program offers its
// window.
// clang-format off
EM_JS(void, watch_gestures, (), {
    var note = function(event) { if (event.isTrusted) Module.gestureTime = performance.now(); };
    document.addEventListener("keydown", note, true);
    document.addEventListener("pointerdown", note, true);
});
// clang-format on

// clang-format off
EM_JS(int, fullscreen_possible, (), {
    var display = document.getElementById("display");
    if (!display || !document.fullscreenEnabled) return 0;
    if (document.fullscreenElement === display) return 1;
    var recent = Module.gestureTime !== undefined && performance.now() - Module.gestureTime < 4000;
    var activation = navigator.userActivation;
    return recent && (!activation || activation.isActive) && document.hasFocus() ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(int, display_is_full_screen, (), {
    var display = document.getElementById("display");
    return display && (document.fullscreenElement === display || document.webkitFullscreenElement === display) ? 1 : 0;
});
// clang-format on

// Asked from inside a key press, the one moment a browser grants it. A refusal hands the key to
// the program after all (it then leaves full screen itself).
// clang-format off
EM_JS(void, ask_full_screen_again, (int vk), {
    var display = document.getElementById("display");
    var refused = function() {
        if (typeof Module._web_page_key === "function") {
            Module._web_page_key(vk, 1);
            Module._web_page_key(vk, 0);
        }
    };
    if (!display || !display.requestFullscreen) return refused();
    display.requestFullscreen().catch(refused);
});
// clang-format on

// A context that goes is lost on purpose, so the browser frees it at once instead of when it
// collects the canvas (Chromium keeps 16 and warns from then on).
// clang-format off
EM_JS(void, lose_webgl_context, (int handle), {
    var context = GL.contexts[handle];
    var gl = context && context.GLctx;
    var lose = gl && gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
});
// clang-format on

// The page has its word on a GL context the browser refused: it may have no WebGL at all.
// clang-format off
EM_JS(void, tell_page_no_webgl, (), {
    if (Module.onNoWebGL) Module.onNoWebGL();
});
// clang-format on

// clang-format off
EM_JS(void, screen_mode, (int* width, int* height, int* bits), {
    HEAP32[width >> 2] = screen.width;
    HEAP32[height >> 2] = screen.height;
    HEAP32[bits >> 2] = screen.colorDepth >= 24 ? 24 : 16;
});
// clang-format on

// The line under the picture while a lost WebGL context is being restored: 1 while the page
// waits for the browser to give it back (after a while it says how to start again, as the
// browser may never do so), 2 when it came back unusable, 0 to take the line away.
// clang-format off
EM_JS(void, show_context_note, (int state), {
    var note = document.getElementById("context-note");
    if (!note) return;
    clearTimeout(Module.contextNoteTimer);
    var reload = "The picture could not be restored. Reload the page to start nightwalk again.";
    note.hidden = state === 0;
    if (state === 0) note.textContent = "";
    if (state === 2) note.textContent = reload;
    if (state === 1) {
        note.textContent = "The browser has reset its graphics; the picture is being restored\u2026";
        Module.contextNoteTimer = setTimeout(function() { note.textContent = reload; }, 8000);
    }
});
// clang-format on

// ---- The backend's books ----

NativeWindow windows[web_max_windows];
const int max_contexts = 16;
NativeContext contexts[max_contexts];
double last_yield_ms = 0;  // when the program last gave the browser its turn

// The first unused slot of a table, NULL when all are in use.
template <typename Slot, int count>
Slot* free_slot(Slot (&slots)[count])
{
    for (Slot& slot : slots) {
        if (!slot.in_use) return &slot;
    }
    return nullptr;
}

void* es_entry_point(const char* name)
{
    return emscripten_webgl1_get_proc_address(name);
}

// The screen scales whatever the canvas holds, so a full-screen page can show any of these.
// clang-format off
const NativeDisplayMode scaled_modes[] = {
    {640, 480, 16, 0},   {640, 480, 24, 0},   {800, 600, 16, 0},   {800, 600, 24, 0},
    {1024, 768, 16, 0},  {1024, 768, 24, 0},  {1280, 720, 24, 0},  {1280, 1024, 24, 0},
    {1920, 1080, 24, 0},
};
// clang-format on

// What happened to each canvas's WebGL context since the backend last asked: lost (the page then
// shows a line that the picture is being restored) and/or given back, without its objects.
const int context_was_lost = 1;
const int context_was_restored = 2;
struct ContextWatch {
    int canvas;  // 0: a free entry
    int changes;
    bool lost;  // lost and not given back yet
};
const int max_watched = 16;
ContextWatch watched[max_watched];

ContextWatch* watch_of(int canvas)
{
    for (ContextWatch& watch : watched) {
        if (watch.canvas == canvas) return &watch;
    }
    return nullptr;
}

int canvas_of(void* user_data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(user_data));
}

// A lost context is taken (its default prevented), so that the browser gives it back when it
// can; the program draws on meanwhile, into nothing.
EM_BOOL on_context_lost(int, const void*, void* user_data)
{
    ContextWatch* watch = watch_of(canvas_of(user_data));
    if (watch != nullptr) {
        watch->changes |= context_was_lost;
        watch->lost = true;
    }
    show_context_note(1);
    return EM_TRUE;
}

EM_BOOL on_context_restored(int, const void*, void* user_data)
{
    ContextWatch* watch = watch_of(canvas_of(user_data));
    if (watch != nullptr) {
        watch->changes |= context_was_restored;
        watch->lost = false;
    }
    return EM_TRUE;
}

int take_context_changes(int canvas)
{
    ContextWatch* watch = watch_of(canvas);
    if (watch == nullptr) return 0;
    int changes = watch->changes;
    watch->changes = 0;
    return changes;
}

void selector_of(int canvas, char* selector, size_t size)
{
    std::snprintf(selector, size, "#window-%d", canvas);
}

// The canvas's context no longer watched: a context lost from now on (on purpose) says nothing.
void forget_context_watch(int canvas)
{
    ContextWatch* watch = watch_of(canvas);
    if (watch != nullptr) {
        char selector[32];
        selector_of(canvas, selector, sizeof selector);
        emscripten_set_webglcontextlost_callback(selector, nullptr, EM_FALSE, nullptr);
        emscripten_set_webglcontextrestored_callback(selector, nullptr, EM_FALSE, nullptr);
        // A window that goes while its context is lost (F1 then) takes the line with it; the
        // next window has a context of its own.
        if (watch->lost || watch->changes != 0) show_context_note(0);
        *watch = ContextWatch{0, 0, false};
    }
}

// The canvas with its callbacks gone; keys already delivered go to whichever window has the focus
// when the program takes them.
void remove_canvas(int canvas)
{
    web_forget_canvas(canvas);
    forget_context_watch(canvas);
    remove_canvas_element(canvas);
}

// A WebGL 1 context on the canvas, alpha-free, with a depth buffer; 0 or less on failure.
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE create_webgl_context(int canvas)
{
    char selector[32];
    selector_of(canvas, selector, sizeof selector);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;  // the clear colour's alpha must not show the page through
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    attributes.enableExtensionsByDefault = EM_TRUE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0) {
        tell_page_no_webgl();
        return context;
    }
    ContextWatch* watch = watch_of(canvas);
    if (watch == nullptr) watch = watch_of(0);
    if (watch != nullptr) {
        *watch = ContextWatch{canvas, 0, false};
        void* user_data = reinterpret_cast<void*>(static_cast<intptr_t>(canvas));
        emscripten_set_webglcontextlost_callback(selector, user_data, EM_FALSE, on_context_lost);
        emscripten_set_webglcontextrestored_callback(selector, user_data, EM_FALSE, on_context_restored);
    }
    return context;
}

void leave_fullscreen()
{
    EmscriptenFullscreenChangeEvent state;
    if (emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.isFullscreen)
        emscripten_exit_fullscreen();
}

}  // namespace

NativeWindow* web_window_of_canvas(int canvas)
{
    for (NativeWindow& window : windows) {
        if (window.in_use && window.canvas == canvas) return &window;
    }
    return nullptr;
}

bool web_full_screen_ended_by_browser()
{
    for (NativeWindow& window : windows) {
        if (window.in_use && window.full_screen) return display_is_full_screen() == 0;
    }
    return false;
}

void web_ask_full_screen_again(int vk)
{
    ask_full_screen_again(vk);
}

int web_windows(NativeWindow** shown)
{
    int count = 0;
    for (NativeWindow& window : windows) {
        if (window.in_use) shown[count++] = &window;
    }
    return count;
}

NativeWindow* native_realise_window(const NativeWindowSpec* request)
{
    NativeWindow* window = free_slot(windows);
    if (window == nullptr) return nullptr;
    int canvas = create_canvas_element(request->width, request->height,
                                       request->title != nullptr ? request->title : "");
    if (canvas == 0) return nullptr;
    web_watch_canvas(canvas);
    static bool watching_gestures = false;
    if (!watching_gestures) {
        watch_gestures();
        watching_gestures = true;
    }
    // Only now does the browser say whether it shows the page full screen. A refusal it gave
    // against the odds is taken as full screen ended by the browser at once: the program has its
    // full-screen window, shown in the page, and the next F1 asks again (web_input.cpp).
    if (request->full_screen != nullptr) request_fullscreen_display();
    *window = NativeWindow{true, canvas, request->full_screen != nullptr};
    return window;
}

void native_show_window(NativeWindow* window, NativeShow how)
{
    // A page cannot minimise or restore itself; only the user hides its tab.
    if (how == native_show) show_canvas_element(window->canvas, 1);
    if (how == native_hide) show_canvas_element(window->canvas, 0);
}

void native_raise_window(NativeWindow*) {}

void native_focus_window(NativeWindow* window)
{
    focus_canvas_element(window->canvas);
}

void native_destroy_window(NativeWindow* window)
{
    if (window->full_screen) leave_fullscreen();
    remove_canvas(window->canvas);
    window->in_use = false;
}

NativeContext* native_create_context(NativeWindow* window)
{
    NativeContext* context = free_slot(contexts);
    if (context == nullptr) return nullptr;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = create_webgl_context(window->canvas);
    if (webgl <= 0) return nullptr;
    // The GL 1.1 state is made on the new context, then the current pair is put back.
    gles2_finish_frame();  // what the current context holds is drawn there
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE saved_webgl = emscripten_webgl_get_current_context();
    Gles2Context* saved_gl = gles2_current_context();
    Gles2Context* gl = emscripten_webgl_make_context_current(webgl) == EMSCRIPTEN_RESULT_SUCCESS
                           ? gles2_create_context(es_entry_point)
                           : nullptr;
    emscripten_webgl_make_context_current(saved_webgl);
    gles2_make_current(saved_gl);
    if (gl == nullptr) {
        emscripten_webgl_destroy_context(webgl);
        return nullptr;
    }
    *context = NativeContext{true, webgl, window->canvas, gl};
    return context;
}

bool native_make_current(NativeWindow*, NativeContext* context)
{
    gles2_finish_frame();
    if (context == nullptr) {
        gles2_make_current(nullptr);
        emscripten_webgl_make_context_current(0);
        return true;
    }
    if (emscripten_webgl_make_context_current(context->webgl) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    gles2_make_current(context->gl);
    return true;
}

void native_delete_context(NativeContext* context)
{
    gles2_destroy_context(context->gl);
    forget_context_watch(context->canvas);
    lose_webgl_context(context->webgl);
    emscripten_webgl_destroy_context(context->webgl);
    context->in_use = false;
}

namespace {

// A context the browser lost draws nothing until it is given back; then the library makes its
// objects and state again on it, and the next frame is whole, without the program knowing.
void watch_lost_contexts()
{
    for (NativeContext& context : contexts) {
        if (!context.in_use) continue;
        int changes = take_context_changes(context.canvas);
        if (changes & context_was_lost) gles2_context_lost(context.gl);
        if (!(changes & context_was_restored)) continue;
        EMSCRIPTEN_WEBGL_CONTEXT_HANDLE saved_webgl = emscripten_webgl_get_current_context();
        Gles2Context* saved_gl = gles2_current_context();
        bool restored = emscripten_webgl_make_context_current(context.webgl) == EMSCRIPTEN_RESULT_SUCCESS &&
                        gles2_restore_context(context.gl);
        emscripten_webgl_make_context_current(saved_webgl);
        gles2_make_current(saved_gl);
        show_context_note(restored ? 0 : 2);
    }
}

}  // namespace

void native_swap(NativeWindow*)
{
    gles2_finish_frame();
    wait_for_frame();
    last_yield_ms = emscripten_get_now();
    watch_lost_contexts();
}

void (*native_gl_proc(const char* name, const char*))(void)
{
    return gles2_get_proc_address(name);
}

int native_message_box(const NativeBox* box)
{
    if (box->button_count < 1) return NATIVE_BOX_FAILED;
    if (box->button_count == 1) {
        alert_dialog(box->caption, box->text);
        return box->buttons[0].answer;
    }
    // The page's question has two buttons: OK for the first one, Cancel for the last.
    return confirm_dialog(box->caption, box->text) != 0 ? box->buttons[0].answer
                                                        : box->buttons[box->button_count - 1].answer;
}

int native_list_display_modes(NativeDisplayMode* modes, int capacity, NativeDisplayMode* desktop)
{
    int width = 0, height = 0, bits = 0;
    screen_mode(&width, &height, &bits);
    *desktop = NativeDisplayMode{width, height, bits, 0};
    int count = 0;
    if (count < capacity) modes[count++] = *desktop;
    // Without a user's gesture (or in a headless browser) the page cannot go full screen: the
    // display then offers only the mode it shows, as a card without the wanted mode would.
    if (fullscreen_possible() == 0) return count;
    for (const NativeDisplayMode& mode : scaled_modes) {
        if (count < capacity) modes[count++] = mode;
    }
    return count;
}

void native_leave_full_screen(NativeWindow* window)
{
    leave_fullscreen();
    window->full_screen = false;
}

void native_show_cursor(bool shown)
{
    set_cursor_style(shown ? 1 : 0);
}

void native_allow_screen_saver(bool allowed)
{
    keep_screen_on(allowed ? 0 : 1);
}

// The page's input reached the core as the browser reported it (web_input.cpp).
void native_poll_events() {}

// A loop that only polls (a minimised window draws nothing and never swaps) still lets the page
// live.
void native_idle()
{
    double now = emscripten_get_now();
    if (now - last_yield_ms < 50) return;
    yield_to_page();
    last_yield_ms = emscripten_get_now();
}
