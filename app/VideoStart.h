#pragma once
#include "console/Console.h"

// Brings up SDL's video subsystem on a driver that can show a window. When no display
// answers, SDL falls back to its off-screen driver, whose contexts GLEW cannot load,
// so the start-up would end at GLEW with a misleading line. A display that refuses a
// connection while it is busy is tried again a few times before giving up.
// False after printing the reason; true with video up.
bool StartVideo(const Console& console);
