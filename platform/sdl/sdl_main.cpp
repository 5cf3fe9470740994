// platform/sdl/sdl_main.cpp - the non-Windows entry point: SDL set up the way this layer needs it,
// then the program's WinMain, whose result is the exit code.
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl_internal.h"
#include "platform/win32.h"

int main(int, char**)
{
    // Closing the window is a WM_SYSCOMMAND for the program to handle, not a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Windows does not minimise a full-screen program that loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window procedure decides about the screen saver (SC_SCREENSAVE), not SDL_Init.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "nightwalk: cannot start the video system: %s\n", SDL_GetError());
        return 1;
    }
    // Without a display SDL falls back to its invisible drivers; nobody could answer a box there.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible =
        driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        std::fprintf(stderr, "nightwalk: no display to open a window on (is DISPLAY set?)\n");
        SDL_Quit();
        return 1;
    }
    // Also on exit() from inside the program, so a changed X display mode is restored.
    std::atexit(SDL_Quit);
    static char command_line[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOW);
}
