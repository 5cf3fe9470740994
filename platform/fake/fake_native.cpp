// platform/fake/fake_native.cpp - the fake's 17 native operations: windows and contexts that exist
// only as slots, contexts backed by the recording GL, boxes answered by the script, the display
// as the script models it, events as the test queued them. Nothing here touches a display.
#include "platform/fake/fake_internal.h"

bool fake_mode_applied = false;
DisplayMode fake_applied_mode = {0, 0, 0, 0};

struct NativeWindow {
    bool in_use;
    bool full_screen;
};
struct NativeContext {
    bool in_use;
    int recording_id;
};

namespace {

NativeWindow windows[16];
NativeContext contexts[16];
std::vector<std::string> native_calls;

}  // namespace

void fake_note_native(const std::string& call)
{
    native_calls.push_back(call);
}

void fake_native_log_clear()
{
    native_calls.clear();
}

const std::vector<std::string>& fake_native_calls()
{
    return native_calls;
}

NativeWindow* native_realise_window(const NativeWindowSpec* request)
{
    for (NativeWindow& window : windows) {
        if (window.in_use) continue;
        window = NativeWindow{true, request->full_screen != nullptr};
        if (window.full_screen) {
            fake_mode_applied = true;
            fake_applied_mode = *request->full_screen;
        }
        fake_note_native(std::string("realise ") + std::to_string(request->width) + "x" +
                         std::to_string(request->height) + (window.full_screen ? " full screen" : ""));
        return &window;
    }
    return nullptr;
}

void native_show_window(NativeWindow*, NativeShow how)
{
    static const char* const names[] = {"show", "hide", "minimise", "restore"};
    fake_note_native(names[how]);
}

void native_raise_window(NativeWindow*)
{
    fake_note_native("raise");
}

void native_focus_window(NativeWindow*)
{
    fake_note_native("focus");
}

void native_destroy_window(NativeWindow* window)
{
    // The full-screen window goes, and with it the changed mode it showed.
    if (window->full_screen) fake_mode_applied = false;
    window->in_use = false;
    fake_note_native("destroy");
}

NativeContext* native_create_context(NativeWindow*)
{
    for (NativeContext& context : contexts) {
        if (context.in_use) continue;
        context = NativeContext{true, fake_gl_create_context()};
        fake_note_native("create context");
        return &context;
    }
    return nullptr;
}

bool native_make_current(NativeWindow*, NativeContext* context)
{
    fake_gl_make_current(context != nullptr ? context->recording_id : 0);
    fake_note_native(context != nullptr ? "make current" : "release current");
    return true;
}

void native_delete_context(NativeContext* context)
{
    fake_gl_delete_context(context->recording_id);
    context->in_use = false;
    fake_note_native("delete context");
}

void native_swap(NativeWindow*)
{
    fake_count_frame();
}

void (*native_gl_proc(const char* name, const char*))(void)
{
    return fake_gl_proc(name);
}

int native_message_box(const NativeBox* box)
{
    return fake_next_box_answer(*box);
}

int native_list_display_modes(NativeDisplayMode* modes, int capacity, NativeDisplayMode* desktop)
{
    const DisplayMode* offered = nullptr;
    int count = fake_offered_modes(&offered);
    if (count > capacity) count = capacity;
    for (int i = 0; i < count; ++i) modes[i] = offered[i];
    *desktop = fake_desktop_mode();
    return count;
}

void native_leave_full_screen(NativeWindow* window)
{
    window->full_screen = false;
    fake_mode_applied = false;
    fake_note_native("leave full screen");
}

void native_show_cursor(bool shown)
{
    fake_note_native(shown ? "cursor shown" : "cursor hidden");
}

void native_allow_screen_saver(bool allowed)
{
    fake_note_native(allowed ? "saver allowed" : "saver refused");
}

namespace {

// The window a user would act on: the active one, else the newest.
HWND front_window()
{
    CoreView core = core_view();
    return core.active_window != nullptr ? core.active_window : core.newest_window;
}

}  // namespace

// One input of the test's. Keys go where the core sends them; window events name the native
// window in front.
void fake_deliver(FakeInput input)
{
    HWND target = front_window();
    if (input.system_command) {
        core_send_system_command(target, input.wparam, input.lparam);
        return;
    }
    CoreWindowView window{};
    if (input.event.kind != native_key && core_window_view(target, &window))
        input.event.window = window.native;
    native_deliver_event(&input.event);
}

// What the test queued since the last poll.
void native_poll_events()
{
    FakeInput input;
    while (fake_next_input(&input)) fake_deliver(input);
}

void native_idle()
{
    fake_count_idle();
}

void fake_reset_native()
{
    for (NativeWindow& window : windows) window.in_use = false;
    for (NativeContext& context : contexts) context.in_use = false;
    fake_mode_applied = false;
}
