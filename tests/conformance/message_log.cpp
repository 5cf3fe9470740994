// tests/conformance/message_log.cpp - a small Win32 program that logs, step by step, every message its
// window procedure receives, and what each Win32 call returns. The same source builds against
// platform/ on Linux and against the real Windows headers with MinGW (run under Wine), so the two
// logs can be compared line by line. It makes the calls the walkthrough makes, with its styles.
//
// Output (stdout, flushed per line):
//   step <name>                      a step begins; input steps wait for the driver after it
//   msg <name> <wparam> <lparam> <sent|posted> <call>   one message at the window procedure
//   call <function> <result>         the result of a call the step made
//   loop WM_QUIT <wparam>            the message loop took WM_QUIT
//   done                             the program ends
// Handles print as "window", "null" or "other"; pointers and values that differ from run to run
// print as "-".
//
// The driver (tests/e2e) sends real X input when it reads a waiting step and learns the window's
// title "Message Log". The full-screen mode is MESSAGE_LOG_MODE (WIDTHxHEIGHTxBITS), default 640x480x16.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32.h"

#ifndef _WIN32
#include <chrono>
#include <ctime>
#endif

namespace {

const char class_name[] = "MessageLog";
const char window_title[] = "Message Log";

HWND the_window = NULL;
bool quit_seen = false;
int call_depth = 0;             // nesting of the window procedure
const MSG* dispatching = NULL;  // the posted message DispatchMessageA is delivering, if any
const char* current_call = "PeekMessageA";
unsigned long last_activity = 0;  // when a message last arrived

unsigned long now_ms()
{
#ifdef _WIN32
    return GetTickCount();
#else
    using namespace std::chrono;
    return static_cast<unsigned long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}

struct message_name {
    UINT number;
    const char* name;
};

// Windows' public numbers; the layer declares only some of these, so they are listed here.
// clang-format off
const message_name message_names[] = {
    {0x0001, "WM_CREATE"}, {0x0002, "WM_DESTROY"}, {0x0003, "WM_MOVE"}, {0x0005, "WM_SIZE"},
    {0x0006, "WM_ACTIVATE"}, {0x0007, "WM_SETFOCUS"}, {0x0008, "WM_KILLFOCUS"}, {0x000A, "WM_ENABLE"},
    {0x000C, "WM_SETTEXT"}, {0x000D, "WM_GETTEXT"}, {0x000E, "WM_GETTEXTLENGTH"}, {0x000F, "WM_PAINT"},
    {0x0010, "WM_CLOSE"}, {0x0012, "WM_QUIT"}, {0x0013, "WM_QUERYOPEN"}, {0x0014, "WM_ERASEBKGND"},
    {0x0018, "WM_SHOWWINDOW"}, {0x001C, "WM_ACTIVATEAPP"}, {0x0020, "WM_SETCURSOR"},
    {0x0021, "WM_MOUSEACTIVATE"}, {0x0024, "WM_GETMINMAXINFO"}, {0x0046, "WM_WINDOWPOSCHANGING"},
    {0x0047, "WM_WINDOWPOSCHANGED"}, {0x007E, "WM_DISPLAYCHANGE"}, {0x007F, "WM_GETICON"},
    {0x0080, "WM_SETICON"}, {0x0081, "WM_NCCREATE"}, {0x0082, "WM_NCDESTROY"}, {0x0083, "WM_NCCALCSIZE"},
    {0x0084, "WM_NCHITTEST"}, {0x0085, "WM_NCPAINT"}, {0x0086, "WM_NCACTIVATE"}, {0x0088, "WM_SYNCPAINT"},
    {0x00A0, "WM_NCMOUSEMOVE"}, {0x0100, "WM_KEYDOWN"}, {0x0101, "WM_KEYUP"}, {0x0102, "WM_CHAR"},
    {0x0104, "WM_SYSKEYDOWN"}, {0x0105, "WM_SYSKEYUP"}, {0x0106, "WM_SYSCHAR"}, {0x0112, "WM_SYSCOMMAND"},
    {0x0200, "WM_MOUSEMOVE"}, {0x0214, "WM_SIZING"}, {0x0216, "WM_MOVING"}, {0x0231, "WM_ENTERSIZEMOVE"},
    {0x0232, "WM_EXITSIZEMOVE"}, {0x0281, "WM_IME_SETCONTEXT"}, {0x0282, "WM_IME_NOTIFY"},
    {0x02A3, "WM_MOUSELEAVE"}, {0x031F, "WM_DWMNCRENDERINGCHANGED"}, {0x004D, "WM_KEYF1"},
    {0x0053, "WM_HELP"}, {0x007B, "WM_CONTEXTMENU"}, {0x0090, "WM_UAHDESTROYWINDOW"}, {0x001F, "WM_CANCELMODE"},
    {0x0285, "WM_IME_SELECT"}, {0x030F, "WM_QUERYNEWPALETTE"},
};
// clang-format on

void print_name(UINT message)
{
    for (const message_name& entry : message_names) {
        if (entry.number == message) {
            std::fputs(entry.name, stdout);
            return;
        }
    }
    std::printf("0x%04X", message);
}

const char* handle_text(HWND handle)
{
    if (handle == NULL) return "null";
    return handle == the_window ? "window" : "other";
}

// wParam and lParam as far as they are the same from run to run; "-" otherwise.
void print_parameters(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    char w[32] = "-";
    char l[32] = "-";
    switch (message) {
    case WM_SIZE:
        std::snprintf(w, sizeof w, "%u", static_cast<unsigned>(wparam));
        std::snprintf(l, sizeof l, "%ux%u", LOWORD(lparam), HIWORD(lparam));
        break;
    case WM_ACTIVATE:
        std::snprintf(w, sizeof w, "%u,%u", LOWORD(wparam), HIWORD(wparam));
        std::snprintf(l, sizeof l, "%s", handle_text(reinterpret_cast<HWND>(lparam)));
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        std::snprintf(w, sizeof w, "%s", handle_text(reinterpret_cast<HWND>(wparam)));
        std::snprintf(l, sizeof l, "%ld", static_cast<long>(lparam));
        break;
    case WM_SHOWWINDOW:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
    case WM_NCCALCSIZE: std::snprintf(w, sizeof w, "%u", static_cast<unsigned>(wparam)); break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case 0x0106:  // WM_SYSCHAR
        std::snprintf(w, sizeof w, "0x%02X", static_cast<unsigned>(wparam));
        std::snprintf(l, sizeof l, "0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(lparam)));
        break;
    case WM_SYSCOMMAND: std::snprintf(w, sizeof w, "0x%04X", static_cast<unsigned>(wparam & 0xFFF0)); break;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_NCDESTROY:
        std::snprintf(w, sizeof w, "%u", static_cast<unsigned>(wparam));
        std::snprintf(l, sizeof l, "%ld", static_cast<long>(lparam));
        break;
    default: break;  // pointers, positions (they depend on the window manager's frame), or unknown
    }
    (void)window;
    std::printf(" %s %s", w, l);
}

// A condition that ends an input step: the first message matching it.
struct awaited {
    UINT message;
    WPARAM wparam;
    bool any_wparam;
};

bool matched = false;
awaited wanted = {0, 0, true};

LRESULT CALLBACK log_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Posted: the message the loop is dispatching, seen at the outermost level; all else is sent.
    bool posted = call_depth == 0 && dispatching != NULL && dispatching->hwnd == window &&
                  dispatching->message == message && dispatching->wParam == wparam &&
                  dispatching->lParam == lparam;
    std::fputs("msg ", stdout);
    print_name(message);
    print_parameters(window, message, wparam, lparam);
    std::printf(" %s %s\n", posted ? "posted" : "sent", call_depth == 0 ? current_call : "nested");
    std::fflush(stdout);
    last_activity = now_ms();
    if (!matched && message == wanted.message && (wanted.any_wparam || wparam == wanted.wparam))
        matched = true;

    ++call_depth;
    LRESULT result = 0;
    // What the walkthrough's procedure does with each message.
    switch (message) {
    case WM_ACTIVATE: break;
    case WM_SYSCOMMAND:
        if (wparam == SC_SCREENSAVE || wparam == SC_MONITORPOWER) break;
        result = DefWindowProcA(window, message, wparam, lparam);
        break;
    case WM_CLOSE: PostQuitMessage(0); break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SIZE: break;
    default: result = DefWindowProcA(window, message, wparam, lparam); break;
    }
    --call_depth;
    return result;
}

void step(const char* name)
{
    std::printf("step %s\n", name);
    std::fflush(stdout);
}

void call_result(const char* function, long result)
{
    std::printf("call %s %ld\n", function, result);
    std::fflush(stdout);
}

void call_handle(const char* function, HWND result)
{
    std::printf("call %s %s\n", function, handle_text(result));
    std::fflush(stdout);
}

void call_bool(const char* function, bool ok)
{
    std::printf("call %s %s\n", function, ok ? "ok" : "failed");
    std::fflush(stdout);
}

// Takes and dispatches messages until `until` (if any) has been seen or the quit message came,
// then until the queue has been quiet for quiet_ms. Gives up after limit_ms.
void pump(const awaited* until, unsigned long quiet_ms, unsigned long limit_ms)
{
    matched = until == NULL;
    if (until != NULL) wanted = *until;
    unsigned long start = now_ms();
    last_activity = start;
    while (now_ms() - start < limit_ms) {
        MSG message;
        current_call = "PeekMessageA";
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            last_activity = now_ms();
            if (message.message == WM_QUIT) {
                std::printf("loop WM_QUIT %u\n", static_cast<unsigned>(message.wParam));
                std::fflush(stdout);
                quit_seen = true;
                matched = true;
                continue;
            }
            TranslateMessage(&message);
            dispatching = &message;
            current_call = "DispatchMessageA";
            DispatchMessageA(&message);
            dispatching = NULL;
            continue;
        }
        if (matched && now_ms() - last_activity >= quiet_ms) return;
#ifdef _WIN32
        Sleep(5);
#else
        struct timespec pause = {0, 5000000};
        nanosleep(&pause, NULL);
#endif
    }
    std::printf("timeout\n");
    std::fflush(stdout);
}

