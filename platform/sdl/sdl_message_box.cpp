// platform/sdl/sdl_message_box.cpp - message boxes as SDL message boxes. Under X11 the box runs in
// a child process and this thread pumps nothing meanwhile, so no window procedure runs during it.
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
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return NATIVE_BOX_FAILED;
    return pressed >= 0 ? pressed : NATIVE_BOX_CLOSED;
}
