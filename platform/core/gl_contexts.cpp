// platform/core/gl_contexts.cpp - the WGL context table, wglGetProcAddress's table of entry points
// and SwapBuffers. A context belongs to the pixel format of the window it was made on.
#include <cstdio>
#include <cstring>

#include "platform/core/core.h"

namespace {

struct ContextSlot {
    bool in_use;
    NativeContext* native;
    int pixel_format;
    HWND window;  // the window it was made on
};
const int max_contexts = 16;
ContextSlot contexts[max_contexts];
int current_slot = -1;  // the context wglMakeCurrent made current, or -1

// The entry points wglGetProcAddress hands out, with the extension each belongs to.
// clang-format off
const struct {
    const char* name;
    const char* extension;
} known_entries[] = {
    {"glActiveTextureARB", "GL_ARB_multitexture"},
    {"glMultiTexCoord2fARB", "GL_ARB_multitexture"},
};
// clang-format on

HGLRC handle_of(int slot)
{
    return reinterpret_cast<HGLRC>(static_cast<uintptr_t>(0x70000 + slot * 0x10));
}

int slot_of(HGLRC context)
{
    for (int i = 0; i < max_contexts; ++i) {
        if (contexts[i].in_use && handle_of(i) == context) return i;
    }
    return -1;
}

void release_current()
{
    native_make_current(nullptr, nullptr);
    current_slot = -1;
}

}  // namespace

HGLRC WINAPI wglCreateContext(HDC dc)
{
    int note = trace_call("wglCreateContext");
    WindowRecord* record = find_window_by_dc(dc);
    int slot = 0;
    while (slot < max_contexts && contexts[slot].in_use) ++slot;
    HGLRC created = nullptr;
    if (native_fails("wglCreateContext", nullptr) || record == nullptr || record->native == nullptr ||
        slot == max_contexts) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
    } else if (NativeContext* context = native_create_context(record->native)) {
        contexts[slot] = ContextSlot{true, context, record->pixel_format, record->handle};
        created = handle_of(slot);
    } else {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
    }
    char text[24];
    trace_result(note, "%s", handle_text(created, text));
    return created;
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context)
{
    char dc_text[24], context_text[24];
    int note =
        trace_call("wglMakeCurrent %s %s", handle_text(dc, dc_text), handle_text(context, context_text));
    BOOL done = FALSE;
    if (context == nullptr) {
        if (!native_fails("wglMakeCurrent(NULL)", nullptr)) {
            release_current();
            done = TRUE;
        }
    } else {
        int slot = slot_of(context);
        WindowRecord* record = find_window_by_dc(dc);
        // The DC's pixel format must be the one the context was made for.
        if (native_fails("wglMakeCurrent", nullptr) || slot < 0 || record == nullptr ||
            record->native == nullptr || record->pixel_format != contexts[slot].pixel_format) {
            set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        } else if (!native_make_current(record->native, contexts[slot].native)) {
            set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        } else {
            current_slot = slot;
            done = TRUE;
        }
    }
    trace_result(note, "%d", done);
    return done;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    char text[24];
    int note = trace_call("wglDeleteContext %s", handle_text(context, text));
    int slot = slot_of(context);
    BOOL done = FALSE;
    if (native_fails("wglDeleteContext", nullptr) || slot < 0) {
        set_last_error(ERROR_INVALID_HANDLE);
    } else {
        // A current context is un-currented first.
        if (slot == current_slot) release_current();
        native_delete_context(contexts[slot].native);
        contexts[slot].in_use = false;
        done = TRUE;
    }
    trace_result(note, "%d", done);
    return done;
}

PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    int note = trace_call("wglGetProcAddress %s", name ? name : "NULL");
    bool failing = native_fails("wglGetProcAddress", nullptr);
    char call[96];
    std::snprintf(call, sizeof call, "wglGetProcAddress %s", name ? name : "NULL");
    failing = native_fails(call, nullptr) || failing;
    // Only a current context has entry points, and only the known names of its extensions.
    void (*found)(void) = nullptr;
    if (!failing && current_slot >= 0 && name != nullptr) {
        for (const auto& entry : known_entries) {
            if (std::strcmp(entry.name, name) == 0) found = native_gl_proc(entry.name, entry.extension);
        }
    }
    if (found == nullptr) set_last_error(ERROR_PROC_NOT_FOUND);
    trace_result(note, "%s", found ? "entry" : "NULL");
    return reinterpret_cast<PROC>(found);
}

BOOL WINAPI SwapBuffers(HDC dc)
{
    WindowRecord* record = find_window_by_dc(dc);
    BOOL done = record != nullptr && record->native != nullptr ? TRUE : FALSE;
    trace_call("SwapBuffers -> %d", done);
    if (done) native_swap(record->native);
    return done;
}

void forget_window_contexts(HWND window)
{
    // A native window takes the current context with it; the bookkeeping follows.
    if (current_slot >= 0 && contexts[current_slot].window == window) release_current();
}

HGLRC current_context()
{
    return current_slot >= 0 ? handle_of(current_slot) : nullptr;
}

int context_count()
{
    int count = 0;
    for (const ContextSlot& slot : contexts) count += slot.in_use ? 1 : 0;
    return count;
}

void reset_contexts()
{
    release_current();
    for (ContextSlot& slot : contexts) {
        if (slot.in_use) native_delete_context(slot.native);
        slot.in_use = false;
    }
}
