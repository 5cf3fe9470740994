// platform/null/null_main.cpp - the process entry: nothing to set up without a display, so the
// program's WinMain runs at once and its result is the exit status.
#include "platform/win32.h"

int main()
{
    static char command_line[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOW);
}
