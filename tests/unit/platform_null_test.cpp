// The null backend (platform/null), linked without the fake: the program on it, and the Win32
// calls of a render window answered by its 17 operations, on no display at all.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace {

// What the core writes for a box that no backend could show.
std::string unseen_box(const std::string& caption, const std::string& text)
{
    return "A message box could not be shown. It said:\n" + caption + ": " + text + "\n";
}

}  // namespace

// Nobody answers the start question, so the program asks for full screen; the display cannot tell
// its modes, nobody answers the offer of a window either, and the program ends as it does when
// the user declines it: status 0, every box's words on standard error.
TEST(null_backend, program_ends_after_the_boxes_nobody_saw)
{
    static char command_line[] = "";
    testing::internal::CaptureStderr();
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOW);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, unseen_box("Start FullScreen?", "Would You Like To Run In Fullscreen Mode?") +
                        unseen_box("Orvo GL",
                                   "The Requested Fullscreen Mode Is Not Supported By\n"
                                   "Your Video Card. Use Windowed Mode Instead?") +
                        unseen_box("ERROR", "Program Will Now Close."));
}

// A render window as the program makes it: the window is made (nowhere), a GL context is not,
// no mode can be changed, no input comes; everything made can be destroyed again.
TEST(null_backend, windows_are_made_nowhere_and_have_no_gl)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA window_class{};
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = instance;
    window_class.lpszClassName = "null backend";
    ASSERT_NE(RegisterClassA(&window_class), 0);
    HWND window = CreateWindowExA(0, "null backend", "nowhere", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                  nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);

    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.cColorBits = 16;
    descriptor.cDepthBits = 16;
    int format = ChoosePixelFormat(dc, &descriptor);
    ASSERT_NE(format, 0);
    // The window is realised here: a refused native window would fail the call.
    EXPECT_TRUE(SetPixelFormat(dc, format, &descriptor));
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);

    EXPECT_EQ(wglCreateContext(dc), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
    EXPECT_EQ(wglGetProcAddress("glActiveTextureARB"), nullptr);

    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmBitsPerPel = 16;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);

    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(window, "Shown nowhere.", "Null", MB_OK), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), unseen_box("Null", "Shown nowhere."));

    // What the core itself posted while the window was made and shown, then nothing: no input.
    MSG message{};
    int taken = 0;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) && taken < 100) ++taken;
    EXPECT_LT(taken, 100);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("null backend", instance));
}

// The backend's own entry would run the program: the test has its own.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
