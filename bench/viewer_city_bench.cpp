// The real viewer (korvane as a process, on the X screen) with the vehicle driving along
// the middle row of the generated 200 000-way city, so that roads fill the view: the
// feed publishes the synthetic LiDAR street and positions at 10 Hz. The frames are timed
// by the swap clock preloaded into the viewer (the end of every SDL_GL_SwapWindow), first
// with the map shown, then with the map hidden (key M), in the same run. Prints the
// frame time's median, 95th percentile and worst and the frames per second, and saves a
// screenshot of the city view as BUILD_DIR/viewer_city_bench.png.
//
//     viewer_city_bench [SECONDS]     (default 8 s per phase)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/GeneratedCity.h"
#include "bench/TimeSpread.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/TestConfig.h"
#include "support/ViewerWindow.h"

namespace {

constexpr size_t kCityWays = 200000;

// Positions 1 m apart eastwards along the middle row, through the middle fifth of the city.
std::string WriteDrive(const std::string& path) {
    const double middleRow = kCityLatitude + (kCityWays / kCityWaysPerRow / 2) * kCityRowDegrees;
    const double cityWidth = 4 * kCityWaysPerRow * kCityNodeDegrees;
    const double metre = 1.0 / (111226.3 * std::cos(kCityLatitude * 0.017453292519943295));
    std::ofstream drive(path);
    char line[64];
    for (double longitude = kCityLongitude + 0.4 * cityWidth; longitude < kCityLongitude + 0.6 * cityWidth;
         longitude += metre) {
        std::snprintf(line, sizeof line, "%.8f %.8f\n", middleRow, longitude);
        drive << line;
    }
    return path;
}

// The swap times the viewer logged so far, in seconds.
std::vector<double> SwapTimes(const std::string& log) {
    std::ifstream in(log, std::ios::binary);
    std::vector<double> times;
    for (int64_t nanoseconds = 0; in.read(reinterpret_cast<char*>(&nanoseconds), sizeof nanoseconds);)
        times.push_back(static_cast<double>(nanoseconds) * 1e-9);
    return times;
}

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The frames that ended in [from, to): their times (swap to swap) and their rate.
void Report(const char* phase, const std::vector<double>& swaps, double from, double to) {
    std::vector<double> frames;
    for (size_t i = 1; i < swaps.size(); ++i)
        if (swaps[i - 1] >= from && swaps[i] < to) frames.push_back(swaps[i] - swaps[i - 1]);
    if (frames.empty()) {
        std::printf("  %-18s no frames\n", phase);
        return;
    }
    const TimeSpread spread = SpreadOf(frames);
    double total = 0;
    for (const double frame : frames) total += frame;
    std::printf("  %-18s %5zu frames  frame %s  %5.1f fps at the median, %5.1f on average\n", phase, frames.size(),
                Shown(spread, 1e3, "ms").c_str(), 1.0 / spread.median, frames.size() / total);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 8.0;
    const std::string stem = "/tmp/korvane-viewer-city-bench-" + std::to_string(getpid());
    const std::string city = WriteGeneratedCity(kCityWays);
    const std::string drive = WriteDrive(stem + "-drive.txt");
    const std::string log = stem + "-swaps.bin";
    int result = 0;
    try {
        TestConfigOptions options;
        options.mapPath = city;
        const TestConfig config(options);
        ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--positions", drive, "--rate", "10"});
        ChildProcess viewer(
            {"/usr/bin/env", "LD_PRELOAD=" SWAP_CLOCK_LIB, "KORVANE_SWAP_LOG=" + log, KORVANE_BIN, config.Path()});
        if (!WaitForFrameLoop(viewer, 120)) throw std::runtime_error("the viewer did not start:\n" + viewer.Err());
        // The first positions arrive, the heading settles, the caches warm.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double shownFrom = Now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double shownTo = Now();
        CaptureScreen(std::string(BUILD_DIR) + "/viewer_city_bench.png");
        if (!PressViewerKey("m")) throw std::runtime_error("cannot press M in the viewer's window");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double hiddenFrom = Now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double hiddenTo = Now();
        const std::vector<double> swaps = SwapTimes(log);
        std::printf("korvane in the generated city (%zu ways), 640 x 480, LiDAR scene and positions at 10 Hz:\n",
                    kCityWays);
        Report("map shown", swaps, shownFrom, shownTo);
        Report("map hidden (M)", swaps, hiddenFrom, hiddenTo);
        viewer.Signal(SIGTERM);
        viewer.Wait();
        feed.Signal(SIGTERM);
        feed.Wait();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "viewer_city_bench: %s\n", error.what());
        result = 1;
    }
    std::remove(city.c_str());
    std::remove(drive.c_str());
    std::remove(log.c_str());
    return result;
}
