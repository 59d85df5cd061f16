#pragma once
#include <GL/glew.h>
#include <SDL2/SDL.h>

// A hidden window with a 3.3 core context and GLEW loaded, current on this thread.
// Needs a display: tests run under xvfb-run.
class GlContext {
public:
    GlContext(int width = 64, int height = 64);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool Ok() const { return context != nullptr; }
    SDL_Window* Window() const { return window; }

private:
    // One try at the display, window, context and entry points; false with the refusing
    // step on standard error.
    bool Open(int width, int height);
    // Releases whatever Open made.
    void Close();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};
