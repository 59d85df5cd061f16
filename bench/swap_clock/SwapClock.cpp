// Preloaded into the viewer by viewer_city_bench: every SDL_GL_SwapWindow of the process
// appends its end time (CLOCK_MONOTONIC nanoseconds, 8 bytes) to the file named by
// KORVANE_SWAP_LOG, so the real program's frame times are measured without changing it.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

int OpenLog() {
    const char* path = std::getenv("KORVANE_SWAP_LOG");
    return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static const int log = OpenLog();
    real(window);
    if (log < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (write(log, &nanoseconds, sizeof nanoseconds) != sizeof nanoseconds) return;  // a lost sample, not a fault
}