const unsigned long settle_ms = 700;
const unsigned long input_limit_ms = 20000;

void wait_for(UINT message, WPARAM wparam, bool any_wparam)
{
    std::printf("waiting\n");
    std::fflush(stdout);
    awaited until = {message, wparam, any_wparam};
    pump(&until, settle_ms, input_limit_ms);
}

bool register_class()
{
    WNDCLASSA window_class;
    std::memset(&window_class, 0, sizeof window_class);
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    window_class.lpfnWndProc = log_procedure;
    window_class.hInstance = GetModuleHandleA(NULL);
    window_class.hIcon = LoadIconA(NULL, IDI_WINLOGO);
    window_class.hCursor = LoadCursorA(NULL, IDC_ARROW);
    window_class.lpszClassName = class_name;
    ATOM atom = RegisterClassA(&window_class);
    call_bool("RegisterClassA", atom != 0);
    return atom != 0;
}

HDC device_context = NULL;
HGLRC render_context = NULL;

bool create_window(DWORD ex_style, DWORD style, int width, int height)
{
    RECT rectangle = {0, 0, width, height};
    current_call = "AdjustWindowRectEx";
    call_bool("AdjustWindowRectEx", AdjustWindowRectEx(&rectangle, style, FALSE, ex_style) != 0);
    current_call = "CreateWindowExA";
    the_window =
        CreateWindowExA(ex_style, class_name, window_title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                        rectangle.right - rectangle.left, rectangle.bottom - rectangle.top, NULL, NULL,
                        GetModuleHandleA(NULL), NULL);
    // The procedure saw the creation messages before the handle was known here: they print "other".
    call_bool("CreateWindowExA", the_window != NULL);
    if (the_window == NULL) return false;

    current_call = "GetDC";
    device_context = GetDC(the_window);
    call_bool("GetDC", device_context != NULL);
    PIXELFORMATDESCRIPTOR descriptor;
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 16;
    descriptor.cDepthBits = 16;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    current_call = "ChoosePixelFormat";
    int format = ChoosePixelFormat(device_context, &descriptor);
    call_bool("ChoosePixelFormat", format != 0);
    current_call = "SetPixelFormat";
    call_bool("SetPixelFormat", SetPixelFormat(device_context, format, &descriptor) != 0);
    current_call = "wglCreateContext";
    render_context = wglCreateContext(device_context);
    call_bool("wglCreateContext", render_context != NULL);
    current_call = "wglMakeCurrent";
    call_bool("wglMakeCurrent", wglMakeCurrent(device_context, render_context) != 0);
    return true;
}

