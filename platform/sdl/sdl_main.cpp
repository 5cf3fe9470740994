// platform/sdl/sdl_main.cpp - the non-Windows entry point: SDL set up the way this layer needs it,
// then the program's WinMain, whose result is the exit code.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "platform/sdl/sdl_internal.h"
#include "platform/win32.h"

namespace {

// A launcher may start us with standard streams closed. The next descriptor opened (the X
// connection) would take the place of one, and image lines written to it would corrupt the X
// protocol stream. Each closed one becomes /dev/null, the lowest free descriptor in turn.
void open_closed_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    open_closed_standard_streams();
    if (is_message_box_process(argc, argv)) return run_message_box_process(argc, argv);
    // Before anything takes descriptors, threads or memory (sdl_x11_modes.cpp).
    start_mode_guardian();
    fit_threads_to_process_limit();
    // Image lines survive a session that hangs or is killed, even into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // Closing the window is a WM_SYSCOMMAND for the program to handle, not a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Windows does not minimise a full-screen program that loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Signals are the layer's own (sdl_signals.cpp): they close the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // sdl2-compat asks SDL 3 to wait, in 10 ms sleeps, for each window's show, move and resize
    // to be done: nothing of the layer needs that, and a switch of mode paid 20 ms a window.
    SDL_SetHintWithPriority("SDL_VIDEO_SYNC_WINDOW_OPERATIONS", "0", SDL_HINT_OVERRIDE);
    // The window procedure decides about the screen saver (SC_SCREENSAVE), not SDL_Init.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!choose_video_driver()) return 1;
    keep_to_named_x_screen();
    install_quit_signals();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (!explain_x_display_failure())
            std::fprintf(stderr, "nightwalk: cannot start the video system: %s\n", SDL_GetError());
        return 1;
    }
    if (refuse_invisible_video_driver()) {
        SDL_Quit();
        return 1;
    }
    watch_x_connection();
    // Runs after SDL_Quit: the desktop's own mode, where SDL restored another one.
    std::atexit(end_mode_guardian);
    // Also on exit() from inside the program, so a changed X display mode is restored.
    std::atexit(SDL_Quit);
    static char command_line[] = "";
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOW);
    // Before the exit handlers, where the GL driver's own may run first (sdl_gl.cpp).
    end_video();
    return code;
}
