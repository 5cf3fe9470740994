// scene/key_down.h - the key table: which keys are held, by Windows virtual-key code. The render
// window's procedure (app/) writes it; the frame step and the navigation read it.
#pragma once

extern bool key_down[256];  // all false at start
