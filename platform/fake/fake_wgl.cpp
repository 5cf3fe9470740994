// platform/fake/fake_wgl.cpp - pixel formats, WGL contexts and SwapBuffers of the fake, backed by
// the recording GL's contexts (tests/support/recording_gl.h).
#include <cstring>

#include "platform/fake/fake_internal.h"
#include "tests/support/recording_gl.h"

// Answers the pixel format, WGL context and SwapBuffers calls from a fixed set of slots, each tied
// to a context of the recording GL. The calls build on one another: SetPixelFormat gives the
// window's record a format, wglCreateContext copies that format into a slot, wglMakeCurrent
// insists that the two still agree, and wglGetProcAddress finds entries only while a context is
// current. Windows are looked up by their DC in the core's records. Wherever current_context
// changes, the recording GL's current context has to change with it.
bool fake_mode_applied = false;

namespace {

struct FakeContext {
    bool in_use;
    int recording_id;
    // The window's format at creation, compared with the DC's in wglMakeCurrent.
    int pixel_format;
};
const int max_contexts = 16;
FakeContext contexts[max_contexts];
HGLRC current_context = nullptr;

HGLRC handle_of(int slot)
{
    // Slot 0 gives 0x70000 and slot 3 gives 0x70030, so no slot yields NULL. A reused slot gives
    // the same handle again.
    return reinterpret_cast<HGLRC>(static_cast<uintptr_t>(0x70000 + slot * 0x10));
}

FakeContext* find_context(HGLRC context)
{
    for (int i = 0; i < max_contexts; ++i) {
        // The in_use test makes a deleted context's handle unknown until its slot is taken again.
        if (contexts[i].in_use && handle_of(i) == context) return &contexts[i];
    }
    return nullptr;
}

// Through void(*)(), the generic function pointer type, as GetProcAddress hands entries out.
template <typename Function>
PROC as_proc(Function* function)
{
    return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(function));
}

std::string handle_text(const void* handle)
{
    return handle ? fake_hex(reinterpret_cast<uintptr_t>(handle)) : "NULL";
}

}  // namespace

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    int entry = fake_log_call("ChoosePixelFormat");
    // Stays 0, the API's failure value, on both error paths.
    int index = 0;
    if (fake_failing("ChoosePixelFormat"))
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
    else if (find_window_by_dc(dc) == nullptr)
        set_last_error(6);  // ERROR_INVALID_HANDLE
    else
        index = choose_pixel_format(descriptor, fake_desktop_mode().bits);
    fake_log_result(entry, std::to_string(index));
    return index;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    int entry = fake_log_call("SetPixelFormat " + std::to_string(format));
    WindowRecord* record = find_window_by_dc(dc);
    pixel_format_entry described{};
    BOOL done = FALSE;
    // The record is tested before the format is described and before any branch reads it.
    if (fake_failing("SetPixelFormat") || record == nullptr ||
        !describe_pixel_format(format, fake_desktop_mode().bits, &described)) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
    } else if (record->pixel_format != 0) {
        // Once per window: only the same format again is accepted.
        done = record->pixel_format == format ? TRUE : FALSE;
    } else {
        record->pixel_format = format;
        // Any non-null value serves as the mark; DestroyWindow tests it and clears it.
        record->native = record;  // realised
        // A changed mode counts as applied only once a popup window is realised under it; changing
        // the display settings alone does not set the flag.
        if ((record->style & WS_POPUP) && display_mode_changed) fake_mode_applied = true;
        done = TRUE;
    }
    fake_log_result(entry, std::to_string(done));
    return done;
}

