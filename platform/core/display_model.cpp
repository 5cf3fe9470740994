// platform/core/display_model.cpp - which display modes ChangeDisplaySettingsA accepts, the mode it
// leaves set, and ShowCursor's display counter.
#include "platform/core/core.h"

bool display_mode_changed = false;
display_mode changed_mode = {0, 0, 0, 0};

namespace {

int cursor_counter = 0;  // 0 with a mouse present

// Windows calls 24-bit colour with a padding byte "32 bits"; a 24-bit display offers it as 24.
bool depth_matches(int offered_bits, int wanted_bits)
{
    return offered_bits == wanted_bits || (wanted_bits == 32 && offered_bits == 24);
}

}  // namespace

LONG change_display_settings(const DEVMODEA* request, DWORD flags, const display_mode* offered, int count,
                             const display_mode& desktop)
{
    if (request == nullptr) {
        display_mode_changed = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    // Fields not flagged in dmFields keep the values of the mode shown now.
    const display_mode& now = display_mode_changed ? changed_mode : desktop;
    display_mode wanted = now;
    wanted.refresh = 0;
    if (request->dmFields & DM_PELSWIDTH) wanted.width = static_cast<int>(request->dmPelsWidth);
    if (request->dmFields & DM_PELSHEIGHT) wanted.height = static_cast<int>(request->dmPelsHeight);
    if (request->dmFields & DM_BITSPERPEL) wanted.bits = static_cast<int>(request->dmBitsPerPel);
    if (request->dmFields & DM_DISPLAYFREQUENCY) wanted.refresh = static_cast<int>(request->dmDisplayFrequency);
    for (int i = 0; i < count; ++i) {
        const display_mode& mode = offered[i];
        if (mode.width != wanted.width || mode.height != wanted.height) continue;
        if (!depth_matches(mode.bits, wanted.bits)) continue;
        if (wanted.refresh != 0 && mode.refresh != wanted.refresh) continue;
        if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
        changed_mode = mode;
        display_mode_changed = true;
        return DISP_CHANGE_SUCCESSFUL;
    }
    return DISP_CHANGE_BADMODE;
}

int step_cursor_counter(BOOL show)
{
    cursor_counter += show ? 1 : -1;
    return cursor_counter;
}

int cursor_count()
{
    return cursor_counter;
}

void reset_display_model()
{
    display_mode_changed = false;
    changed_mode = {0, 0, 0, 0};
    cursor_counter = 0;
}
