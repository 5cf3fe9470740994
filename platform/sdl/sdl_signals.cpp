// platform/sdl/sdl_signals.cpp - SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program the way its
// close button does: the window gets its close request and the program's own teardown runs,
// restoring a changed display mode. A message box that is up goes with the program. A second
// signal while the first is being handled ends the process at once. Ctrl+Z (SIGTSTP) in full
// screen leaves it, with the desktop's mode, before the process stops, and SIGCONT goes back to
// it. A reader of standard output that has gone costs only the lines written to it (SIGPIPE is
// ignored).
#include "platform/sdl/sdl_internal.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Shared with forked children (MAP_SHARED): the message box's process writes its pid here, where
// the parent's signal handler finds it, and sees a signal that came before it was ready.
struct SharedSignalState {
    std::atomic<int> quit_signal;  // the first quit signal, 0 before
    std::atomic<int> box_child;    // pid of the child showing the box up now, 0 when none
};
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers and across fork");

SharedSignalState fallback_state;  // when no shared page can be had: the box child is then not found
SharedSignalState* state = &fallback_state;
volatile sig_atomic_t box_showing = 0;
bool close_requested = false;
pid_t program_pid = 0;
const int quit_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
volatile sig_atomic_t full_screen_shown = 0;
volatile sig_atomic_t stop_asked = 0;

extern "C" void on_quit_signal(int number)
{
    int expected = 0;
    if (!state->quit_signal.compare_exchange_strong(expected, number)) {
        // Asked twice: no more waiting for the teardown.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    // The box's process and whatever it started (zenity) are a process group of their own.
    int child = state->box_child.load();
    if (box_showing && child > 0) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);  // before its setpgid
    }
    // SDL shows the box in this process where no box process could start (process or file
    // limits), and nothing here can end its wait: the box goes with the program, at once. (A box
    // child not started yet sees the signal and ends itself.)
    if (box_showing && child <= 0) _exit(0);
}

// Out of full screen the process stops at once, wherever it is (in a message box too). In full
// screen the next poll leaves it first: the desktop and the terminal are usable meanwhile.
extern "C" void on_stop_signal(int)
{
    int saved = errno;
    if (full_screen_shown)
        stop_asked = 1;
    else
        kill(getpid(), SIGSTOP);
    errno = saved;
}

// Runs in every forked child (the message box's process, the mode guardian, SDL's own): it must
// not handle our signals, must not outlive us, and must not show a box once we are ending.
void in_forked_child()
{
    for (int number : quit_signals) signal(number, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    leave_guardian_to_program();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!box_showing) return;
    state->box_child.store(getpid());
    if (state->quit_signal.load() != 0 || getppid() != program_pid) _exit(1);
}

const int max_tracked = 8;
SDL_Window* windows[max_tracked];  // the backend's live windows

// The window a close should go to: the one with the keyboard, else any of ours.
SDL_Window* close_target()
{
    SDL_Window* focused = SDL_GetKeyboardFocus();
    SDL_Window* any = nullptr;
    for (SDL_Window* window : windows) {
        if (window != nullptr && window == focused) return window;
        if (any == nullptr) any = window;
    }
    return any;
}

}  // namespace

void install_quit_signals()
{
    void* page =
        mmap(nullptr, sizeof(SharedSignalState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) state = new (page) SharedSignalState{};
    program_pid = getpid();
    pthread_atfork(nullptr, nullptr, in_forked_child);
    struct sigaction action = {};
    action.sa_handler = on_quit_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : quit_signals) sigaction(number, &action, nullptr);
    action.sa_handler = on_stop_signal;
    sigaction(SIGTSTP, &action, nullptr);
    // An image line written to a pipe whose reader has gone fails, and the program runs on.
    signal(SIGPIPE, SIG_IGN);
}

bool quit_signal_arrived()
{
    return state->quit_signal.load() != 0;
}

void begin_message_box()
{
    state->box_child.store(0);
    box_showing = 1;
}

void end_message_box()
{
    box_showing = 0;
    state->box_child.store(0);
}

void track_window(SDL_Window* window, bool alive)
{
    for (SDL_Window*& slot : windows) {
        if (alive && slot == nullptr) {
            slot = window;
            return;
        }
        if (!alive && slot == window) slot = nullptr;
    }
}

int answer_after_quit_signal()
{
    // With no window there is nothing to close and no teardown to run: the program ends as a
    // close would end it. Otherwise the box counts as closed and the window's close follows.
    if (close_target() == nullptr) std::exit(0);
    return NATIVE_BOX_CLOSED;
}

void deliver_quit_signal()
{
    if (close_requested || !quit_signal_arrived()) return;
    close_requested = true;
    SDL_Window* target = close_target();
    if (target == nullptr) std::exit(0);
    NativeEvent event{};
    event.kind = native_close_button;
    event.window = native_of(target);
    native_deliver_event(&event);
}

void note_full_screen_shown(bool shown)
{
    full_screen_shown = shown ? 1 : 0;
}

void stop_if_asked()
{
    if (!stop_asked) return;
    stop_asked = 0;
    SDL_Window* full = nullptr;
    for (SDL_Window* window : windows) {
        if (is_full_screen_window(window)) full = window;
    }
    if (full == nullptr) {
        kill(getpid(), SIGSTOP);
        return;
    }
    // The window goes too, so nothing of ours covers the terminal while we are stopped.
    suspend_full_screen(full);
    sync_x_connection();
    full_screen_shown = 0;
    kill(getpid(), SIGSTOP);
    // Continued: full screen again, as before the stop.
    resume_full_screen(full);
    full_screen_shown = 1;
}
