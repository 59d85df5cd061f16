#pragma once
#include <SDL2/SDL.h>

#include <memory>

#include "gfx/SharedGlContext.h"

// A second SDL context on `window`, sharing the objects of the context current on the
// calling thread, which stays current there. Null when SDL refuses one.
std::unique_ptr<SharedGlContext> MakeSdlSharedContext(SDL_Window* window);
