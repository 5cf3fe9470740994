// tests/support/fake_hooks.cpp - the fake platform's complaints are test failures (its contexts and
// entry points: fake_gl_hooks.cpp).
#include "platform/fake/fake_hooks.h"

#include <gtest/gtest.h>

void fake_test_failure(const std::string& message)
{
    ADD_FAILURE() << message;
}
