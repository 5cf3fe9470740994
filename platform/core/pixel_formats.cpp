// platform/core/pixel_formats.cpp - the pixel formats a window offers: RGBA, drawable to a window,
// OpenGL; colour at the display's depth, depth buffer 16 or 24, double- or single-buffered.
#include "platform/core/core.h"

namespace {

// Index - 1: bit 0 set for a 24-bit depth buffer, bit 1 set for single buffering.
PixelFormatEntry entry_for(int index, int display_bits)
{
    bool deep_colour = display_bits > 16;
    PixelFormatEntry entry{};
    entry.colour_bits = deep_colour ? 24 : 16;
    entry.red_bits = deep_colour ? 8 : 5;
    entry.green_bits = deep_colour ? 8 : 6;
    entry.blue_bits = deep_colour ? 8 : 5;
    entry.depth_bits = ((index - 1) & 1) ? 24 : 16;
    entry.double_buffer = ((index - 1) & 2) == 0;
    return entry;
}

// One-based index of the closest offered format; 0 (last error set) for colour-index requests or
// a missing descriptor.
int choose_pixel_format(const PIXELFORMATDESCRIPTOR* descriptor)
{
    if (descriptor == nullptr || descriptor->iPixelType != PFD_TYPE_RGBA) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    int index = 1;
    if (descriptor->cDepthBits > 16) index += 1;
    if (!(descriptor->dwFlags & PFD_DOUBLEBUFFER)) index += 2;
    return index;
}

}  // namespace

bool describe_pixel_format(int index, int display_bits, PixelFormatEntry* entry)
{
    if (index < 1 || index > pixel_format_count) return false;
    *entry = entry_for(index, display_bits);
    return true;
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    int note = trace_call("ChoosePixelFormat");
    int index = 0;
    if (native_fails("ChoosePixelFormat", nullptr))
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
    else if (find_window_by_dc(dc) == nullptr)
        set_last_error(ERROR_INVALID_HANDLE);
    else
        index = choose_pixel_format(descriptor);
    trace_result(note, "%d", index);
    return index;
}

// Realises the window: the GL visual is fixed when the native window is made (X11 picks it then),
// and only here is it known. A popup made while a display mode is changed goes full screen in it.
BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor)
{
    int note = trace_call("SetPixelFormat %d", format);
    WindowRecord* record = find_window_by_dc(dc);
    PixelFormatEntry entry{};
    BOOL done = FALSE;
    if (native_fails("SetPixelFormat", nullptr) || record == nullptr ||
        !describe_pixel_format(format, display_bits(), &entry)) {
        set_last_error(ERROR_INVALID_PIXEL_FORMAT);
    } else if (record->pixel_format != 0) {
        // Once per window: only the same format again is accepted.
        done = record->pixel_format == format ? TRUE : FALSE;
    } else {
        // The colour depth asked for decides the visual's channels, as a display of that depth has them.
        bool deep_colour = descriptor != nullptr ? descriptor->cColorBits > 16 : entry.colour_bits > 16;
        bool full_screen = (record->style & WS_POPUP) != 0 && display_mode_changed;
        NativeWindowSpec request{};
        request.title = record->title;
        request.x = record->x;
        request.y = record->y;
        request.width = record->client_width;
        request.height = record->client_height;
        request.resizable = (record->style & WS_THICKFRAME) != 0;
        request.borderless = (record->style & WS_CAPTION) != WS_CAPTION;
        request.full_screen = full_screen ? &changed_mode : nullptr;
        request.red_bits = deep_colour ? 8 : 5;
        request.green_bits = deep_colour ? 8 : 6;
        request.blue_bits = deep_colour ? 8 : 5;
        request.depth_bits = entry.depth_bits;
        request.double_buffer = entry.double_buffer;
        NativeWindow* native = native_realise_window(&request);
        if (native == nullptr) {
            set_last_error(ERROR_INVALID_PIXEL_FORMAT);
        } else {
            record->native = native;
            record->full_screen = full_screen;
            record->pixel_format = format;
            if (record->visible) native_show_window(native, native_show);
            done = TRUE;
        }
    }
    trace_result(note, "%d", done);
    return done;
}
