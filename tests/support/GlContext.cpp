#include "support/GlContext.h"

#include <chrono>
#include <iostream>
#include <thread>

GlContext::GlContext(int width, int height) {
    // Many test processes open contexts on one X server at once; a refused one is
    // tried again before the test is failed for it.
    for (int attempt = 0; attempt < 3 && context == nullptr; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::cerr << "GlContext: SDL_Init: " << SDL_GetError() << std::endl;
            continue;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (window == nullptr)
            window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            std::cerr << "GlContext: SDL_CreateWindow: " << SDL_GetError() << std::endl;
            continue;
        }
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) std::cerr << "GlContext: SDL_GL_CreateContext: " << SDL_GetError() << std::endl;
    }
    if (context == nullptr) return;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::cerr << "GlContext: glewInit failed" << std::endl;
        SDL_GL_DeleteContext(context);
        context = nullptr;
        return;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
}

GlContext::~GlContext() {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
}
