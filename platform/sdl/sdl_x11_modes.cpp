// platform/sdl/sdl_x11_modes.cpp - the desktop's own display mode on X11, given back whoever
// changed the mode and however the program ends.
//
// SDL takes the mode it finds at SDL_Init for the desktop's and switches back to it when full
// screen ends; a copy started while another one is full screen would so "restore" the other's
// 640 x 480. The first copy to change the mode records the desktop's mode in a property of the
// root window, where later copies find it; whoever leaves full screen sets that mode again.
// A guardian process, forked before the first change, sets it when the program dies without
// its teardown (SIGKILL, a crash): it waits on a pipe that only the program's end closes.
#include "platform/sdl/sdl_internal.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// After the layer's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// What "the desktop's mode" is: a CRTC's mode and the screen size around it, and the full-screen
// size it was left for (a record whose full-screen mode is not shown any more is stale).
struct DesktopMode {
    long crtc, mode;
    long width, height, width_mm, height_mm;
    long full_width, full_height;
};
const int record_fields = sizeof(DesktopMode) / sizeof(long);
const char record_name[] = "NIGHTWALK_DESKTOP_MODE";

struct GuardianNote {
    int pending;  // 1: set `desktop` if the program ends now; 0: nothing to set
    DesktopMode desktop;
};

DesktopMode desktop{};
bool desktop_pending = false;  // the mode is changed, or about to be: `desktop` is to come back
int guardian_pipe = -1;        // the write end, in the program
pid_t guardian_pid = 0;

int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;  // a refused RandR request leaves the mode as it is
}

// The CRTC showing display 0, as SDL orders them: the primary output's, else the first in use.
bool current_crtc(Display* display, XRRScreenResources* resources, RRCrtc* crtc, XRRCrtcInfo** info)
{
    RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    RRCrtc found = 0;
    for (int pass = primary != 0 ? 0 : 1; pass < 2 && found == 0; ++pass) {
        for (int i = 0; i < resources->noutput && found == 0; ++i) {
            XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (output == nullptr) continue;
            if (output->crtc != 0 && (pass == 1 || resources->outputs[i] == primary)) found = output->crtc;
            XRRFreeOutputInfo(output);
        }
    }
    if (found == 0) return false;
    *info = XRRGetCrtcInfo(display, resources, found);
    *crtc = found;
    return *info != nullptr;
}

// The mode shown now, as a record left for a full screen of full_width x full_height.
bool read_current(Display* display, int full_width, int full_height, DesktopMode* mode)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return false;
    RRCrtc crtc = 0;
    XRRCrtcInfo* info = nullptr;
    bool found = current_crtc(display, resources, &crtc, &info);
    if (found) {
        int screen = DefaultScreen(display);
        *mode = {static_cast<long>(crtc),
                 static_cast<long>(info->mode),
                 DisplayWidth(display, screen),
                 DisplayHeight(display, screen),
                 DisplayWidthMM(display, screen),
                 DisplayHeightMM(display, screen),
                 full_width,
                 full_height};
        found = info->mode != 0;
        XRRFreeCrtcInfo(info);
    }
    XRRFreeScreenResources(resources);
    return found;
}

bool read_record(Display* display, DesktopMode* mode)
{
    Atom name = XInternAtom(display, record_name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, record_fields, False, XA_INTEGER,
                           &type, &format, &count, &after, &data) != Success)
        return false;
    bool found = type == XA_INTEGER && format == 32 && count == record_fields;
    if (found) std::memcpy(mode, data, sizeof *mode);  // format 32 comes as longs
    if (data != nullptr) XFree(data);
    return found;
}

void write_record(Display* display, const DesktopMode& mode)
{
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, record_name, False), XA_INTEGER,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&mode), record_fields);
}

// The record goes with the mode it names: the next change records the desktop afresh.
void delete_record(Display* display, const DesktopMode& mode)
{
    DesktopMode recorded{};
    if (read_record(display, &recorded) && recorded.crtc == mode.crtc && recorded.mode == mode.mode)
        XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, record_name, False));
}

