#pragma once
// The desktop game: an SDL window with an OpenGL 3.3 core context around the runtime. It
// drives the frame loop in real time with vsync and a frame cap, tells the game when the
// window loses or regains focus, and closes cleanly.

#include "app/Options.h"

// Runs the game until the window closes; returns the process exit status.
int RunDesktop(const RuntimeOptions& options);
