// platform/sdl/sdl_x11_display.cpp - what the layer does on X11 beyond SDL: the one note of SDL's
// X connection and the one read of a property, a lost X connection ends the program at once, X
// errors during a window's or context's creation fail that creation, a display that takes no new
// clients is told, and a screen saver that SDL suspended is let run again.
#include "platform/sdl/sdl_x11.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <SDL_syswm.h>
#include <X11/extensions/scrnsaver.h>

namespace {

Display* x_display = nullptr;  // SDL's X connection, once a window or an X error showed it: the
                               // layer's one note of it

// Around a creation: the handler that was in place before, and whether an X error came since.
XErrorHandler handler_before_creation = nullptr;
bool creation_x_error = false;

// Xlib's own handler exits through atexit, where SDL_Quit then waits for ever on the dead
// connection (seen in full screen). The windows went with the connection. A server that went
// took the display mode with it; one that only closed our connection (xkill, a window manager's
// kill of a client) still shows our mode, which a connection of our own sets back.
int on_x_connection_lost(Display* display)
{
    static bool ending = false;
    if (ending) _exit(1);  // the server went while the mode was being set back
    ending = true;
    const char* name = display != nullptr ? DisplayString(display) : "";
    std::fprintf(stderr, "nightwalk: lost the connection to the X display %s; ending\n", name);
    std::fflush(stdout);
    std::fflush(stderr);
    x_display = nullptr;  // dead: the mode is set back on a connection of our own, or not at all
    end_mode_guardian();
    _exit(1);
}

// Whether something listens where the display name points (a local display's socket, or a
// host's TCP port 6000 + n): a server that is there but refused SDL's connection.
bool server_listens(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    if (colon == nullptr) return false;
    std::string host(name, colon - name);
    if (host.rfind("unix/", 0) == 0) host.erase(0, 5);
    int number = std::atoi(colon + 1);
    if (host.empty() || host == "unix") {
        for (bool abstract : {true, false}) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            int length = std::snprintf(address.sun_path + (abstract ? 1 : 0), sizeof address.sun_path - 1,
                                       "/tmp/.X11-unix/X%d", number);
            socklen_t size =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (abstract ? 1 : 0));
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return false;
            bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0;
            close(fd);
            if (reached) return true;
        }
        return false;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0) return false;
    bool reached = false;
    for (addrinfo* at = found; at != nullptr && !reached; at = at->ai_next) {
        int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) continue;
        reached = connect(fd, at->ai_addr, at->ai_addrlen) == 0;
        close(fd);
    }
    freeaddrinfo(found);
    return reached;
}

// XOpenDisplay, with what libxcb writes to standard error about a refusal kept off it: SDL's
// attempt has written it already.
Display* open_quietly(const char* name)
{
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && quiet >= 0) dup2(quiet, STDERR_FILENO);
    Display* display = XOpenDisplay(name);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (quiet >= 0) close(quiet);
    return display;
}

// Xlib's default handler prints the request and exits with 1. A GL driver that cannot load
// (not found, refused by the server, no address space left) makes Mesa fall back to a GLX
// request the server refuses; that is the creation's failure, for the program to report.
int on_creation_x_error(Display* display, XErrorEvent*)
{
    if (x_display == nullptr) x_display = display;
    creation_x_error = true;
    return 0;
}

}  // namespace

bool on_x11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && SDL_strcmp(driver, "x11") == 0;
}

void watch_x_connection()
{
    if (on_x11()) XSetIOErrorHandler(on_x_connection_lost);
}

void begin_x_creation()
{
    if (!on_x11()) return;
    creation_x_error = false;
    handler_before_creation = XSetErrorHandler(on_creation_x_error);
}

bool x_creation_failed()
{
    if (!on_x11()) return false;
    // Errors of the creation's requests may still be on their way.
    if (x_display != nullptr) XSync(x_display, False);
    return creation_x_error;
}

void end_x_creation()
{
    if (!on_x11()) return;
    x_creation_failed();
    XSetErrorHandler(handler_before_creation);
}

