// platform/core/core_view.cpp - the read-only view of the core's books for a test backend, and
// its start-over (platform/core/core_view.h).
#include "platform/core/core_view.h"

#include <cstdint>

#include "platform/core/core.h"

// Gives a test backend copies of the core's state and a few ways to drive it. core_view and
// core_window_view fill plain structs from the window records and the core's accessors, so a view
// is a snapshot that later changes do not update, except for the text behind the title pointer.
CoreView core_view()
{
    CoreView view{};
    view.active_window = active_window;
    view.focus_window = focus_window;
    uintptr_t newest = 0;
    for (const WindowRecord& record : window_records) {
        if (!record.in_use) continue;
        ++view.window_count;
        uintptr_t value = reinterpret_cast<uintptr_t>(record.handle);
        // Newest means the largest handle value, not the slot position, so this relies on handles
        // rising with each window created.
        if (value > newest) {
            newest = value;
            view.newest_window = record.handle;
        }
    }
    view.display_mode_changed = display_mode_changed;
    view.cursor_count = cursor_count();
    view.screen_saver_granted = screen_saver_request_granted;
    view.current_context = current_context();
    view.context_count = context_count();
    return view;
}

bool core_window_view(HWND window, CoreWindowView* view)
{
    const WindowRecord* record = find_window(window);
    if (record == nullptr) return false;
    *view = CoreWindowView{record->handle,    record->style,        record->ex_style,      record->x,
                           record->y,         record->client_width, record->client_height, record->visible,
                           record->minimised, record->pixel_format, record->native,        record->title};
    return true;
}

bool core_class_registered(const char* class_name)
{
    return class_registered(class_name);
}

void core_reset()
{
    // Contexts go while their windows still exist, and windows before the classes they count
    // against.
    reset_contexts();
    reset_windows();
    reset_classes();
    reset_queue();
    reset_display_model();
    reset_events();
}

void core_post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    post_message(window, message, wparam, lparam);
}

void core_send_system_command(HWND window, WPARAM wparam, LPARAM lparam)
{
    WindowRecord* record = find_window(window);
    if (record == nullptr || record->destroying) return;
    // Cleared first, so that a flag found set afterwards stems from this message and not from an
    // earlier one.
    screen_saver_request_granted = false;
    send_message(record, WM_SYSCOMMAND, wparam, lparam);
}
