// platform/fake/fake_internal.h - state shared by the fake's Win32 entry points and its control API.
#pragma once

#include <string>

#include "platform/core/core.h"
#include "platform/fake/fake_control.h"

// Logs a call at its start and returns its entry; fake_log_result appends " -> result".
int fake_log_call(const std::string& text);
void fake_log_result(int entry, const std::string& result);
std::string fake_hex(uintptr_t value);
// True when an armed failure of `call` is due now; *result gets its return code.
bool fake_failing(const std::string& call, long* result = nullptr);
// The display as the fake models it.
display_mode fake_desktop_mode();
int fake_offered_modes(const display_mode** modes);
extern bool fake_mode_applied;  // a realised popup shows the changed mode
// The box answer the script gives (or the default, or a test failure).
int fake_next_box_answer(const char* text, const char* caption, UINT style);
// Frame bookkeeping done by SwapBuffers.
void fake_count_frame();
void fake_reset_contexts();
