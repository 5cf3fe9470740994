// platform/sdl/sdl_x11_modes.cpp - the desktop's own display mode on X11, given back whoever
// changed the mode and however the program ends.
//
// SDL takes the mode it finds at SDL_Init for the desktop's and switches back to it when full
// screen ends; a copy started while another one is full screen would so "restore" the other's
// 640 x 480. The first copy to change an output's mode records that output's desktop mode in a
// property of the root window (one record per output), where later copies find it; whoever
// leaves full screen sets that mode again. The output is the one SDL switches: the one its
// full-screen window is on, wherever it lies and whichever output is primary.
// A guardian process, forked at the very start, sets it when the program dies without its
// teardown (SIGKILL, a crash): it waits for the program's death, and reads what to set from a
// page shared with it, so it needs no descriptor at all.
#include "platform/sdl/sdl_x11.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

namespace {

// What "the desktop's mode" of one output is: its CRTC's mode and the screen size around it,
// and the full-screen size it was left for (a record whose CRTC does not show that size any
// more is stale).
struct DesktopMode {
    long crtc, mode;
    long width, height, width_mm, height_mm;
    long full_width, full_height;
};
const int record_fields = sizeof(DesktopMode) / sizeof(long);
const int max_records = 32;
const char record_name[] = "NIGHTWALK_DESKTOP_MODE";

// What the guardian sets once the program has gone, in a page shared with it.
struct GuardianNote {
    std::atomic<int> pending;  // 1: set `desktop` if the program ends now
    DesktopMode desktop;
};
static_assert(std::atomic<int>::is_always_lock_free, "shared across fork");

DesktopMode desktop{};
bool desktop_pending = false;  // the mode is changed, or about to be: `desktop` is to come back
GuardianNote* guardian_note = nullptr;
pid_t guardian_pid = 0;
int guardian_failure = 0;  // errno of a guardian that could not start
bool guardian_failure_told = false;
// The guardian is woken by this signal when the program dies (PR_SET_PDEATHSIG); it keeps it
// blocked and takes it with sigwaitinfo, so a stray one only makes it look again.
const int death_signal = SIGUSR2;

int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;  // a refused RandR request leaves the mode as it is
}

// The screen's size now, asked of the server (a connection's own note of it may be old).
void screen_size(Display* display, long* width, long* height)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth)) {
        *width = w;
        *height = h;
        return;
    }
    *width = DisplayWidth(display, DefaultScreen(display));
    *height = DisplayHeight(display, DefaultScreen(display));
}

// The CRTC SDL switches for a full-screen window on the display at (x, y): the active CRTC
// there, else (a layout changed since SDL looked) the primary output's, else the first in use.
RRCrtc crtc_at(Display* display, XRRScreenResources* resources, int x, int y)
{
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (info == nullptr) continue;
        bool there = info->mode != 0 && info->noutput > 0 && info->x == x && info->y == y;
        XRRFreeCrtcInfo(info);
        if (there) return resources->crtcs[i];
    }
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
    return found;
}

// The mode the CRTC at (x, y) shows now, as a record left for a full screen of full_width x
// full_height.
bool read_current(Display* display, int x, int y, int full_width, int full_height, DesktopMode* mode)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return false;
    RRCrtc crtc = crtc_at(display, resources, x, y);
    XRRCrtcInfo* info = crtc != 0 ? XRRGetCrtcInfo(display, resources, crtc) : nullptr;
    bool found = info != nullptr && info->mode != 0;
    if (found) {
        int screen = DefaultScreen(display);
        long width = 0, height = 0;
        screen_size(display, &width, &height);
        *mode = {static_cast<long>(crtc),         static_cast<long>(info->mode),    width,      height,
                 DisplayWidthMM(display, screen), DisplayHeightMM(display, screen), full_width, full_height};
    }
    if (info != nullptr) XRRFreeCrtcInfo(info);
    XRRFreeScreenResources(resources);
    return found;
}

