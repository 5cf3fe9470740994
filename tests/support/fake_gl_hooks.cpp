// tests/support/fake_gl_hooks.cpp - the fake platform's contexts and entry points are the recording
// GL's. Apart from fake_hooks.cpp's complaints (test failures), so the fuzz targets, which report
// their own way, link the same ones.
#include <string>

#include "platform/fake/fake_hooks.h"
#include "tests/support/recording_gl.h"

namespace {

// Through void(*)(), the generic function pointer type, as GetProcAddress hands entries out.
template <typename Function>
void (*as_proc(Function* function))(void)
{
    return reinterpret_cast<void (*)()>(function);
}

}  // namespace

int fake_gl_create_context()
{
    return rec_create_context();
}

void fake_gl_make_current(int context_id)
{
    rec_make_current(context_id);
}

void fake_gl_delete_context(int context_id)
{
    rec_delete_context(context_id);
}

void (*fake_gl_proc(const char* name))(void)
{
    std::string asked = name;
#define REC_ARB_PROC(ret, entry, params, args, in_begin) \
    if (asked == #entry) return as_proc(&rec_##entry);
    NIGHTWALK_GL_ARB_CALLS(REC_ARB_PROC)
#undef REC_ARB_PROC
    return nullptr;
}
