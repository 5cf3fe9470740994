// platform/fake/fake_control.h - scripting API of the display-free fake backend, for unit tests.
// The fake supplies the native operations (platform/native.h) below the same core the program
// ships with, so every Win32 rule a test sees is the core's. Device events (keys, window events)
// are queued here and delivered by the next PeekMessageA, as real input is: never in the middle
// of a frame step. What the fake needs from the tests is in fake_hooks.h. The core's own books
// (windows, active and focus window, contexts, the display change, the cursor counter) a test
// reads from core_view() (platform/core/core_view.h).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32.h"

// ---- Whole state ----
// Back to a fresh process: no classes, windows, queued messages, log, script, hooks or failures.
void fake_reset();

// ---- Message boxes ----
struct FakeBox {
    std::string text;
    std::string caption;
    UINT style;
    int answer;           // the script's answer
    std::string buttons;  // the labels left to right, "Yes|No"
    std::string icon;     // "none", "error", "warning" or "information"
};
// Appends answers (IDYES, IDNO, IDOK, 0 for a box that cannot be shown, -1 for a box closed
// without a button) to the FIFO script.
void fake_answer_boxes(std::initializer_list<int> answers);
// Answer for boxes the script does not cover; until this is called such a box is a test failure
// (ADD_FAILURE) and returns IDOK.
void fake_allow_unscripted_boxes(int answer);
// Every box shown so far, in order.
const std::vector<FakeBox>& fake_boxes();
// Answers still unused in the script.
int fake_unused_box_answers();

// ---- Device input, delivered by the next PeekMessageA ----
// From now on (until fake_reset) each input below goes to the core at once, outside any poll, as
// a web page's callbacks deliver it; the core keeps it for the next PeekMessageA.
void fake_deliver_at_once(bool at_once);
// A key press or release by virtual-key code; repeat marks an auto-repeat key-down.
void fake_key(int vk, bool down, bool repeat = false);
// The window's close button (becomes a posted WM_SYSCOMMAND(SC_CLOSE)).
void fake_close_button();
// The user minimises / restores the window.
void fake_minimise();
void fake_restore();
// Another application takes / gives back the focus (no minimising).
void fake_focus_loss();
void fake_focus_gain();
// The user drags the sizing border: new client size.
void fake_resize(int width, int height);
// The system sends WM_SYSCOMMAND to the active window (e.g. 0xF140, 0xF141, 0xF170 with lParam 2).
void fake_syscommand(WPARAM wparam, LPARAM lparam);
// Posts a message as PostMessage would (hwnd may be NULL for a thread message).
void fake_post(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Failure injection ----
// Arms the nth call from now of `call` to fail (one-shot). Names: "RegisterClassA",
// "UnregisterClassA", "ChangeDisplaySettingsA" (result = the DISP_CHANGE_* code returned),
// "CreateWindowExA", "GetDC", "ReleaseDC", "ChoosePixelFormat", "SetPixelFormat",
// "DestroyWindow", "wglCreateContext", "wglMakeCurrent" (making a context current),
// "wglMakeCurrent(NULL)" (releasing), "wglDeleteContext", "wglGetProcAddress" (any name) or
// "wglGetProcAddress <name>" (that name only). An unknown name is a test failure.
void fake_fail_nth(const std::string& call, int nth, long result = 0);
// Same as fake_fail_nth(call, 1, result).
void fake_fail_next(const std::string& call, long result = 0);

// ---- Display model ----
struct FakeMode {
    int width;
    int height;
    int bits;
};
// Modes the display offers (default: only 640x480x16); the first one is the desktop mode.
void fake_set_display_modes(std::initializer_list<FakeMode> modes);
// The mode shown now: the desktop mode unless a full-screen window realised a changed one.
FakeMode fake_current_mode();
// True when the last screen-saver or monitor-power request reached DefWindowProcA (allowed).
bool fake_screen_saver_allowed();

// ---- Windows and contexts ----
struct FakeWindow {
    bool exists;
    DWORD style;
    DWORD ex_style;
    int x, y;  // outer top-left corner
    int client_width, client_height;
    bool visible, minimised, realised;  // realised: SetPixelFormat made the native window
    int pixel_format;                   // 0 until SetPixelFormat
    std::string title;
};
// The most recently created window that still exists, or NULL.
HWND fake_window();
FakeWindow fake_window_info(HWND window);
bool fake_class_registered(const char* class_name);

// ---- Call and message log ----
// Platform calls are logged as "<Function> <args> -> <result>", e.g. "RegisterClassA OpenGL -> 1",
// "MessageBoxA <text> | <caption> | 0x30 -> 1", "wglMakeCurrent NULL NULL -> 1".
// Messages reaching a window procedure as "<WM_NAME> w=0x.. l=0x.. -> <result> depth <n>",
// e.g. "WM_SIZE w=0x0 l=0x1e00280 -> 0 depth 1"; depth 1 is the outermost delivery. Both kinds
// are logged when they start, so what a call or message sends follows it in the log.
struct FakeLogEntry {
    std::string text;
    bool is_message;  // otherwise a platform call
    UINT message;     // messages only
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result;
    int depth;
};
const std::vector<FakeLogEntry>& fake_log();
std::vector<std::string> fake_log_lines();
// The whole log, one entry per line (for failure messages).
std::string fake_log_dump();
// True if entries starting with each prefix appear in this order (others may lie between).
bool fake_log_has_in_order(std::initializer_list<std::string> prefixes);
// Number of entries that start with the prefix.
int fake_log_count(const std::string& prefix);
void fake_log_clear();
// Whether the fake takes the platform calls' trace (native_traces_calls; on after fake_reset).
// Off, the core formats and logs no call, as for a desktop backend; messages are logged still.
void fake_set_call_tracing(bool on);
// "WM_SIZE" for 0x0005, "WM_0x1234" for names the fake does not know.
std::string fake_message_name(UINT message);

// ---- Native operations ----
// Each native operation the core asked for, in order: "realise 640x480" (" full screen" added),
// "show", "hide", "minimise", "restore", "raise", "focus", "destroy", "create context",
// "make current", "release current", "delete context", "leave full screen", "cursor shown",
// "cursor hidden", "saver allowed", "saver refused". Swaps and polls are not listed. Cleared with
// the log.
const std::vector<std::string>& fake_native_calls();

// ---- Frame and idle hooks ----
// Called at the end of every SwapBuffers with the frame number (1 for the first swap).
void fake_on_frame(std::function<void(int frame)> hook);
// Called by every PeekMessageA that finds the queue empty, with a running count (from 1).
void fake_on_idle(std::function<void(int empty_peeks)> hook);
int fake_frame_count();
// Safety cap: after this many swaps, or 1000 times as many empty peeks, the fake records a test
// failure and injects a close-button press so the loop ends (default 10000).
void fake_set_frame_cap(int frames);
