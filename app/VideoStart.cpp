#include "app/VideoStart.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/StderrCapture.h"

namespace {

constexpr int kAttempts = 5;

// Drivers that open no window on any screen.
bool ShowsNoWindow(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The drivers' own lines (each with its line end), passed on as they were.
void PassOn(const Console& console, const std::string& lines) {
    if (!lines.empty()) console.Error(lines.substr(0, lines.size() - 1));
}

}  // namespace

bool StartVideo(const Console& console) {
    // A driver the user asked for by name is taken as it is.
    const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    // The drivers SDL probes print to standard error on every attempt; that matters
    // only when no attempt succeeds, and then after the line that says what failed.
    StderrCapture probing;
    for (int attempt = 1;; ++attempt) {
        if (SDL_Init(SDL_INIT_VIDEO) == -1) {
            const std::string printed = probing.Release();
            console.Line(std::string("[SDL init] Error while initializing SDL: ") + SDL_GetError());
            PassOn(console, DistinctLines(printed));
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driverChosen || !ShowsNoWindow(driver)) return true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (attempt == kAttempts) {
            const std::string printed = probing.Release();
            const char* display = std::getenv("DISPLAY");
            console.Line(std::string("[SDL init] No display could be reached (DISPLAY=") +
                         (display ? display : "unset") + "); SDL would only draw off screen with its \"" + driver +
                         "\" driver");
            PassOn(console, DistinctLines(printed));
            return false;
        }
        SDL_Delay(100u << attempt);
    }
}