HGLRC WINAPI wglCreateContext(HDC dc)
{
    int entry = fake_log_call("wglCreateContext");
    WindowRecord* record = find_window_by_dc(dc);
    HGLRC created = nullptr;
    // A window without a pixel format cannot have a context, so SetPixelFormat must come first.
    if (fake_failing("wglCreateContext") || record == nullptr || record->pixel_format == 0) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
    } else {
        // Takes the first free slot and stops as soon as a handle is made; with all 16 in use,
        // created stays NULL.
        for (int i = 0; i < max_contexts && created == nullptr; ++i) {
            if (contexts[i].in_use) continue;
            contexts[i] = FakeContext{true, rec_create_context(), record->pixel_format};
            created = handle_of(i);
        }
    }
    fake_log_result(entry, handle_text(created));
    return created;
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    int entry = fake_log_call("wglMakeCurrent " + handle_text(dc) + " " + handle_text(context));
    BOOL done = FALSE;
    if (context == nullptr) {
        // Releasing has its own failure name, so a test can make it fail while binding a context
        // still works. The DC is not checked on this path.
        if (!fake_failing("wglMakeCurrent(NULL)")) {
            rec_make_current(0);
            current_context = nullptr;
            done = TRUE;
        }
    } else {
        FakeContext* target = find_context(context);
        WindowRecord* record = find_window_by_dc(dc);
        // The DC's pixel format must be the one the context was made for.
        if (!fake_failing("wglMakeCurrent") && target != nullptr && record != nullptr &&
            record->pixel_format == target->pixel_format) {
            rec_make_current(target->recording_id);
            current_context = context;
            done = TRUE;
        } else {
            set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        }
    }
    fake_log_result(entry, std::to_string(done));
    return done;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    int entry = fake_log_call("wglDeleteContext " + handle_text(context));
    FakeContext* target = find_context(context);
    BOOL done = FALSE;
    if (!fake_failing("wglDeleteContext") && target != nullptr) {
        // A current context is released first, so current_context never keeps the handle of a
        // freed slot.
        if (current_context == context) {
            rec_make_current(0);
            current_context = nullptr;
        }
        rec_delete_context(target->recording_id);
        target->in_use = false;
        done = TRUE;
    } else {
        set_last_error(6);  // ERROR_INVALID_HANDLE
    }
    fake_log_result(entry, std::to_string(done));
    return done;
}

PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    std::string asked = name ? name : "NULL";
    int entry = fake_log_call("wglGetProcAddress " + asked);
    PROC found = nullptr;
    bool failing = fake_failing("wglGetProcAddress");
    // The call stands left of the || so that it is made even when the general failure has already
    // answered yes. A test can fail every lookup or just one name.
    failing = fake_failing("wglGetProcAddress " + asked) || failing;
    // As in WGL, entries are found only while a context is current.
    if (!failing && current_context != nullptr) {
        if (asked == "glActiveTextureARB") found = as_proc(&rec_glActiveTextureARB);
        if (asked == "glMultiTexCoord2fARB") found = as_proc(&rec_glMultiTexCoord2fARB);
    }
    if (found == nullptr) set_last_error(127);  // ERROR_PROC_NOT_FOUND
    fake_log_result(entry, found ? "entry" : "NULL");
    return found;
}

BOOL WINAPI SwapBuffers(HDC dc)
{
    WindowRecord* record = find_window_by_dc(dc);
    // Needs a window with a pixel format; whether a context is current plays no part.
    BOOL done = record != nullptr && record->pixel_format != 0 ? TRUE : FALSE;
    fake_log_call("SwapBuffers -> " + std::to_string(done));
    // Failed swaps are logged but do not count as frames.
    if (done) fake_count_frame();
    return done;
}

HGLRC fake_current_context()
{
    return current_context;
}

int fake_context_count()
{
    int count = 0;
    for (const FakeContext& context : contexts) count += context.in_use ? 1 : 0;
    return count;
}

void fake_reset_contexts()
{
    for (FakeContext& context : contexts) {
        // Slots already freed had their recording context deleted by wglDeleteContext, so only
        // those in use are deleted here.
        if (context.in_use) rec_delete_context(context.recording_id);
        context.in_use = false;
    }
    rec_make_current(0);
    current_context = nullptr;
    fake_mode_applied = false;
}
