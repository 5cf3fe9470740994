// platform/web/web_main.cpp - the page's entry point: the program's WinMain, whose result is the
// exit status the page shows.
#include <cstdlib>

#include "platform/win32.h"

int main()
{
    static char command_line[] = "";
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOW);
    // main returned long ago to the browser, at the first yield: only an explicit exit ends the
    // program for the page now.
    std::exit(status);
}
