// app/main_loop.h - the lighting toggle state of the main loop (WinMain is in win32.h).
#pragma once

extern bool lighting_on;         // whether L last switched GL_LIGHTING on
extern bool lighting_key_latch;  // set once an L press is acted on, cleared when L is seen up
