// scene/frame.h - one whole frame of the scene.
#pragma once

// Draws into the back buffer; always true.
bool draw_scene();
