// platform/web/web_internal.h - what the web backend's two halves share: the operations'
// windows (web_backend.cpp) and the page's input (web_input.cpp), which delivers to the core as
// the browser reports it.
#pragma once

#include "platform/native.h"

const int web_max_windows = 8;
// The window a canvas shows, NULL for none (any more).
NativeWindow* web_window_of_canvas(int canvas);
// Whether the program has a full-screen window that the browser shows in the page (it left full
// screen by itself: Esc, another tab, or a refusal), and the request made again from a key press,
// which hands the key vk to the program should the browser refuse.
bool web_full_screen_ended_by_browser();
void web_ask_full_screen_again(int vk);
// The windows the page shows, at most web_max_windows; their count.
int web_windows(NativeWindow** windows);

// Takes the canvas's focus changes from now on; the first canvas also starts the page's keys and
// visibility.
void web_watch_canvas(int canvas);
// Before the canvas goes: no focus change of it is heard any more.
void web_forget_canvas(int canvas);
