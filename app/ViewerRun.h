#pragma once
#include "console/Console.h"

// Brings up the window, the GL context and the user-interface layer, runs the
// frame loop until quit, and tears everything down. Returns the exit code.
// Every console line goes through `console`.
int RunViewer(int argc, const char* const argv[], const Console& console);
