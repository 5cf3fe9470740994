// platform/sdl/sdl_message_box.cpp - message boxes as SDL message boxes. Under X11 the box runs in
// a child process and this thread pumps nothing meanwhile, so no window procedure runs during it.
// SDL can report a box it could not show as one closed without a button; the display tells
// the two apart.
#include <cstdio>

#include "platform/sdl/sdl_internal.h"

namespace {

Uint32 sdl_icon(NativeBoxIcon icon)
{
    switch (icon) {
    case native_box_error: return SDL_MESSAGEBOX_ERROR;
    case native_box_warning: return SDL_MESSAGEBOX_WARNING;
    case native_box_information: return SDL_MESSAGEBOX_INFORMATION;
    case native_box_no_icon: break;
    }
    return 0;
}

}  // namespace

int native_message_box(const NativeBox* box)
{
    SDL_MessageBoxButtonData buttons[3] = {};
    int count = box->button_count < 1 ? 1 : box->button_count > 3 ? 3 : box->button_count;
    for (int i = 0; i < count; ++i) {
        buttons[i].buttonid = box->buttons[i].answer;
        buttons[i].text = box->buttons[i].label;
    }
    buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxData data{};
    data.flags = sdl_icon(box->icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = box->caption;
    data.message = box->text;
    data.numbuttons = count;
    data.buttons = buttons;
    // A box asked for while the program is being ended by a signal is not shown at all.
    if (quit_signal_arrived()) return answer_after_quit_signal();
    int pressed = -1;
    begin_message_box();
    int shown = SDL_ShowMessageBox(&data, &pressed);
    end_message_box();
    if (quit_signal_arrived()) return answer_after_quit_signal();
    if (shown != 0) {
        std::fprintf(stderr, "nightwalk: SDL could not show a message box: %s\n", SDL_GetError());
        return NATIVE_BOX_FAILED;
    }
    if (pressed >= 0) return pressed;
    // No button: a box closed from its frame or with zenity's Escape, or one never shown. When
    // SDL's own box cannot open the display it falls through to zenity, which cannot either and
    // exits as if closed.
    return x_display_refuses_clients() ? NATIVE_BOX_FAILED : NATIVE_BOX_CLOSED;
}