void show_window()
{
    current_call = "ShowWindow";
    call_result("ShowWindow", ShowWindow(the_window, SW_SHOW));
    current_call = "SetForegroundWindow";
    call_bool("SetForegroundWindow", SetForegroundWindow(the_window) != 0);
    current_call = "SetFocus";
    call_handle("SetFocus", SetFocus(the_window));
    pump(NULL, settle_ms, input_limit_ms);
}

void key_steps(const char* const* names, const WPARAM* keys, int count)
{
    for (int i = 0; i < count; ++i) {
        step(names[i]);
        wait_for(WM_KEYUP, keys[i], false);
    }
}

void destroy_window()
{
    current_call = "wglMakeCurrent";
    call_bool("wglMakeCurrent", wglMakeCurrent(NULL, NULL) != 0);
    current_call = "wglDeleteContext";
    call_bool("wglDeleteContext", wglDeleteContext(render_context) != 0);
    current_call = "ReleaseDC";
    call_result("ReleaseDC", ReleaseDC(the_window, device_context));
    current_call = "DestroyWindow";
    call_bool("DestroyWindow", DestroyWindow(the_window) != 0);
    pump(NULL, settle_ms, input_limit_ms);
    current_call = "UnregisterClassA";
    call_bool("UnregisterClassA", UnregisterClassA(class_name, GetModuleHandleA(NULL)) != 0);
    the_window = NULL;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int width = 640, height = 480, bits = 16;
    const char* wanted_mode = std::getenv("MESSAGE_LOG_MODE");
    if (wanted_mode != NULL) std::sscanf(wanted_mode, "%dx%dx%d", &width, &height, &bits);

    // Windowed, as the walkthrough's windowed mode.
    step("create_windowed");
    if (!register_class()) return 1;
    if (!create_window(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, WS_OVERLAPPEDWINDOW, 640, 480)) return 1;
    step("show_windowed");
    show_window();
    const char* const key_names[] = {"key_letter", "key_f1", "key_escape"};
    const WPARAM keys[] = {'A', VK_F1, VK_ESCAPE};
    key_steps(key_names, keys, 3);
    step("resize");
    wait_for(WM_SIZE, SIZE_RESTORED, false);
    step("minimise");
    wait_for(WM_SIZE, SIZE_MINIMIZED, false);
    step("restore");
    wait_for(WM_SIZE, SIZE_RESTORED, false);
    step("close_request");
    wait_for(WM_CLOSE, 0, true);
    if (!quit_seen) pump(NULL, settle_ms, input_limit_ms);
    step("destroy_windowed");
    destroy_window();

    // Full screen, as the walkthrough's full-screen mode.
    step("display_mode");
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    current_call = "ChangeDisplaySettingsA";
    call_result("ChangeDisplaySettingsA", ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN));
    current_call = "ShowCursor";
    call_result("ShowCursor", ShowCursor(FALSE));
    step("create_fullscreen");
    if (!register_class()) return 1;
    if (!create_window(WS_EX_APPWINDOW, WS_POPUP, width, height)) return 1;
    step("show_fullscreen");
    show_window();
    const char* const fullscreen_key_names[] = {"fullscreen_key_letter", "fullscreen_key_escape"};
    const WPARAM fullscreen_keys[] = {'A', VK_ESCAPE};
    key_steps(fullscreen_key_names, fullscreen_keys, 2);
    step("destroy_fullscreen");
    current_call = "ChangeDisplaySettingsA";
    call_result("ChangeDisplaySettingsA", ChangeDisplaySettingsA(NULL, 0));
    current_call = "ShowCursor";
    call_result("ShowCursor", ShowCursor(TRUE));
    destroy_window();

    // Message boxes without an owner: answered by keys.
    step("box_yes_no_return");
    std::printf("waiting\n");
    std::fflush(stdout);
    current_call = "MessageBoxA";
    call_result("MessageBoxA",
                MessageBoxA(NULL, "Answer with Return.", "Message Log Yes/No", MB_YESNO | MB_ICONQUESTION));
    step("box_yes_no_escape");
    std::printf("waiting\n");
    std::fflush(stdout);
    call_result("MessageBoxA", MessageBoxA(NULL, "Escape, then Return if still open.", "Message Log Yes/No",
                                           MB_YESNO | MB_ICONQUESTION));
    step("box_ok_escape");
    std::printf("waiting\n");
    std::fflush(stdout);
    call_result("MessageBoxA",
                MessageBoxA(NULL, "Answer with Escape.", "Message Log OK", MB_OK | MB_ICONINFORMATION));

    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
