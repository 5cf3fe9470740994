// platform/fake/fake_internal.h - state shared by the fake's native operations and its control API.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "platform/fake/fake_hooks.h"

using DisplayMode = NativeDisplayMode;

std::string fake_hex(uintptr_t value);
// The display as the fake models it.
DisplayMode fake_desktop_mode();
int fake_offered_modes(const DisplayMode** modes);
extern bool fake_mode_applied;         // a realised full-screen window shows a changed mode
extern DisplayMode fake_applied_mode;  // that mode
// The box answer the script gives (or the default, or a test failure).
int fake_next_box_answer(const NativeBox& box);
// A native event queued by the test, for the window in front when it is delivered, or
// (system_command) a WM_SYSCOMMAND that Windows itself would send.
struct FakeInput {
    NativeEvent event;
    bool system_command;
    WPARAM wparam;
    LPARAM lparam;
};
// The oldest input queued by the test, false when none is left.
bool fake_next_input(FakeInput* input);
// Hands one input to the core as the poll does.
void fake_deliver(FakeInput input);
// Frame bookkeeping of a swap; that of a PeekMessageA that found nothing.
void fake_count_frame();
void fake_count_idle();
void fake_reset_native();
// Appends a native operation to fake_native_calls().
void fake_note_native(const std::string& call);
void fake_native_log_clear();