// Sets the recorded mode and screen size unless they are shown already.
void set_mode(Display* display, const DesktopMode& mode)
{
    Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) return;
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, static_cast<RRCrtc>(mode.crtc));
    const XRRModeInfo* wanted = nullptr;
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].id == static_cast<RRMode>(mode.mode)) wanted = &resources->modes[i];
    }
    int screen = DefaultScreen(display);
    long width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    if (crtc != nullptr && wanted != nullptr && crtc->noutput > 0 &&
        (crtc->mode != wanted->id || width != mode.width || height != mode.height)) {
        XGrabServer(display);
        auto set_crtc = [&](RRMode shown) {
            XRRSetCrtcConfig(display, resources, static_cast<RRCrtc>(mode.crtc), CurrentTime, crtc->x,
                             crtc->y, shown, crtc->rotation, crtc->outputs, crtc->noutput);
        };
        auto set_screen = [&] {
            if (width != mode.width || height != mode.height)
                XRRSetScreenSize(display, root, static_cast<int>(mode.width), static_cast<int>(mode.height),
                                 static_cast<int>(mode.width_mm), static_cast<int>(mode.height_mm));
        };
        // A CRTC must fit the screen at every step: a growing screen first, a shrinking one last.
        bool shown_fits = crtc->x + static_cast<long>(crtc->width) <= mode.width &&
                          crtc->y + static_cast<long>(crtc->height) <= mode.height;
        bool wanted_fits = crtc->x + static_cast<long>(wanted->width) <= width &&
                           crtc->y + static_cast<long>(wanted->height) <= height;
        if (shown_fits) {
            set_screen();
            set_crtc(wanted->id);
        } else if (wanted_fits) {
            set_crtc(wanted->id);
            set_screen();
        } else {
            set_crtc(0);
            set_screen();
            set_crtc(wanted->id);
        }
        XUngrabServer(display);
    }
    if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
}

// A connection of our own for each step: its screen size is the server's at that moment, and
// SDL's connection is left alone. Xlib's default handler would end the program on an error.
template <typename Step>
void on_own_connection(Step step)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    step(display);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

int end_quietly(Display*)
{
    _exit(0);
}

[[noreturn]] void run_guardian(int notes)
{
    // The program's group gets a terminal's Ctrl+C, Ctrl+\ and Ctrl+Z: they are the program's to
    // handle. A group of its own keeps the guardian out of a kill of the program's whole group
    // (a supervisor's, a shell's kill -9 -PGID), which is just when the mode needs it. It ends with
    // the program's end of the pipe.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, 0);
    const int theirs[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGTSTP, SIGTTIN,
                          SIGTTOU, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM};
    for (int number : theirs) signal(number, SIG_IGN);
    // Nothing of the program's (its X connection, GL devices) stays open here.
    if (notes != 3) {
        dup2(notes, 3);
        close(notes);
    }
    close_range(4, ~0U, 0);
    GuardianNote note{};
    GuardianNote got{};
    for (;;) {
        ssize_t count = read(3, &got, sizeof got);
        if (count == static_cast<ssize_t>(sizeof got)) {
            note = got;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // the program has gone
    }
    if (note.pending) {
        XSetIOErrorHandler(end_quietly);
        on_own_connection([&](Display* display) {
            set_mode(display, note.desktop);
            delete_record(display, note.desktop);
        });
    }
    _exit(0);
}

void tell_guardian()
{
    if (guardian_pipe < 0) return;
    GuardianNote note{desktop_pending ? 1 : 0, desktop};
    ssize_t written = write(guardian_pipe, &note, sizeof note);
    (void)written;  // a guardian that is gone cannot be helped
}

void start_guardian()
{
    if (guardian_pid > 0) return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    guardian_pipe = ends[1];  // set before the fork: forked children close it (in_forked_child)
    pid_t pid = fork();
    if (pid == 0) run_guardian(ends[0]);
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        guardian_pipe = -1;
        return;
    }
    guardian_pid = pid;
}

bool on_x11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "x11") == 0;
}

}  // namespace

void start_mode_guardian()
{
    if (on_x11()) start_guardian();
}

