// platform/fake/fake_windows.cpp - the fake's view of its windows and classes for tests.
#include "platform/fake/fake_internal.h"

HWND fake_window()
{
    HWND newest = nullptr;
    uintptr_t newest_value = 0;
    for (const WindowRecord& record : window_records) {
        uintptr_t value = reinterpret_cast<uintptr_t>(record.handle);
        if (record.in_use && value > newest_value) {
            newest = record.handle;
            newest_value = value;
        }
    }
    return newest;
}

FakeWindow fake_window_info(HWND window)
{
    const WindowRecord* record = find_window(window);
    if (record == nullptr) return FakeWindow{false, 0, 0, 0, 0, 0, 0, false, false, false, 0, ""};
    return FakeWindow{true,
                      record->style,
                      record->ex_style,
                      record->x,
                      record->y,
                      record->client_width,
                      record->client_height,
                      record->visible,
                      record->minimised,
                      record->native != nullptr,
                      record->pixel_format,
                      record->title};
}

int fake_window_count()
{
    int count = 0;
    for (const WindowRecord& record : window_records) count += record.in_use ? 1 : 0;
    return count;
}

HWND fake_active_window()
{
    return active_window;
}
HWND fake_focus_window()
{
    return focus_window;
}
bool fake_class_registered(const char* class_name)
{
    return class_registered(class_name);
}
