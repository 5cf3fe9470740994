// platform/fake/fake_hooks.h - what the fake asks of the tests that link it. tests/support defines
// these: the recording GL's contexts and entry points, and how a test failure is reported.
#pragma once

#include <string>

// A new recording context's id; making one current (0: none); deleting one.
int fake_gl_create_context();
void fake_gl_make_current(int context_id);
void fake_gl_delete_context(int context_id);
// The recording GL's entry point of that name, NULL when it has none.
void (*fake_gl_proc(const char* name))(void);
// Marks the running test failed with the message, and lets it go on.
void fake_test_failure(const std::string& message);
