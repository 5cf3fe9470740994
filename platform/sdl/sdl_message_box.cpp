// platform/sdl/sdl_message_box.cpp - MessageBoxA as an SDL message box. Under X11 the box runs in
// a child process and this thread pumps nothing meanwhile, so no window procedure runs during it.
#include <cstdio>

#include "platform/sdl/sdl_internal.h"

namespace {

const Uint32 return_key = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
const Uint32 escape_key = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

// Buttons by the low four bits of the style; `closed` is the answer when the box is closed
// without a button. Escape means "No" on a Yes/No box: desktops here expect it.
struct ButtonSet {
    int count;
    SDL_MessageBoxButtonData buttons[3];
    int closed;
};

ButtonSet buttons_for(UINT type)
{
    switch (type & 0x0F) {
    case 0x1:  // MB_OKCANCEL
        return {2, {{return_key, IDOK, "OK"}, {escape_key, IDCANCEL, "Cancel"}, {}}, IDCANCEL};
    case 0x3:  // MB_YESNOCANCEL
        return {3, {{return_key, IDYES, "Yes"}, {0, IDNO, "No"}, {escape_key, IDCANCEL, "Cancel"}}, IDCANCEL};
    case MB_YESNO: return {2, {{return_key, IDYES, "Yes"}, {escape_key, IDNO, "No"}, {}}, IDNO};
    default: return {1, {{return_key | escape_key, IDOK, "OK"}, {}, {}}, IDOK};
    }
}

// 0x30 (warning) contains the bits of 0x10 and 0x20, so the icon field is compared whole.
Uint32 icon_for(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    case MB_ICONQUESTION:
    case MB_ICONINFORMATION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
    }
}

}  // namespace

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    ButtonSet set = buttons_for(type);
    SDL_MessageBoxData box{};
    box.flags = icon_for(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = caption != nullptr ? caption : "Error";
    box.message = text != nullptr ? text : "";
    box.numbuttons = set.count;
    box.buttons = set.buttons;
    // A box asked for while the program is being ended by a signal is not shown at all.
    if (quit_signal_arrived()) return answer_after_quit_signal(set.closed);
    int pressed = -1;
    HWND had_focus = focus_window;
    begin_message_box();
    int shown = SDL_ShowMessageBox(&box, &pressed);
    end_message_box();
    note_message_box_end(SDL_GetTicks());
    // The box took the X focus and gave it to nobody; Windows hands it back to the window.
    WindowRecord* record = find_window(had_focus);
    if (native_window(record) != nullptr && record->visible && !record->minimised) {
        SDL_RaiseWindow(native_window(record));
        SDL_SetWindowInputFocus(native_window(record));
    }
    if (quit_signal_arrived()) return answer_after_quit_signal(set.closed);
    if (shown != 0) {
        // Nobody saw it: what it said still reaches whoever started the program.
        std::fprintf(stderr, "nightwalk: a message box could not be shown (%s)\n%s: %s\n", SDL_GetError(),
                     box.title, box.message);
        set_last_error(1400);
        return 0;
    }
    return pressed >= 0 ? pressed : set.closed;
}
