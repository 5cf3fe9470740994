// platform/fake/fake_control.cpp - the fake's scripting state: box answers, queued native events,
// armed failures, the display model, frame and idle hooks, reset.
#include <deque>

#include "platform/fake/fake_internal.h"

namespace {

// remaining counts down on matching calls, and the one that brings it to 0 fails with result.
struct ArmedFailure {
    std::string call;
    int remaining;
    long result;
};

// clang-format off
const char* const failing_calls[] = {
    "RegisterClassA", "UnregisterClassA", "ChangeDisplaySettingsA", "CreateWindowExA", "GetDC", "ReleaseDC",
    "ChoosePixelFormat", "SetPixelFormat", "DestroyWindow", "wglCreateContext", "wglMakeCurrent",
    "wglMakeCurrent(NULL)", "wglDeleteContext", "wglGetProcAddress",
};
// clang-format on

std::deque<int> box_script;
std::vector<FakeBox> boxes_shown;
bool unscripted_allowed = false;
int unscripted_answer = IDOK;
std::deque<FakeInput> pending_events;
std::vector<ArmedFailure> armed;
// The first entry is the desktop mode. fake_reset writes this and the other starting values again,
// so a changed default has to be changed there too.
std::vector<DisplayMode> offered_modes = {{640, 480, 16, 60}};
std::function<void(int)> frame_hook;
std::function<void(int)> idle_hook;
int frames = 0;
long empty_peeks = 0;
int frame_cap = 10000;
bool cap_reported = false;

bool known_call(const std::string& call)
{
    // The 18 characters include the trailing space, so "wglGetProcAddress wglSwapIntervalEXT"
    // passes here and the bare name is found in the list.
    if (call.compare(0, 18, "wglGetProcAddress ") == 0) return true;
    for (const char* name : failing_calls) {
        if (call == name) return true;
    }
    return false;
}

bool deliver_at_once = false;

void queue_event(const NativeEvent& event)
{
    // The false and zeros mark a device event, as opposed to the WM_SYSCOMMAND that
    // fake_syscommand queues.
    FakeInput input{event, false, 0, 0};
    if (deliver_at_once)
        fake_deliver(input);
    else
        pending_events.push_back(input);
}

NativeEvent window_event(NativeEventKind kind)
{
    return NativeEvent{kind, nullptr, 0, 0, false, false, false, 0, 0};
}

// A test whose loop never ends is a failure, not a hang: close the window for it.
void check_cap()
{
    // With the default cap of 10000 this trips at 10000 frames or 10,000,000 empty peeks, and once
    // until fake_reset.
    if (cap_reported || (frames < frame_cap && empty_peeks < 1000L * frame_cap)) return;
    cap_reported = true;
    fake_test_failure("fake platform: the message loop did not end after " + std::to_string(frames) +
                      " frames");
    fake_key(VK_ESCAPE, true);
    fake_close_button();
}

}  // namespace

// Takes the scripted answer first, then the standing one. With neither, the test is failed but the
// box still returns IDOK, so the program can go on. The box is recorded with its answer in each
// case.
int fake_next_box_answer(const NativeBox& box)
{
    const char* text = box.text;
    const char* caption = box.caption;
    int answer = IDOK;
    if (!box_script.empty()) {
        answer = box_script.front();
        box_script.pop_front();
    } else if (unscripted_allowed) {
        answer = unscripted_answer;
    } else {
        fake_test_failure(std::string("fake platform: unscripted message box \"") + text + "\" / \"" +
                          caption + "\"");
    }
    // Indexed by box.icon, which has to lie in 0 to 3 in this order.
    static const char* const icons[] = {"none", "error", "warning", "information"};
    std::string buttons;
    for (int i = 0; i < box.button_count; ++i)
        buttons += std::string(i > 0 ? "|" : "") + box.buttons[i].label;
    boxes_shown.push_back(FakeBox{text, caption, box.style, answer, buttons, icons[box.icon]});
    return answer;
}

void fake_answer_boxes(std::initializer_list<int> answers)
{
    for (int answer : answers) box_script.push_back(answer);
}

void fake_allow_unscripted_boxes(int answer)
{
    unscripted_allowed = true;
    unscripted_answer = answer;
}

const std::vector<FakeBox>& fake_boxes()
{
    return boxes_shown;
}

int fake_unused_box_answers()
{
    return static_cast<int>(box_script.size());
}

// Events already waiting in pending_events stay there when this is switched on.
void fake_deliver_at_once(bool at_once)
{
    deliver_at_once = at_once;
}

void fake_key(int vk, bool down, bool repeat)
{
    NativeEvent event = window_event(native_key);
    event.virtual_key = vk;
    event.down = down;
    event.repeat = repeat;
    queue_event(event);
}

