// platform/core/class_registry.cpp - window classes, last error, module and resource pseudo handles.
// Classes count their windows so that UnregisterClassA refuses while one exists, as Windows does.
#include <cstring>

#include "platform/core/core.h"

namespace {

// Keeps the window classes in a fixed table of eight slots, and the one last-error code that
// GetLastError returns. RegisterClassA and UnregisterClassA trace the call and, unless
// native_fails steps in, leave the work to the helpers here. The slot index from find_class is
// what class_procedure and count_class_window take, without a range check, so callers must rule
// out -1 first.
struct ClassEntry {
    bool in_use;
    char name[64];
    WNDCLASSA record;
    int windows;
};

const int max_classes = 8;
ClassEntry classes[max_classes];
DWORD last_error = 0;
ATOM next_atom = 0xC000;  // Windows hands out string-class atoms from here

}  // namespace

void set_last_error(DWORD code)
{
    last_error = code;
}

DWORD WINAPI GetLastError()
{
    return last_error;
}

int find_class(LPCSTR class_name)
{
    if (class_name == nullptr) return -1;
    for (int i = 0; i < max_classes; ++i) {
        if (classes[i].in_use && std::strcmp(classes[i].name, class_name) == 0) return i;
    }
    return -1;
}

bool class_registered(LPCSTR class_name)
{
    return find_class(class_name) >= 0;
}

namespace {

ATOM register_class(const WNDCLASSA* window_class)
{
    // A name may have at most 63 characters, which with the terminator just fills entry.name, so
    // the strcpy below cannot overrun it.
    if (window_class == nullptr || window_class->lpszClassName == nullptr ||
        window_class->lpfnWndProc == nullptr || std::strlen(window_class->lpszClassName) >= 64) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (find_class(window_class->lpszClassName) >= 0) {
        set_last_error(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    for (ClassEntry& entry : classes) {
        if (entry.in_use) continue;
        entry.in_use = true;
        std::strcpy(entry.name, window_class->lpszClassName);
        entry.record = *window_class;
        // The copied record still points at the caller's string; aiming it at the slot's own copy
        // lets the caller free or reuse that buffer.
        entry.record.lpszClassName = entry.name;
        entry.windows = 0;
        return next_atom++;
    }
    set_last_error(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

BOOL unregister_class(LPCSTR class_name)
{
    int index = find_class(class_name);
    if (index < 0) {
        set_last_error(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (classes[index].windows > 0) {
        set_last_error(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Only the flag is cleared: find_class skips the slot from now on, and the next registration
    // to take it overwrites name, record and count.
    classes[index].in_use = false;
    return TRUE;
}

}  // namespace

ATOM WINAPI RegisterClassA(const WNDCLASSA* window_class)
{
    int note = trace_call("RegisterClassA %s",
                          window_class && window_class->lpszClassName ? window_class->lpszClassName : "NULL");
    ATOM atom = 0;
    if (native_fails("RegisterClassA", nullptr))
        set_last_error(ERROR_CLASS_ALREADY_EXISTS);
    else
        atom = register_class(window_class);
    trace_result(note, "%d", atom);
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR class_name, HINSTANCE)
{
    int note = trace_call("UnregisterClassA %s", class_name ? class_name : "NULL");
    BOOL done = FALSE;
    if (native_fails("UnregisterClassA", nullptr))
        set_last_error(ERROR_CLASS_HAS_WINDOWS);
    else
        done = unregister_class(class_name);
    trace_result(note, "%d", done);
    return done;
}

// Used by the window records: procedure of a class and its window count.
WNDPROC class_procedure(int index)
{
    return classes[index].record.lpfnWndProc;
}

void count_class_window(int index, int delta)
{
    classes[index].windows += delta;
}

void reset_classes()
{
    // Window counts are not consulted here, unlike in unregister_class, so the windows should be
    // gone first; core_reset keeps that order.
    for (ClassEntry& entry : classes) entry.in_use = false;
    last_error = 0;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR module_name)
{
    // Only the program's own module is ever asked for.
    if (module_name != nullptr) {
        set_last_error(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name)
{
    // Nothing is loaded: the added bit keeps the handle non-null and apart from a cursor's. A name
    // of 0x7F00 gives 0x17F00 here and 0x27F00 from LoadCursorA.
    return reinterpret_cast<HICON>(reinterpret_cast<uintptr_t>(name) | 0x10000);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name)
{
    return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name) | 0x20000);
}
