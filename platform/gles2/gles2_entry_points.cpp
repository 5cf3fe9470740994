// platform/gles2/gles2_entry_points.cpp - the library's GL, GLU and extension entry points, made
// from the lists of platform/gl_calls.h, and the extension lookup. Each entry point checks what
// its in_begin column asks, then hands the call to gles2::impl_<name>: with no current context,
// or between glBegin and glEnd for an `error` call (which raises GL_INVALID_OPERATION), the call
// does nothing and answers its type's zero (GL_FALSE, GL_NO_ERROR, null).
#include <cstring>
#include <type_traits>

#include "platform/gles2/gles2_internal.h"

namespace {

// The current context, for the calls that may be made anywhere.
inline Gles2Context* any_time()
{
    return gles2::current;
}

// An entry point's body: the context `check` gives, handed to `impl` with the call's arguments, or
// the call's neutral value without one. Static and without state, so that it inlines to the check
// and one direct call.
template <typename Ret, Gles2Context* (*check)(), auto impl>
struct Entry {
    template <typename... Args>
    static Ret call(Args... args)
    {
        Gles2Context* context = check();
        if (context == nullptr) return Ret();
        return impl(*context, args...);
    }
};

}  // namespace

// What each in_begin value checks.
#define GLES2_CALL_allowed(ret, name, args) Entry<ret, any_time, gles2::impl_##name>::call args
#define GLES2_CALL_error(ret, name, args) Entry<ret, gles2::outside_begin, gles2::impl_##name>::call args
#define GLES2_CALL_none(ret, name, args) gles2::impl_##name args

#define GLES2_ENTRY(ret, name, params, args, in_begin) \
    ret GLAPIENTRY name params                         \
    {                                                  \
        return GLES2_CALL_##in_begin(ret, name, args); \
    }

extern "C" {
NIGHTWALK_GL_CALLS(GLES2_ENTRY)
NIGHTWALK_GLU_CALLS(GLES2_ENTRY)
}

#undef GLES2_ENTRY

// The extension's entry points are reached only through gles2_get_proc_address, as gles2_<name>.
#define GLES2_ARB_ENTRY(ret, name, params, args, in_begin) \
    static ret APIENTRY gles2_##name params                \
    {                                                      \
        return GLES2_CALL_##in_begin(ret, name, args);     \
    }

NIGHTWALK_GL_ARB_CALLS(GLES2_ARB_ENTRY)

#undef GLES2_ARB_ENTRY

gles2_proc gles2_get_proc_address(const char* name)
{
    if (name == nullptr) return nullptr;
#define GLES2_ARB_PROC(ret, entry, params, args, in_begin)                                          \
    static_assert(std::is_same_v<decltype(&gles2_##entry), ret(APIENTRY*) params>, "as published"); \
    if (std::strcmp(name, #entry) == 0) return reinterpret_cast<gles2_proc>(&gles2_##entry);
    NIGHTWALK_GL_ARB_CALLS(GLES2_ARB_PROC)
#undef GLES2_ARB_PROC
    return nullptr;
}
