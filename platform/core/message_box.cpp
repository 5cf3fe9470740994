// platform/core/message_box.cpp - MessageBoxA: the buttons and icon a style asks for, the answer of
// a box closed without a button, and the focus handed back to the window that had it.
#include <cstdio>

#include "platform/core/core.h"

namespace {

// Buttons by the style's type field; `closed` is the answer when the box is closed without a
// button. Escape (the last button) means "No" on a Yes/No box: desktops here expect it.
struct ButtonSet {
    int count;
    NativeBoxButton buttons[3];
    int closed;
};

ButtonSet buttons_for(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {2, {{"OK", IDOK}, {"Cancel", IDCANCEL}, {}}, IDCANCEL};
    case MB_YESNOCANCEL: return {3, {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}}, IDCANCEL};
    case MB_YESNO: return {2, {{"Yes", IDYES}, {"No", IDNO}, {}}, IDNO};
    default: return {1, {{"OK", IDOK}, {}, {}}, IDOK};
    }
}

// MB_ICONWARNING (0x30) contains the bits of 0x10 and 0x20, so the icon field is compared whole.
NativeBoxIcon icon_for(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return native_box_error;
    case MB_ICONWARNING: return native_box_warning;
    case MB_ICONQUESTION:
    case MB_ICONINFORMATION: return native_box_information;
    default: return native_box_no_icon;
    }
}

}  // namespace

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    ButtonSet set = buttons_for(type);
    NativeBox box{};
    box.caption = caption != nullptr ? caption : "Error";
    box.text = text != nullptr ? text : "";
    box.icon = icon_for(type);
    box.button_count = set.count;
    for (int i = 0; i < 3; ++i) box.buttons[i] = set.buttons[i];
    box.style = type;
    HWND had_focus = focus_window;
    int answer = native_message_box(&box);
    note_input();
    // The box took the keyboard and gave it to nobody; Windows hands it back to the window.
    WindowRecord* record = find_window(had_focus);
    if (record != nullptr && record->native != nullptr && record->visible && !record->minimised) {
        native_raise_window(record->native);
        native_focus_window(record->native);
    }
    if (answer == NATIVE_BOX_FAILED) {
        // Nobody saw it: what it said still reaches whoever started the program.
        std::fprintf(stderr, "A message box could not be shown. It said:\n%s: %s\n", box.caption, box.text);
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
    }
    if (answer == NATIVE_BOX_CLOSED) answer = set.closed;
    // Traced once answered: nothing runs while a box is up.
    trace_call("MessageBoxA %s | %s | 0x%x -> %d", text ? text : "", caption ? caption : "", type, answer);
    return answer;
}