// Whether the CRTC shows a mode of width x height now.
bool crtc_shows(Display* display, long crtc, long width, long height)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return false;
    XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, static_cast<RRCrtc>(crtc));
    bool shows = info != nullptr && info->mode != 0 && info->width == width && info->height == height;
    if (info != nullptr) XRRFreeCrtcInfo(info);
    XRRFreeScreenResources(resources);
    return shows;
}

int read_records(Display* display, DesktopMode* records)
{
    Atom name = XInternAtom(display, record_name, False);
    std::vector<unsigned long> fields =
        read_x_property(display, DefaultRootWindow(display), name, XA_INTEGER, record_fields * max_records);
    if (fields.size() % record_fields != 0) return 0;
    int found = static_cast<int>(fields.size() / record_fields);
    if (found > 0)
        std::memcpy(records, fields.data(), found * sizeof(DesktopMode));  // format 32 comes as longs
    return found;
}

void write_records(Display* display, const DesktopMode* records, int count)
{
    Atom name = XInternAtom(display, record_name, False);
    if (count == 0) {
        XDeleteProperty(display, DefaultRootWindow(display), name);
        return;
    }
    XChangeProperty(display, DefaultRootWindow(display), name, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(records), count * record_fields);
}

// The output's desktop: another copy's live record of it, else the mode shown now, recorded.
void take_desktop_record(Display* display, DesktopMode* now)
{
    DesktopMode records[max_records];
    int count = read_records(display, records);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (records[i].crtc == now->crtc) {
            // Another copy in full screen recorded it; a record whose full screen is not shown
            // any more is left over and is replaced.
            if (crtc_shows(display, records[i].crtc, records[i].full_width, records[i].full_height)) {
                *now = records[i];
                return;
            }
            continue;
        }
        records[kept++] = records[i];
    }
    if (kept < max_records) records[kept++] = *now;
    write_records(display, records, kept);
}

// The record goes with the mode it names: the output's next change records it afresh.
void delete_record(Display* display, const DesktopMode& mode)
{
    DesktopMode records[max_records];
    int count = read_records(display, records);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (records[i].crtc != mode.crtc || records[i].mode != mode.mode) records[kept++] = records[i];
    }
    if (kept != count) write_records(display, records, kept);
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
    long width = 0, height = 0;
    screen_size(display, &width, &height);
    if (crtc != nullptr && wanted != nullptr && crtc->noutput > 0 &&
        (crtc->mode != wanted->id || width != mode.width || height != mode.height)) {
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
    }
    if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
}

// A connection of our own for each step, SDL's left alone; where none can be opened (no
// descriptor left under a limit on open files) SDL's, while it lives. Xlib's default handler
// would end the program on an error. The step runs with the server grabbed: two copies reading,
// writing and acting on the records at the same instant take turns.
template <typename Step>
void on_own_connection(Step step)
{
    Display* own = XOpenDisplay(nullptr);
    Display* display = own != nullptr ? own : sdl_x_display();
    if (display == nullptr) return;
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    XGrabServer(display);
    step(display);
    XUngrabServer(display);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (own != nullptr) XCloseDisplay(own);
}

int end_quietly(Display*)
{
    _exit(0);
}

[[noreturn]] void run_guardian(pid_t program)
{
    // The program's group gets a terminal's Ctrl+C, Ctrl+\ and Ctrl+Z: they are the program's to
    // handle. A group of its own keeps the guardian out of a kill of the program's whole group
    // (a supervisor's, a shell's kill -9 -PGID), which is just when the mode needs it.
    setpgid(0, 0);
    signal(death_signal, SIG_DFL);  // whatever the program was started with: taken while blocked
    sigset_t woken;
    sigemptyset(&woken);
    sigaddset(&woken, death_signal);
    sigprocmask(SIG_BLOCK, &woken, nullptr);
    prctl(PR_SET_PDEATHSIG, death_signal);
    const int theirs[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGTSTP,
                          SIGTTIN, SIGTTOU, SIGPIPE, SIGUSR1, SIGALRM};
    for (int number : theirs) signal(number, SIG_IGN);
    // Nothing a launcher left open is kept from being closed by us.
    close_range(3, ~0U, 0);
    // A program that died before the death signal was asked for is seen here too.
    while (getppid() == program) {
        siginfo_t info;
        sigwaitinfo(&woken, &info);
    }
    if (guardian_note->pending.load()) {
        DesktopMode mode = guardian_note->desktop;
        XSetIOErrorHandler(end_quietly);
        on_own_connection([&](Display* display) {
            set_mode(display, mode);
            delete_record(display, mode);
        });
    }
    _exit(0);
}

