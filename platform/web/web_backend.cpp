// platform/web/web_backend.cpp - the native operations of platform/native.h in a web page: a
// window is a canvas, a GL context a WebGL 1 context carrying the GLES 2 library's GL 1.1 state,
// a message box the page's own dialog, a full-screen mode the page's display element shown full
// screen by the browser, a hidden tab every window minimised.
#include <emscripten/html5_webgl.h>

#include "platform/gles2/gles2.h"
#include "platform/native.h"
#include "platform/web/web_native.h"

struct NativeWindow {
    bool in_use;
    int canvas;
    bool full_screen;
};

struct NativeContext {
    bool in_use;
    int webgl;
    int canvas;
    Gles2Context* gl;
};

namespace {

const int max_windows = 8;
NativeWindow windows[max_windows];
const int max_contexts = 16;
NativeContext contexts[max_contexts];

NativeWindow* window_of_canvas(int canvas)
{
    for (NativeWindow& window : windows) {
        if (window.in_use && window.canvas == canvas) return &window;
    }
    return nullptr;
}

void* es_entry_point(const char* name)
{
    return emscripten_webgl1_get_proc_address(name);
}

// The screen scales whatever the canvas holds, so a full-screen page can show any of these.
const NativeDisplayMode scaled_modes[] = {
    {640, 480, 16, 0},   {640, 480, 24, 0},   {800, 600, 16, 0},   {800, 600, 24, 0},
    {1024, 768, 16, 0},  {1024, 768, 24, 0},  {1280, 720, 24, 0},  {1280, 1024, 24, 0},
    {1920, 1080, 24, 0},
};

}  // namespace

NativeWindow* native_realise_window(const NativeWindowSpec* request)
{
    NativeWindow* window = nullptr;
    for (NativeWindow& slot : windows) {
        if (!slot.in_use) {
            window = &slot;
            break;
        }
    }
    if (window == nullptr) return nullptr;
    int canvas = web_create_canvas(request->width, request->height, request->title);
    if (canvas == 0) return nullptr;
    // Only now does the browser say whether it shows the page full screen.
    if (request->full_screen != nullptr && !web_enter_fullscreen()) {
        web_remove_canvas(canvas);
        return nullptr;
    }
    *window = NativeWindow{true, canvas, request->full_screen != nullptr};
    return window;
}

void native_show_window(NativeWindow* window, NativeShow how)
{
    // A page cannot minimise or restore itself; only the user hides its tab.
    if (how == native_show) web_show_canvas(window->canvas, true);
    if (how == native_hide) web_show_canvas(window->canvas, false);
}

void native_raise_window(NativeWindow*) {}

void native_focus_window(NativeWindow* window)
{
    web_focus_canvas(window->canvas);
}

void native_destroy_window(NativeWindow* window)
{
    if (window->full_screen) web_leave_fullscreen();
    web_remove_canvas(window->canvas);
    window->in_use = false;
}

NativeContext* native_create_context(NativeWindow* window)
{
    NativeContext* context = nullptr;
    for (NativeContext& slot : contexts) {
        if (!slot.in_use) {
            context = &slot;
            break;
        }
    }
    if (context == nullptr) return nullptr;
    int webgl = web_create_gl_context(window->canvas, 16);
    if (webgl == 0) return nullptr;
    // The GL 1.1 state is made on the new context, then the current pair is put back.
    gles2_finish_frame();  // what the current context holds is drawn there
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE saved_webgl = emscripten_webgl_get_current_context();
    Gles2Context* saved_gl = gles2_current_context();
    Gles2Context* gl = web_make_gl_current(webgl) ? gles2_create_context(es_entry_point) : nullptr;
    emscripten_webgl_make_context_current(saved_webgl);
    gles2_make_current(saved_gl);
    if (gl == nullptr) {
        web_delete_gl_context(webgl);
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
        web_make_gl_current(0);
        return true;
    }
    if (!web_make_gl_current(context->webgl)) return false;
    gles2_make_current(context->gl);
    return true;
}

