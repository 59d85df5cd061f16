#include "support/GlContext.h"

#include <chrono>
#include <iostream>
#include <thread>

GlContext::GlContext(int width, int height) {
    // Many test processes open contexts on one X server at once, and on a loaded machine
    // any step (the display, the window, the context, loading the entry points) can be
    // refused now and then: the whole chain is tried again before the test is failed.
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        if (Open(width, height)) return;
        Close();
    }
    std::cerr << "GlContext: no context after " << kAttempts << " attempts" << std::endl;
}

GlContext::~GlContext() {
    Close();
}

bool GlContext::Open(int width, int height) {
    // Without the X server SDL would quietly take its off-screen driver, whose EGL context
    // GLEW cannot load: a refused connection is reported as that and tried again.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "GlContext: SDL_Init: " << SDL_GetError() << std::endl;
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::cerr << "GlContext: SDL_CreateWindow: " << SDL_GetError() << std::endl;
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        std::cerr << "GlContext: SDL_GL_CreateContext: " << SDL_GetError() << std::endl;
        return false;
    }
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        std::cerr << "GlContext: glewInit: " << glewGetErrorString(glew) << std::endl;
        return false;
    }
    // Loading core entry points through GLEW leaves an error behind that is not the test's.
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

void GlContext::Close() {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
    SDL_Quit();
}
