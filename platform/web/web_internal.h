// platform/web/web_internal.h - what the web backend's operations take from its input
// (web_input.cpp): the page's keys, focus changes and visibility, queued as the browser reports
// them, for native_poll_events.
#pragma once

#include "platform/native.h"

// A native event as the page reported it; its window is the canvas's, named at the poll.
struct PageEvent {
    NativeEvent event;  // native_key, native_focus_lost / _gained, native_minimised / _restored
    int canvas;         // 0: the whole page (the tab's visibility), or a key no canvas had
};

// Takes the canvas's focus changes from now on; the first canvas also starts the page's keys and
// visibility.
void web_watch_canvas(int canvas);
// Before the canvas goes: its queued focus changes go too, its keys stay for whichever window has
// the focus when they are taken.
void web_forget_canvas(int canvas);
// What the page received since the last call, oldest first.
bool web_next_input(PageEvent* input);
