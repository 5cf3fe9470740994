// platform/web/web_internal.h - what the web backend's two halves share: the operations'
// windows (web_backend.cpp) and the page's input (web_input.cpp), which delivers to the core as
// the browser reports it.
#pragma once

#include "platform/native.h"

const int web_max_windows = 8;
// The window a canvas shows, NULL for none (any more).
NativeWindow* web_window_of_canvas(int canvas);
// The windows the page shows, at most web_max_windows; their count.
int web_windows(NativeWindow** windows);

// Takes the canvas's focus changes from now on; the first canvas also starts the page's keys and
// visibility.
void web_watch_canvas(int canvas);
// Before the canvas goes: no focus change of it is heard any more.
void web_forget_canvas(int canvas);