void fake_close_button()
{
    queue_event(window_event(native_close_button));
}
void fake_minimise()
{
    queue_event(window_event(native_minimised));
}
void fake_restore()
{
    queue_event(window_event(native_restored));
}
void fake_focus_loss()
{
    queue_event(window_event(native_focus_lost));
}
void fake_focus_gain()
{
    queue_event(window_event(native_focus_gained));
}

void fake_resize(int width, int height)
{
    NativeEvent event = window_event(native_resized);
    event.width = width;
    event.height = height;
    queue_event(event);
}

void fake_syscommand(WPARAM wparam, LPARAM lparam)
{
    // Skips queue_event, so it waits in pending_events even when deliver_at_once is set.
    pending_events.push_back(FakeInput{NativeEvent{}, true, wparam, lparam});
}

void fake_post(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    core_post_message(window, message, wparam, lparam);
}

bool fake_next_input(FakeInput* input)
{
    if (pending_events.empty()) return false;
    *input = pending_events.front();
    pending_events.pop_front();
    return true;
}

void fake_count_idle()
{
    ++empty_peeks;
    if (idle_hook) idle_hook(static_cast<int>(empty_peeks));
    check_cap();
}

// The hook runs before the cap check, so one that raises the cap on the last permitted frame still
// avoids the failure.
void fake_count_frame()
{
    ++frames;
    if (frame_hook) frame_hook(frames);
    check_cap();
}

// An nth below 1 counts as 1. A misspelt call fails the test here, where it would otherwise arm a
// failure that never comes due.
void fake_fail_nth(const std::string& call, int nth, long result)
{
    if (!known_call(call)) {
        fake_test_failure("fake platform: no failure injection for \"" + call + "\"");
        return;
    }
    armed.push_back(ArmedFailure{call, nth < 1 ? 1 : nth, result});
}

void fake_fail_next(const std::string& call, long result)
{
    fake_fail_nth(call, 1, result);
}

// Each call counts down all entries armed for that name. With entries for the 1st and 3rd GetDC,
// the first call fails and leaves the other at 2, the second leaves it at 1, and the third fails.
// result is written just when a failure is due.
bool native_fails(const char* call, long* result)
{
    bool due = false;
    for (size_t i = 0; i < armed.size(); ++i) {
        if (armed[i].call != call || --armed[i].remaining > 0) continue;
        if (due) {
            armed[i].remaining = 1;  // two failures due at once: the second takes the next call
            continue;
        }
        due = true;
        if (result != nullptr) *result = armed[i].result;
        armed.erase(armed.begin() + static_cast<long>(i));
        // The erase moved the next entry into this slot. At i = 0 the unsigned index wraps and the
        // loop's ++i brings it back to 0.
        --i;
    }
    return due;
}

void fake_set_display_modes(std::initializer_list<FakeMode> modes)
{
    offered_modes.clear();
    for (const FakeMode& mode : modes) offered_modes.push_back({mode.width, mode.height, mode.bits, 60});
}

DisplayMode fake_desktop_mode()
{
    return offered_modes.empty() ? DisplayMode{640, 480, 16, 60} : offered_modes.front();
}

// The pointer aims into offered_modes and holds until the modes are set again or reset.
int fake_offered_modes(const DisplayMode** modes)
{
    *modes = offered_modes.data();
    return static_cast<int>(offered_modes.size());
}

FakeMode fake_current_mode()
{
    DisplayMode shown = fake_mode_applied ? fake_applied_mode : fake_desktop_mode();
    return FakeMode{shown.width, shown.height, shown.bits};
}

bool fake_screen_saver_allowed()
{
    return core_view().screen_saver_granted;
}
void fake_on_frame(std::function<void(int)> hook)
{
    frame_hook = std::move(hook);
}
void fake_on_idle(std::function<void(int)> hook)
{
    idle_hook = std::move(hook);
}
int fake_frame_count()
{
    return frames;
}
void fake_set_frame_cap(int cap)
{
    frame_cap = cap;
}

// unscripted_answer is left alone, as it is read just when unscripted_allowed is true, and
// fake_allow_unscripted_boxes sets both.
void fake_reset()
{
    core_reset();
    fake_reset_native();
    fake_set_call_tracing(true);
    box_script.clear();
    boxes_shown.clear();
    unscripted_allowed = false;
    pending_events.clear();
    deliver_at_once = false;
    armed.clear();
    offered_modes = {{640, 480, 16, 60}};
    frame_hook = nullptr;
    idle_hook = nullptr;
    frames = 0;
    empty_peeks = 0;
    frame_cap = 10000;
    cap_reported = false;
    // Comes last, so any entries logged by the steps above go too.
    fake_log_clear();
}
