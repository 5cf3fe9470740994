// platform/web/web_internal.h - what the web backend's operations take from its input
// (web_input.cpp): the page's keys, focus changes and visibility, queued as the browser reports
// them, for native_poll_events.
#pragma once

enum class web_input_kind { key, hidden, shown, focus_lost, focus_gained };
struct web_input {
    web_input_kind kind;
    int canvas;  // 0: the whole page (visibility), or a key no canvas had
    int vk;      // key: Windows virtual key
    bool down, repeat, extended;
};

// Takes the canvas's focus changes from now on; the first canvas also starts the page's keys and
// visibility.
void web_watch_canvas(int canvas);
// Before the canvas goes: its queued focus changes go too, its keys stay for whichever window has
// the focus when they are taken.
void web_forget_canvas(int canvas);
// What the page received since the last call, oldest first.
bool web_next_input(web_input* input);