void tell_guardian()
{
    if (guardian_note == nullptr) return;
    guardian_note->pending.store(0);
    guardian_note->desktop = desktop;
    guardian_note->pending.store(desktop_pending ? 1 : 0);
}

void sleep_briefly()
{
    timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
}

}  // namespace

void start_mode_guardian()
{
    if (guardian_pid > 0) return;
    void* page =
        mmap(nullptr, sizeof(GuardianNote), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        guardian_failure = errno;
        return;
    }
    guardian_note = new (page) GuardianNote{};
    pid_t program = getpid();
    pid_t pid = fork();
    if (pid == 0) run_guardian(program);
    if (pid < 0) {
        guardian_failure = errno;
        munmap(page, sizeof(GuardianNote));
        guardian_note = nullptr;
        return;
    }
    guardian_pid = pid;
}

void note_desktop_mode(SDL_Window* window)
{
    if (!on_x11()) return;
    if (!desktop_pending) {
        SDL_DisplayMode full{};
        SDL_Rect bounds{};
        int index = SDL_GetWindowDisplayIndex(window);
        if (index < 0 || SDL_GetWindowDisplayMode(window, &full) != 0 ||
            SDL_GetDisplayBounds(index, &bounds) != 0)
            return;
        on_own_connection([&](Display* display) {
            DesktopMode now{};
            if (!read_current(display, bounds.x, bounds.y, full.w, full.h, &now)) return;
            take_desktop_record(display, &now);
            desktop = now;
            desktop_pending = true;
        });
    }
    if (!desktop_pending) return;
    if (guardian_note == nullptr && !guardian_failure_told) {
        guardian_failure_told = true;
        std::fprintf(stderr,
                     "nightwalk: no guardian process could be started (%s): if the program crashes in "
                     "full screen, the display mode is not restored\n",
                     std::strerror(guardian_failure));
    }
    tell_guardian();
}

bool show_full_screen_mode(int width, int height, int refresh)
{
    bool shown = false;
    on_own_connection([&](Display* display) {
        int screen = DefaultScreen(display);
        Window root = DefaultRootWindow(display);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        // The output of the window's corner, whose desktop mode note_desktop_mode recorded.
        RRCrtc crtc_id = 0;
        if (resources != nullptr)
            crtc_id = desktop_pending ? static_cast<RRCrtc>(desktop.crtc) : crtc_at(display, resources, 0, 0);
        XRRCrtcInfo* crtc = crtc_id != 0 ? XRRGetCrtcInfo(display, resources, crtc_id) : nullptr;
        if (resources == nullptr || crtc == nullptr) {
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

void leave_guardian_to_program()
{
    guardian_note = nullptr;
    guardian_pid = 0;
    desktop_pending = false;
}

void end_mode_guardian()
{
    // A mode still changed (an exit from inside full screen) is set here, not left to the
    // guardian: its end is then no one's to wait for.
    restore_desktop_mode();
    if (guardian_pid <= 0) return;
    // SIGKILL ends it even while it is stopped; the wait for it is bounded all the same.
    kill(guardian_pid, SIGKILL);
    for (int round = 0; round < 1000; ++round) {
        pid_t got = waitpid(guardian_pid, nullptr, WNOHANG);
        if (got == guardian_pid || (got < 0 && errno != EINTR)) break;
        sleep_briefly();
    }
    guardian_pid = 0;
}