bool x_display_refuses_clients()
{
    if (!on_x11()) return false;
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) return true;
    XCloseDisplay(probe);
    return false;
}

Display* sdl_x_display()
{
    return x_display;
}

Window x_window_of(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    // SDL has one X connection for all its windows.
    if (x_display == nullptr) x_display = info.info.x11.display;
    return info.info.x11.window;
}

void note_x_window(SDL_Window* native)
{
    if (x_display == nullptr) x_window_of(native);
}

std::vector<unsigned long> read_x_property(Display* display, Window window, Atom property, Atom type,
                                           long most)
{
    std::vector<unsigned long> items;
    Atom found_type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &found_type, &format, &count,
                           &left, &data) == Success &&
        data != nullptr && found_type == type && format == 32) {
        const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

void resume_x_screen_saver()
{
    // SDL_EnableScreenSaver leaves the MIT-SCREEN-SAVER suspension in place when it has no
    // D-Bus session to talk to; the suspension belongs to SDL's connection, so it is lifted there.
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (x_display == nullptr || !XScreenSaverQueryExtension(x_display, &event_base, &error_base) ||
        !XScreenSaverQueryVersion(x_display, &major, &minor) || (major == 1 && minor < 1) || major < 1)
        return;  // suspension came with version 1.1
    XScreenSaverSuspend(x_display, False);
    XFlush(x_display);
}

void sync_x_connection()
{
    if (x_display != nullptr) XSync(x_display, False);
}

bool explain_x_display_failure()
{
    const char* name = SDL_getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return false;
    // The probes below need descriptors of their own: where none are left (a limit on open
    // files), that is what kept SDL from connecting.
    int spare[3];
    int opened = 0;
    while (opened < 3 && (spare[opened] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) ++opened;
    int failure = opened < 3 ? errno : 0;
    while (opened > 0) close(spare[--opened]);
    if (failure == EMFILE || failure == ENFILE) {
        std::fprintf(stderr, "nightwalk: cannot connect to the X display %s: %s\n", name,
                     std::strerror(failure));
        return true;
    }
    Display* display = open_quietly(name);
    if (display != nullptr) {
        XCloseDisplay(display);
        return false;  // it opens: something else failed
    }
    if (!server_listens(name)) {
        std::fprintf(stderr, "nightwalk: no X server answers at DISPLAY=%s\n", name);
        return true;
    }
    // The server is there: without the screen number the display opens unless it refused us.
    std::string whole(name);
    std::size_t dot = whole.find('.', whole.rfind(':'));
    display = dot != std::string::npos ? open_quietly(whole.substr(0, dot).c_str()) : nullptr;
    if (display == nullptr) {
        const char* authority = SDL_getenv("XAUTHORITY");
        std::fprintf(
            stderr,
            "nightwalk: the X display %s refused the connection: not authorised by the cookies in %s\n", name,
            authority != nullptr && authority[0] != '\0' ? authority : "~/.Xauthority");
        return true;
    }
    int screens = ScreenCount(display);
    XCloseDisplay(display);
    if (screens == 1)
        std::fprintf(stderr, "nightwalk: the X display %s has no screen %s, only screen 0\n", name,
                     whole.c_str() + dot + 1);
    else
        std::fprintf(stderr, "nightwalk: the X display %s has no screen %s, only screens 0 to %d\n", name,
                     whole.c_str() + dot + 1, screens - 1);
    return true;
}

void keep_to_named_x_screen()
{
    // SDL 2 lists the outputs of every screen of the display, screen 0's first unless the named
    // screen has a primary output, and places a window by its position, at which every screen has
    // an output: windows, GL visuals and the modes asked for would all be screen 0's. Without
    // RandR it lists the named screen alone, with its own mode.
    const char* name = SDL_getenv("DISPLAY");
    const char* colon = name != nullptr ? std::strrchr(name, ':') : nullptr;
    const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
    if (dot != nullptr && std::atoi(dot + 1) > 0) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
}
