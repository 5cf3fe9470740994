// app/render_window.cpp - creation and teardown of the render window and its GL context.
// Acquires class, display mode, window, DC, pixel format and context in that order; releases in reverse.
#include "app/render_window.h"

#include <cstring>

#include "render/render_state.h"

// Brings up the one window that GL draws into and takes it down again, with its handles in globals
// that the frame step and the teardown share. Creation fills them step by step, and a failure from
// the window onwards goes through the same teardown as a normal exit. A null handle marks
// something not held, so a half-finished creation can be undone too. Each creation must be paired
// with a teardown before the next one, because it registers the class and overwrites the handles.
HWND window_handle = NULL;
HDC device_context = NULL;
HGLRC render_context = NULL;
HINSTANCE app_instance = NULL;
// Teardown reads this to decide whether to restore the display mode and cursor, so it must not
// change while a window exists; the F1 switch flips it between teardown and creation.
bool fullscreen = true;
bool window_active = true;

// Only the header fields hold values from the start; the first creation fills the rest.
// clang-format off
PIXELFORMATDESCRIPTOR pixel_format = {
    sizeof(PIXELFORMATDESCRIPTOR),                                // nSize: 40
    1,                                                            // nVersion
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,   // dwFlags
    PFD_TYPE_RGBA,                                                // iPixelType
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // filled at the first creation
    0, 0, 0};
// clang-format on

static bool pixel_format_filled = false;  // a re-creation keeps the first creation's colour depth

static const char class_name[] = "OpenGL";

// Steps that fail alike: tear down first, so a full-screen mode is already restored when the box shows.
static bool fail_creation(const char* text)
{
    destroy_render_window();
    MessageBoxA(NULL, text, "ERROR", MB_OK | MB_ICONWARNING);
    return false;
}

static void report_teardown_failure(const char* text)
{
    MessageBoxA(NULL, text, "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION);
}

static bool register_window_class()
{
    WNDCLASSA window_class;
    // CS_OWNDC gives the window one private DC for its lifetime, so the pixel format and the
    // context stay tied to the same DC.
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    window_class.lpfnWndProc = render_window_proc;
    window_class.cbClsExtra = 0;
    window_class.cbWndExtra = 0;
    window_class.hInstance = app_instance;
    window_class.hIcon = LoadIconA(NULL, IDI_WINLOGO);
    window_class.hCursor = LoadCursorA(NULL, IDC_ARROW);
    // With no brush the system does not erase the client area before GL draws over it.
    window_class.hbrBackground = NULL;
    window_class.lpszMenuName = NULL;
    window_class.lpszClassName = class_name;
    return RegisterClassA(&window_class) != 0;
}

// Asks for the full-screen mode; on refusal offers windowed mode. False when the user declines.
static bool enter_fullscreen_mode(int width, int height, int bits)
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    // CDS_FULLSCREEN makes the change temporary, so the stored desktop mode remains for teardown
    // to return to.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
        return true;
    }
    if (MessageBoxA(
            NULL,
            "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?",
            "Orvo GL", MB_YESNO | MB_ICONWARNING) == IDYES) {
        // True here means carry on, not full screen: the cleared global makes the caller pick the
        // framed style and teardown leave the mode alone.
        fullscreen = false;
        return true;
    }
    MessageBoxA(NULL, "Program Will Now Close.", "ERROR", MB_OK | MB_ICONERROR);
    return false;
}

static void fill_pixel_format(int bits)
{
    if (pixel_format_filled) {
        return;
    }
    pixel_format.cColorBits = static_cast<BYTE>(bits);
    pixel_format.cDepthBits = 16;
    pixel_format.iLayerType = PFD_MAIN_PLANE;
    pixel_format_filled = true;
}