void note_desktop_mode(int full_width, int full_height)
{
    if (!on_x11()) return;
    if (!desktop_pending) {
        on_own_connection([&](Display* display) {
            DesktopMode now{}, recorded{};
            if (!read_current(display, full_width, full_height, &now)) return;
            // Another copy in full screen recorded the desktop; a record whose full screen is
            // not shown any more is left over and is replaced.
            bool other_full_screen = read_record(display, &recorded) && recorded.crtc == now.crtc &&
                                     recorded.full_width == now.width && recorded.full_height == now.height;
            desktop = other_full_screen ? recorded : now;
            if (!other_full_screen) write_record(display, desktop);
            desktop_pending = true;
        });
    }
    if (!desktop_pending) return;
    start_guardian();
    tell_guardian();
}

bool show_full_screen_mode(int width, int height, int refresh)
{
    bool shown = false;
    on_own_connection([&](Display* display) {
        int screen = DefaultScreen(display);
        Window root = DefaultRootWindow(display);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        RRCrtc crtc_id = 0;
        XRRCrtcInfo* crtc = nullptr;
        if (resources == nullptr || !current_crtc(display, resources, &crtc_id, &crtc)) {
            // No RandR to switch with (a screen of one size): it shows the mode or it does not.
            shown = DisplayWidth(display, screen) == width && DisplayHeight(display, screen) == height;
            if (resources != nullptr) XRRFreeScreenResources(resources);
            return;
        }
        // Of the output's modes of that size, the one whose refresh is nearest.
        XRROutputInfo* output =
            crtc->noutput > 0 ? XRRGetOutputInfo(display, resources, crtc->outputs[0]) : nullptr;
        RRMode best = 0;
        double best_distance = 0;
        for (int i = 0; output != nullptr && i < resources->nmode; ++i) {
            const XRRModeInfo& mode = resources->modes[i];
            bool offered = false;
            for (int j = 0; j < output->nmode && !offered; ++j) offered = output->modes[j] == mode.id;
            if (!offered || static_cast<int>(mode.width) != width || static_cast<int>(mode.height) != height)
                continue;
            double total = static_cast<double>(mode.hTotal) * mode.vTotal;
            double rate = total > 0 ? mode.dotClock / total : 0;
            double distance = rate > refresh ? rate - refresh : refresh - rate;
            if (best == 0 || distance < best_distance) {
                best = mode.id;
                best_distance = distance;
            }
        }
        if (output != nullptr) XRRFreeOutputInfo(output);
        // The screen takes the mode's size too, as SDL's own switch does: a copy started
        // meanwhile knows the desktop's record by it.
        long screen_width = DisplayWidth(display, screen), screen_height = DisplayHeight(display, screen);
        DesktopMode full{static_cast<long>(crtc_id),
                         static_cast<long>(best),
                         width,
                         height,
                         screen_width > 0 ? DisplayWidthMM(display, screen) * width / screen_width : 0,
                         screen_height > 0 ? DisplayHeightMM(display, screen) * height / screen_height : 0,
                         width,
                         height};
        if (best != 0) set_mode(display, full);
        XSync(display, False);
        XRRCrtcInfo* now = XRRGetCrtcInfo(display, resources, crtc_id);
        shown = now != nullptr && static_cast<int>(now->width) == width &&
                static_cast<int>(now->height) == height;
        if (now != nullptr) XRRFreeCrtcInfo(now);
        XRRFreeCrtcInfo(crtc);
        XRRFreeScreenResources(resources);
    });
    return shown;
}

void restore_desktop_mode()
{
    if (!desktop_pending) return;
    on_own_connection([](Display* display) {
        set_mode(display, desktop);
        delete_record(display, desktop);
    });
    desktop_pending = false;
    tell_guardian();
}

void forget_desktop_mode()
{
    desktop_pending = false;
    tell_guardian();
}

void close_guardian_pipe()
{
    if (guardian_pipe >= 0) close(guardian_pipe);
    guardian_pipe = -1;
}

void end_mode_guardian()
{
    if (guardian_pid <= 0) return;
    close_guardian_pipe();
    // It sets the desktop mode if the program ends in full screen, then ends too.
    while (waitpid(guardian_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    guardian_pid = 0;
}
