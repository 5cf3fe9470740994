// platform/core/pixel_formats.cpp - the pixel formats a window offers: RGBA, drawable to a window,
// OpenGL; colour at the display's depth, depth buffer 16 or 24, double- or single-buffered.
#include "platform/core/core.h"

namespace {

// Index - 1: bit 0 set for a 24-bit depth buffer, bit 1 set for single buffering.
pixel_format_entry entry_for(int index, int display_bits)
{
    bool deep_colour = display_bits > 16;
    pixel_format_entry entry{};
    entry.colour_bits = deep_colour ? 24 : 16;
    entry.red_bits = deep_colour ? 8 : 5;
    entry.green_bits = deep_colour ? 8 : 6;
    entry.blue_bits = deep_colour ? 8 : 5;
    entry.depth_bits = ((index - 1) & 1) ? 24 : 16;
    entry.double_buffer = ((index - 1) & 2) == 0;
    return entry;
}

}  // namespace

int choose_pixel_format(const PIXELFORMATDESCRIPTOR* descriptor, int)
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

bool describe_pixel_format(int index, int display_bits, pixel_format_entry* entry)
{
    if (index < 1 || index > pixel_format_count) return false;
    *entry = entry_for(index, display_bits);
    return true;
}
