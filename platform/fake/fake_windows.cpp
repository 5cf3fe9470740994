// platform/fake/fake_windows.cpp - the fake's view of its windows and classes for tests, read
// from the core's view of its books.
#include "platform/fake/fake_internal.h"

HWND fake_window()
{
    return core_view().newest_window;
}

FakeWindow fake_window_info(HWND window)
{
    CoreWindowView view{};
    if (!core_window_view(window, &view))
        return FakeWindow{false, 0, 0, 0, 0, 0, 0, false, false, false, 0, ""};
    return FakeWindow{true,
                      view.style,
                      view.ex_style,
                      view.x,
                      view.y,
                      view.client_width,
                      view.client_height,
                      view.visible,
                      view.minimised,
                      view.native != nullptr,
                      view.pixel_format,
                      view.title};
}

bool fake_class_registered(const char* class_name)
{
    return core_class_registered(class_name);
}
