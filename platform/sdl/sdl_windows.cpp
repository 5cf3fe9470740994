// platform/sdl/sdl_windows.cpp - USER entry points of the SDL2 backend: the core's classes, records
// and message sequences, plus the native SDL window once SetPixelFormat has realised it.
#include "platform/sdl/sdl_internal.h"

ATOM WINAPI RegisterClassA(const WNDCLASSA* window_class)
{
    return register_class(window_class);
}

BOOL WINAPI UnregisterClassA(LPCSTR class_name, HINSTANCE)
{
    return unregister_class(class_name);
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                            int width, int height, HWND, HMENU, HINSTANCE, void*)
{
    // Only the record: the GL visual is fixed when the native window is made, at SetPixelFormat.
    return create_window_record(ex_style, class_name, window_name, style, x, y, width, height);
}

BOOL WINAPI ShowWindow(HWND window, int command)
{
    WindowRecord* record = find_window(window);
    if (record == nullptr) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SDL_Window* native = native_window(record);
    if (native != nullptr) {
        switch (command) {
        case SW_HIDE: SDL_HideWindow(native); break;
        case SW_MINIMIZE: SDL_MinimizeWindow(native); break;
        case SW_RESTORE: SDL_RestoreWindow(native); break;
        default: SDL_ShowWindow(native); break;
        }
    }
    return show_window_record(record, command);
}

BOOL WINAPI SetForegroundWindow(HWND window)
{
    WindowRecord* record = find_window(window);
    if (native_window(record) != nullptr && active_window != window) SDL_RaiseWindow(native_window(record));
    return set_foreground(window);
}

HWND WINAPI SetFocus(HWND window)
{
    WindowRecord* record = find_window(window);
    // Only a shown window can take the X input focus.
    if (native_window(record) != nullptr && focus_window != window && record->visible)
        SDL_SetWindowInputFocus(native_window(record));
    return set_focus_to(window);
}

BOOL WINAPI DestroyWindow(HWND window)
{
    WindowRecord* record = find_window(window);
    if (record == nullptr) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record->destroying) return TRUE;
    send_destroy_messages(record);
    if (SDL_Window* native = native_window(record)) {
        forget_window_contexts(record);
        // A full-screen window takes its display mode with it. Keys held now stay down for the
        // program: Windows goes on sending them to the next focus window.
        destroy_keeping_held_keys(native);
        record->native = nullptr;
    }
    free_window_record(record);
    return TRUE;
}

HDC WINAPI GetDC(HWND window)
{
    WindowRecord* record = find_window(window);
    if (record == nullptr) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return record->dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    // The class DC (CS_OWNDC) stays with its window; releasing it does nothing and succeeds.
    WindowRecord* record = find_window(window);
    return record != nullptr && record->dc == dc ? 1 : 0;
}

int WINAPI ShowCursor(BOOL show)
{
    int count = step_cursor_counter(show);
    SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return count;
}

namespace {

const int max_modes = 64;
display_mode offered[max_modes];

// The display's modes as SDL lists them; -1 when SDL cannot list them.
int list_modes(display_mode* desktop)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return -1;
    *desktop = {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate};
    int count = SDL_GetNumDisplayModes(0);
    if (count < 0) return -1;
    int kept = 0;
    for (int i = 0; i < count && kept < max_modes; ++i) {
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        offered[kept++] = {mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate};
    }
    return kept;
}

}  // namespace

int display_bits()
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 24;
    return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

bool find_sdl_mode(const display_mode& wanted, SDL_DisplayMode* found)
{
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        if (SDL_GetDisplayMode(0, i, found) != 0) continue;
        if (found->w == wanted.width && found->h == wanted.height &&
            static_cast<int>(SDL_BITSPERPIXEL(found->format)) == wanted.bits &&
            found->refresh_rate == wanted.refresh)
            return true;
    }
    return false;
}

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    if (mode == nullptr) {
        // Back to the desktop mode: SDL restores it when no window is full screen any more.
        for (WindowRecord& record : window_records) {
            SDL_Window* native = record.in_use ? native_window(&record) : nullptr;
            if (native != nullptr && (SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN))
                SDL_SetWindowFullscreen(native, 0);
        }
        return change_display_settings(nullptr, flags, nullptr, 0, display_mode{});
    }
    display_mode desktop{};
    int count = list_modes(&desktop);
    if (count < 0) return DISP_CHANGE_FAILED;
    // SDL switches modes only through a full-screen window: the popup applies it when realised.
    return change_display_settings(mode, flags, offered, count, desktop);
}