bool create_render_window(const char* title, int width, int height, int bits, bool fullscreen_wanted)
{
    RECT rectangle;
    rectangle.left = 0;
    rectangle.top = 0;
    rectangle.right = width;
    rectangle.bottom = height;
    // Set before the mode is tried, since a refusal may clear it; later tests read the global, not
    // the parameter.
    fullscreen = fullscreen_wanted;
    app_instance = GetModuleHandleA(NULL);

    if (!register_window_class()) {
        // Does not go through fail_creation, whose teardown would restore a mode and show a cursor
        // that were never changed.
        MessageBoxA(NULL, "Failed To Register The Window Class.", "ERROR", MB_OK | MB_ICONWARNING);
        return false;
    }
    if (fullscreen && !enter_fullscreen_mode(width, height, bits)) {
        return false;  // the class stays registered; mode and cursor are unchanged
    }

    DWORD ex_style = WS_EX_APPWINDOW;
    DWORD style = WS_POPUP;
    if (fullscreen) {
        // ShowCursor keeps a count, so this hide needs exactly one matching show, which teardown
        // makes.
        ShowCursor(FALSE);
    } else {
        ex_style = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        style = WS_OVERLAPPEDWINDOW;
    }
    // Grows the rectangle so the client area keeps the requested size. With 8-pixel borders and a
    // 31-pixel top, 640 x 480 becomes (-8, -31, 648, 488), a 656 x 519 window; a popup has no
    // frame and stays 640 x 480.
    AdjustWindowRectEx(&rectangle, style, FALSE, ex_style);

    window_handle = CreateWindowExA(ex_style, class_name, title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                                    0, rectangle.right - rectangle.left, rectangle.bottom - rectangle.top,
                                    NULL, NULL, app_instance, NULL);
    if (window_handle == NULL) {
        return fail_creation("Window Creation Error.");
    }
    fill_pixel_format(bits);

    device_context = GetDC(window_handle);
    if (device_context == NULL) {
        return fail_creation("Can't Create A GL Device Context.");
    }
    int format_index = ChoosePixelFormat(device_context, &pixel_format);
    if (format_index == 0) {
        return fail_creation("Can't Find A Suitable PixelFormat.");
    }
    // Must precede wglCreateContext, and a window accepts a pixel format only once.
    if (!SetPixelFormat(device_context, format_index, &pixel_format)) {
        return fail_creation("Can't Set The PixelFormat.");
    }
    render_context = wglCreateContext(device_context);
    if (render_context == NULL) {
        return fail_creation("Can't Create A GL Rendering Context.");
    }
    if (!wglMakeCurrent(device_context, render_context)) {
        return fail_creation("Can't Activate The GL Rendering Context.");
    }

    // Shown only now because showing can send WM_SIZE, whose handler makes GL calls that need a
    // current context.
    ShowWindow(window_handle, SW_SHOW);
    SetForegroundWindow(window_handle);
    SetFocus(window_handle);
    resize_view(width, height);  // the requested size, not what the window system reports

    // Runs at every creation, since a new context starts with default GL state.
    if (!init_render_state()) {
        return fail_creation("Initialization Failed.");
    }
    return true;
}

void destroy_render_window()
{
    if (fullscreen) {
        ChangeDisplaySettingsA(NULL, 0);
        ShowCursor(TRUE);
    }
    if (render_context != NULL) {
        if (!wglMakeCurrent(NULL, NULL)) {
            report_teardown_failure("Release Of DC And RC Failed.");
        }
        if (!wglDeleteContext(render_context)) {
            report_teardown_failure("Release Rendering Context Failed.");
        }
        // Cleared even after a reported failure, so a later teardown does not try this handle
        // again.
        render_context = NULL;
    }
    if (device_context != NULL) {
        // Needs the window handle, so it comes before DestroyWindow.
        if (ReleaseDC(window_handle, device_context) == 0) {
            report_teardown_failure("Release Device Context Failed.");
        }
        device_context = NULL;
    }
    if (window_handle != NULL) {
        if (!DestroyWindow(window_handle)) {
            report_teardown_failure("Could Not Release hWnd.");
        }
        window_handle = NULL;
    }
    // Last, because a class cannot be unregistered while a window of it exists; if it stayed, the
    // next RegisterClassA with this name would fail.
    if (!UnregisterClassA(class_name, app_instance)) {
        report_teardown_failure("Could Not Unregister Class.");
    }
}
