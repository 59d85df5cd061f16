#pragma once
#include <SDL2/SDL.h>

#include <memory>

// Owning holders of the window and its GL context, like the GL holders: move-only,
// each released exactly once. Declare a context after its window, so that it goes first.
struct SdlWindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

struct SdlGlContextDeleter {
    void operator()(SDL_GLContext context) const { SDL_GL_DeleteContext(context); }
};
using SdlGlContext = std::unique_ptr<void, SdlGlContextDeleter>;