void native_delete_context(NativeContext* context)
{
    gles2_destroy_context(context->gl);
    web_delete_gl_context(context->webgl);
    context->in_use = false;
}

namespace {

// A context the browser lost draws nothing until it is given back; then the library makes its
// objects and state again on it, and the next frame is whole, without the program knowing.
void watch_lost_contexts()
{
    for (NativeContext& context : contexts) {
        if (!context.in_use) continue;
        int changes = web_take_context_changes(context.canvas);
        if (changes & web_context_was_lost) gles2_context_lost(context.gl);
        if (!(changes & web_context_was_restored)) continue;
        EMSCRIPTEN_WEBGL_CONTEXT_HANDLE saved_webgl = emscripten_webgl_get_current_context();
        Gles2Context* saved_gl = gles2_current_context();
        bool restored = web_make_gl_current(context.webgl) && gles2_restore_context(context.gl);
        emscripten_webgl_make_context_current(saved_webgl);
        gles2_make_current(saved_gl);
        web_show_context_note(false, !restored);
    }
}

}  // namespace

void native_swap(NativeWindow*)
{
    gles2_finish_frame();
    web_present_frame();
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
        web_alert(box->caption, box->text);
        return box->buttons[0].answer;
    }
    // The page's question has two buttons: OK for the first one, Cancel for the last.
    return web_confirm(box->caption, box->text) ? box->buttons[0].answer
                                                : box->buttons[box->button_count - 1].answer;
}

int native_list_display_modes(NativeDisplayMode* modes, int capacity, NativeDisplayMode* desktop)
{
    int width = 0, height = 0, bits = 0;
    web_screen_mode(&width, &height, &bits);
    *desktop = NativeDisplayMode{width, height, bits, 0};
    int count = 0;
    if (count < capacity) modes[count++] = *desktop;
    // Without a user's gesture (or in a headless browser) the page cannot go full screen: the
    // display then offers only the mode it shows, as a card without the wanted mode would.
    if (!web_fullscreen_possible()) return count;
    for (const NativeDisplayMode& mode : scaled_modes) {
        if (count < capacity) modes[count++] = mode;
    }
    return count;
}

void native_leave_full_screen(NativeWindow* window)
{
    web_leave_fullscreen();
    window->full_screen = false;
}

void native_show_cursor(bool shown)
{
    web_set_cursor_shown(shown);
}

// The browser keeps the screen on while the page plays; nothing here can change that.
void native_allow_screen_saver(bool) {}

void native_poll_events()
{
    web_input input;
    while (web_next_input(&input)) {
        NativeEvent event{};
        event.window = window_of_canvas(input.canvas);
        switch (input.kind) {
        case web_input_kind::key:
            event.kind = native_key;
            event.virtual_key = input.vk;
            event.down = input.down;
            event.repeat = input.repeat;
            event.extended = input.extended;
            native_deliver_event(&event);
            continue;
        case web_input_kind::focus_lost: event.kind = native_focus_lost; break;
        case web_input_kind::focus_gained: event.kind = native_focus_gained; break;
        case web_input_kind::hidden: event.kind = native_minimised; break;
        case web_input_kind::shown: event.kind = native_restored; break;
        }
        if (input.canvas != 0) {
            if (event.window != nullptr) native_deliver_event(&event);
            continue;
        }
        // The tab's visibility is every window's.
        for (NativeWindow& window : windows) {
            if (!window.in_use) continue;
            event.window = &window;
            native_deliver_event(&event);
        }
    }
}

void native_idle()
{
    web_yield_if_busy();
}

bool native_fails(const char*, long*)
{
    return false;
}

bool native_traces_calls()
{
    return false;
}

int native_trace_call(const char*)
{
    return 0;
}

void native_trace_result(int, const char*) {}

int native_trace_message(const void*, unsigned int, unsigned long long, long long, int)
{
    return 0;
}

void native_trace_message_result(int, long long) {}
