// tests/support/recording_gl_entries.cpp - the recording GL's entry points, made from the lists of
// platform/gl_calls.h: each logs its call with its numeric arguments, applies GL's rule for calls
// between glBegin and glEnd and hands the call to its handler, recgl::on_<name>.
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "tests/support/recording_gl_internal.h"

namespace {

// What a call's in_begin column means here: does it need to stand outside glBegin/glEnd?
const bool allowed = false;
const bool error = true;
const bool none = false;

struct Logged {
    double values[10];
    int count = 0;
};

// Numbers as numbers, images and quadrics by address; what a vector or a place to write to holds
// is the handler's to log.
template <typename T>
void log_argument(Logged& logged, T value)
{
    if (logged.count == 10) return;
    if constexpr (std::is_arithmetic_v<T>) {
        logged.values[logged.count++] = double(value);
    } else if constexpr (std::is_same_v<T, const GLvoid*> || std::is_same_v<T, GLUquadric*>) {
        logged.values[logged.count++] = double(reinterpret_cast<uintptr_t>(value));
    } else {
        (void)value;
    }
}

template <typename... Arguments>
void log_call(const char* name, bool outside_begin, const std::tuple<Arguments...>& arguments)
{
    Logged logged;
    std::apply([&](const Arguments&... argument) { (log_argument(logged, argument), ...); }, arguments);
    recgl::enter_array(name, logged.values, logged.count, outside_begin);
}

}  // namespace

#define REC_ENTRY(ret, name, params, args, in_begin)     \
    ret GLAPIENTRY name params                           \
    {                                                    \
        log_call(#name, in_begin, std::make_tuple args); \
        return recgl::on_##name args;                    \
    }

extern "C" {
NIGHTWALK_GL_CALLS(REC_ENTRY)
NIGHTWALK_GLU_CALLS(REC_ENTRY)
}

#undef REC_ENTRY

// The extension's entries are reached only through the fake's wglGetProcAddress (rec_<name>).
#define REC_ARB_ENTRY(ret, name, params, args, in_begin) \
    ret APIENTRY rec_##name params                       \
    {                                                    \
        log_call(#name, in_begin, std::make_tuple args); \
        return recgl::on_##name args;                    \
    }

NIGHTWALK_GL_ARB_CALLS(REC_ARB_ENTRY)

#undef REC_ARB_ENTRY
