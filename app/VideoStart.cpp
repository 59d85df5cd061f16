#include "app/VideoStart.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

constexpr int kAttempts = 5;

// Drivers that open no window on any screen.
bool ShowsNoWindow(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool StartVideo() {
    // A driver the user asked for by name is taken as it is.
    const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    for (int attempt = 1;; ++attempt) {
        if (SDL_Init(SDL_INIT_VIDEO) == -1) {
            std::cout << "[SDL init] Error while initializing SDL: " << SDL_GetError() << std::endl;
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driverChosen || !ShowsNoWindow(driver)) return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (attempt == kAttempts) {
            const char* display = std::getenv("DISPLAY");
            std::cout << "[SDL init] No display could be reached (DISPLAY=" << (display ? display : "unset")
                      << "); SDL would only draw off screen with its \"" << driver << "\" driver" << std::endl;
            return false;
        }
        SDL_Delay(100u << attempt);
    }
}
