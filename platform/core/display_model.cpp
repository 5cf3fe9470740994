// platform/core/display_model.cpp - which display modes ChangeDisplaySettingsA accepts, the mode it
// leaves set (a popup window realises it), and ShowCursor's display counter.
#include "platform/core/core.h"

bool display_mode_changed = false;
DisplayMode changed_mode = {0, 0, 0, 0};

namespace {

int cursor_counter = 0;  // 0 with a mouse present
const int max_modes = 64;
DisplayMode offered[max_modes];

// Windows calls 24-bit colour with a padding byte "32 bits"; a 24-bit display offers it as 24.
bool depth_matches(int offered_bits, int wanted_bits)
{
    return offered_bits == wanted_bits || (wanted_bits == 32 && offered_bits == 24);
}

// ChangeDisplaySettingsA on a display offering `offered` (the desktop mode is the current one when
// no change is set). (NULL, 0) clears the change. Returns DISP_CHANGE_*.
LONG change_display_settings(const DEVMODEA* request, DWORD flags, int count, const DisplayMode& desktop)
{
    if (request == nullptr) {
        display_mode_changed = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    // Fields not flagged in dmFields keep the values of the mode shown now.
    const DisplayMode& now = display_mode_changed ? changed_mode : desktop;
    DisplayMode wanted = now;
    wanted.refresh = 0;
    if (request->dmFields & DM_PELSWIDTH) wanted.width = static_cast<int>(request->dmPelsWidth);
    if (request->dmFields & DM_PELSHEIGHT) wanted.height = static_cast<int>(request->dmPelsHeight);
    if (request->dmFields & DM_BITSPERPEL) wanted.bits = static_cast<int>(request->dmBitsPerPel);
    if (request->dmFields & DM_DISPLAYFREQUENCY)
        wanted.refresh = static_cast<int>(request->dmDisplayFrequency);
    for (int i = 0; i < count; ++i) {
        const DisplayMode& mode = offered[i];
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

}  // namespace

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    int note =
        mode ? trace_call("ChangeDisplaySettingsA %ux%ux%u 0x%x", static_cast<unsigned>(mode->dmPelsWidth),
                          static_cast<unsigned>(mode->dmPelsHeight),
                          static_cast<unsigned>(mode->dmBitsPerPel), static_cast<unsigned>(flags))
             : trace_call("ChangeDisplaySettingsA NULL 0x%x", static_cast<unsigned>(flags));
    long code = 0;
    if (native_fails("ChangeDisplaySettingsA", &code)) {
        if (code == 0) code = DISP_CHANGE_FAILED;
    } else if (mode == nullptr) {
        // Back to the desktop mode, which full-screen windows give up.
        for (WindowRecord& record : window_records) {
            if (!record.in_use || !record.full_screen) continue;
            native_leave_full_screen(record.native);
            record.full_screen = false;
        }
        code = change_display_settings(nullptr, flags, 0, DisplayMode{});
    } else {
        DisplayMode desktop{};
        int count = native_list_display_modes(offered, max_modes, &desktop);
        // A mode is switched to only through a full-screen window: the popup applies it when realised.
        code = count < 0 ? DISP_CHANGE_FAILED : change_display_settings(mode, flags, count, desktop);
    }
    trace_result(note, "%ld", code);
    return static_cast<LONG>(code);
}

int WINAPI ShowCursor(BOOL show)
{
    int note = trace_call("ShowCursor %d", show);
    cursor_counter += show ? 1 : -1;
    native_show_cursor(cursor_counter >= 0);
    trace_result(note, "%d", cursor_counter);
    return cursor_counter;
}

int display_bits()
{
    DisplayMode desktop{};
    if (native_list_display_modes(offered, max_modes, &desktop) < 0) return 24;
    return desktop.bits;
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
