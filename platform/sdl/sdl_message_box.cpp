// platform/sdl/sdl_message_box.cpp - message boxes as SDL message boxes, each shown by a process
// of the layer's own: the program's binary run again (a fresh process: none of the program's
// X or Wayland connection, nothing of its GL), in a process group of its own. SDL versions show
// a box differently (SDL 2 forks, SDL 3 starts zenity or shows it in the calling process); in
// a process of ours the box always goes with the program: a quit signal ends the box's whole
// group (zenity with it), and so does the program's death, SIGKILL included (the parent-death
// signal). Meanwhile this thread pumps nothing, so no window procedure runs, and the GL library
// loads while the question is on screen. SDL can report a box it could not show as one closed
// without a button; the display tells the two apart.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sdl/sdl_internal.h"

namespace {

const char box_process_flag[] = "--nightwalk-message-box";

// What the box's process reports back, in one write (atomic on a pipe).
struct BoxAnswer {
    int shown;    // SDL_ShowMessageBox's result
    int pressed;  // the button's id, -1 for none
    char error[200];
};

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

// The command line of the box's process: the flag, the answer's descriptor, the program's pid,
// its video driver, the box's flags, caption and text, then each button's label, answer and flags.
std::vector<std::string> box_arguments(const NativeBox& box)
{
    int count = box.button_count < 1 ? 1 : box.button_count > 3 ? 3 : box.button_count;
    std::vector<std::string> arguments = {
        "nightwalk",
        box_process_flag,
        "-1",  // the answer's descriptor, set when the process is started
        std::to_string(getpid()),
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "",
        std::to_string(sdl_icon(box.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT),
        box.caption != nullptr ? box.caption : "",
        box.text != nullptr ? box.text : "",
    };
    for (int i = 0; i < count; ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == count - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        const char* label =
            i < box.button_count && box.buttons[i].label != nullptr ? box.buttons[i].label : "OK";
        int answer = i < box.button_count ? box.buttons[i].answer : 1;
        arguments.push_back(label);
        arguments.push_back(std::to_string(answer));
        arguments.push_back(std::to_string(flags));
    }
    return arguments;
}

enum class BoxRun { answered, ended, not_started };
const int exec_failed = 127;

// Shows the box its command line describes (box_arguments' list) with SDL.
BoxAnswer show_box(char** argv, int argc)
{
    const int first_button = 8;
    BoxAnswer answer{};
    answer.pressed = -1;
    SDL_MessageBoxButtonData buttons[3] = {};
    int count = (argc - first_button) / 3;
    for (int i = 0; i < count && i < 3; ++i) {
        buttons[i].text = argv[first_button + 3 * i];
        buttons[i].buttonid = std::atoi(argv[first_button + 1 + 3 * i]);
        buttons[i].flags = static_cast<Uint32>(std::strtoul(argv[first_button + 2 + 3 * i], nullptr, 10));
    }
    SDL_MessageBoxData data{};
    data.flags = static_cast<Uint32>(std::strtoul(argv[5], nullptr, 10));
    data.title = argv[6];
    data.message = argv[7];
    data.numbuttons = count < 3 ? count : 3;
    data.buttons = buttons;
    answer.shown = SDL_ShowMessageBox(&data, &answer.pressed);
    if (answer.shown != 0) SDL_strlcpy(answer.error, SDL_GetError(), sizeof answer.error);
    return answer;
}

// Runs the box's process: it answered, ended without an answer (a quit signal ended it), or
// could not be started at all.
BoxRun run_box_process(std::vector<std::string> arguments, BoxAnswer* answer)
{
    char binary[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", binary, sizeof binary - 1);
    int ends[2];
    if (length <= 0 || pipe2(ends, O_CLOEXEC) != 0) return BoxRun::not_started;
    binary[length] = '\0';
    // Everything the child needs is made before the fork: it only calls async-signal-safe
    // functions up to its exec.
    arguments[2] = std::to_string(ends[1]);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    pid_t program = getpid();
    begin_message_box();
    pid_t child = fork();
    if (child == 0) {
        // A group of its own: its zenity, if SDL starts one, is in it and goes with it.
        setpgid(0, 0);
        // The box's process ends its whole group when the program dies (SIGKILL included).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != program) _exit(1);
        fcntl(ends[1], F_SETFD, 0);
        execv(binary, argv.data());
        _exit(exec_failed);
    }
    close(ends[1]);
    bool answered = false;
    int status = 0;
    if (child > 0) {
        setpgid(child, child);  // whichever of the two runs first
        // The GL library loads now rather than after the answer: the first frame comes sooner.
        // Under an address-space limit it waits for the first window, which checks the limit.
        if (address_space_unlimited()) hold_gl_library();
        size_t got = 0;
        char* bytes = reinterpret_cast<char*>(answer);
        while (got < sizeof *answer) {
            ssize_t count = read(ends[0], bytes + got, sizeof *answer - got);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            got += static_cast<size_t>(count);
        }
        answered = got == sizeof *answer;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(ends[0]);
    end_message_box();
    if (answered) return BoxRun::answered;
    bool started = child > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == exec_failed);
    return started ? BoxRun::ended : BoxRun::not_started;
}

// In the box's process: the program asked it to go, or died. Everything in the group goes.
extern "C" void end_box_group(int)
{
    if (getpgrp() == getpid()) kill(0, SIGKILL);
    _exit(1);
}

}  // namespace

int native_message_box(const NativeBox* box)
{
    // A box asked for while the program is being ended by a signal is not shown at all.
    if (quit_signal_arrived()) return answer_after_quit_signal();
    std::vector<std::string> arguments = box_arguments(*box);
    BoxAnswer answer{};
    BoxRun run = run_box_process(arguments, &answer);
    if (quit_signal_arrived()) return answer_after_quit_signal();
    if (run == BoxRun::not_started) {
        // No process of its own (no /proc to find the binary by, say): SDL shows it from here.
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(&argument[0]);
        // A quit signal meanwhile ends the program at once (on_quit_signal): nothing else can
        // end SDL's wait for an answer here.
        begin_message_box();
        answer = show_box(argv.data(), static_cast<int>(argv.size()));
        end_message_box();
        if (quit_signal_arrived()) return answer_after_quit_signal();
    } else if (run == BoxRun::ended) {
        answer.shown = -1;
        SDL_strlcpy(answer.error, "its process ended without an answer", sizeof answer.error);
    }
    if (answer.shown != 0) {
        answer.error[sizeof answer.error - 1] = '\0';
        std::fprintf(stderr, "nightwalk: SDL could not show a message box: %s\n", answer.error);
        return NATIVE_BOX_FAILED;
    }
    if (answer.pressed >= 0) return answer.pressed;
    // No button: a box closed from its frame or with zenity's Escape, or one never shown. When
    // SDL's own box cannot open the display it falls through to zenity, which cannot either and
    // exits as if closed.
    return x_display_refuses_clients() ? NATIVE_BOX_FAILED : NATIVE_BOX_CLOSED;
}

bool is_message_box_process(int argc, char** argv)
{
    return argc >= 2 && std::strcmp(argv[1], box_process_flag) == 0;
}

int run_message_box_process(int argc, char** argv)
{
    if (argc < 8 || (argc - 8) % 3 != 0 || argc > 8 + 3 * 3) return 2;
    int answer_fd = std::atoi(argv[2]);
    pid_t program = static_cast<pid_t>(std::atol(argv[3]));
    struct sigaction action = {};
    action.sa_handler = end_box_group;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != program || getpgrp() != getpid()) _exit(1);  // the program has gone already
    // SDL's own signal handlers would take SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // On the program's own driver; on X11 a zenity that SDL starts for the box (SDL 3 does) goes
    // to the same X display rather than to a Wayland compositor beside it.
    const char* driver = argv[4];
    if (SDL_strcmp(driver, "x11") == 0) {
        unsetenv("WAYLAND_DISPLAY");
        setenv("GDK_BACKEND", "x11", 1);
    }
    // Without its video system (the display takes no new connection) SDL still tries each way
    // it has of showing a box.
    if (choose_video_driver()) {
        if (driver[0] != '\0') SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        SDL_Init(SDL_INIT_VIDEO);
    }
    BoxAnswer answer = show_box(argv, argc);
    ssize_t written = write(answer_fd, &answer, sizeof answer);
    (void)written;  // a program that has gone reads nothing
    // No SDL_Quit, no exit handlers: nothing of this process outlives it.
    _exit(0);
}
