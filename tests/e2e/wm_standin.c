/* wm_standin - what the tests need from a window manager, on a display without one.
 *   wm_standin close WINDOW-ID
 *     asks the window to close as a close button does: a WM_PROTOCOLS client message carrying
 *     WM_DELETE_WINDOW. Exit 2 when the window does not list WM_DELETE_WINDOW in its
 *     WM_PROTOCOLS (a window manager would kill the client instead).
 *   wm_standin sync WINDOW-ID ROUNDS
 *     sends _NET_WM_PING ROUNDS times, each after the previous answer, as window managers do to
 *     see whether a client is responsive. The program answers while it takes its events, once
 *     per pass of its loop, and it draws a frame in every pass that finds no message; so after
 *     a few answers the window holds a frame drawn after everything sent before. Exit 3 when
 *     an answer does not come within 20 s.
 *   wm_standin intern-hints
 *     creates the _MOTIF_WM_HINTS atom, as a window manager's start does. SDL writes its
 *     border request into that property only when the atom exists; with it, a test can read
 *     whether a window asks for a frame. Needs a server started with -noreset to persist.
 * Exit 0 on success, 1 on errors. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Whether the window lists WM_DELETE_WINDOW in its WM_PROTOCOLS property. */
static int takes_delete_window(Display* display, Window window, Atom delete_window)
{
    Atom* protocols = NULL;
    int count = 0;
    int found = 0;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) {
            if (protocols[i] == delete_window) {
                found = 1;
            }
        }
        XFree(protocols);
    }
    return found;
}

static int send_close_request(Display* display, Window window)
{
    Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (!takes_delete_window(display, window, wm_delete_window)) {
        fprintf(stderr, "wm_standin: window 0x%lx does not list WM_DELETE_WINDOW\n", window);
        return 2;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wm_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)wm_delete_window;
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    if (!sent) {
        fprintf(stderr, "wm_standin: XSendEvent failed\n");
        return 1;
    }
    return 0;
}

static double now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Waits for the answer to the ping with this stamp: the client sends the message back to the
 * root window with the substructure masks, which this client selected. */
static int wait_for_pong(Display* display, Atom wm_protocols, Atom ping, long stamp)
{
    double deadline = now_seconds() + 20.0;
    while (now_seconds() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == wm_protocols
                && (Atom)event.xclient.data.l[0] == ping && event.xclient.data.l[1] == stamp) {
                return 1;
            }
        }
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 50);
    }
    return 0;
}

static int sync_with_client(Display* display, Window window, int rounds)
{
    Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    for (int round = 1; round <= rounds; ++round) {
        XEvent event;
        memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = wm_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)ping;
        event.xclient.data.l[1] = round;     /* stands in for the time stamp: matches the answer */
        event.xclient.data.l[2] = (long)window;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        if (!wait_for_pong(display, wm_protocols, ping, round)) {
            fprintf(stderr, "wm_standin: no answer to ping %d of %d\n", round, rounds);
            return 3;
        }
    }
    return 0;
}

int main(int argc, char** argv)
{
    int closing = argc == 3 && strcmp(argv[1], "close") == 0;
    int syncing = argc == 4 && strcmp(argv[1], "sync") == 0;
    int interning = argc == 2 && strcmp(argv[1], "intern-hints") == 0;
    if (!closing && !syncing && !interning) {
        fprintf(stderr, "usage: wm_standin close WINDOW-ID | sync WINDOW-ID ROUNDS | "
                        "intern-hints\n");
        return 1;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "wm_standin: cannot open display\n");
        return 1;
    }
    int result = 0;
    if (closing) {
        result = send_close_request(display, (Window)strtoul(argv[2], NULL, 0));
    } else if (syncing) {
        result = sync_with_client(display, (Window)strtoul(argv[2], NULL, 0), atoi(argv[3]));
    } else if (XInternAtom(display, "_MOTIF_WM_HINTS", False) == None) {
        result = 1;
    }
    XCloseDisplay(display);
    return result;
}
