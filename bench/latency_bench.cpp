// Publish to pixel: this process flips a LiDAR frame whose points change colour (every
// point's intensity from 0 to 1 and back, under a fixed intensity range: deep blue, then
// red) and reads the viewer's window on the X screen until the change shows. The viewer
// is `korvane` as a process on a 640 x 480 window with the demo's four cameras configured;
// once with nothing streaming them, once with korvane-feed publishing their views at
// 10 Hz. Prints the median, 95th percentile and worst time from the flip to the pixels.
//
//     latency_bench [FLIPS]     (default 200 per run)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/TimeSpread.h"
#include "formats/LidarFrameFormat.h"
#include "support/Process.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

using Clock = std::chrono::steady_clock;

// The demo's configuration without its map, under names of this run, with the
// intensity colouring over 0 to 1.
std::string WriteConfig(const std::string& stem) {
    nlohmann::json document = nlohmann::json::parse(std::ifstream(std::string(SOURCE_DIR) + "/demo/korvane.json"));
    document.erase("map");
    document["lidar"] = {{"flag_name", stem + "-lidar-flag"},
                         {"buffer_names", {stem + "-lidar-a", stem + "-lidar-b"}},
                         {"intensity_range", {0.0, 1.0}}};
    document["camera"]["flag_name"] = stem + "-cam-flag";
    for (size_t i = 0; i < document["camera"]["devices"].size(); ++i) {
        const std::string pair = stem + "-cam" + std::to_string(i);
        document["camera"]["devices"][i]["buffer_names"] = {pair + "a", pair + "b"};
    }
    const std::string path = "/tmp/" + stem + ".json";
    std::ofstream(path) << document.dump(2);
    return path;
}

// A 6 m square of points around the sensor, every one with the same intensity.
std::vector<float> Frame(float intensity) {
    std::vector<float> records(kLidarPointCount * 4, 0.0f);
    const size_t side = 122;
    for (size_t i = 0; i < kLidarPointCount; ++i) {
        records[i * 4] = -3.0f + 6.0f * static_cast<float>(i % side) / side;
        records[i * 4 + 1] = -3.0f + 6.0f * static_cast<float>(i / side) / side;
        records[i * 4 + 3] = intensity;
    }
    return records;
}

// Reads a small part of the X screen, fast enough to poll.
class ScreenPatch {
public:
    ScreenPatch() : display(XOpenDisplay(nullptr)) {}
    ~ScreenPatch() {
        if (display != nullptr) XCloseDisplay(display);
    }
    ScreenPatch(const ScreenPatch&) = delete;
    ScreenPatch& operator=(const ScreenPatch&) = delete;
    bool Ok() const { return display != nullptr; }

    // +1 when the patch at (x, y) is mostly red, -1 mostly blue, 0 otherwise.
    int RedOrBlue(int x, int y, int size) const {
        XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, size, size, AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        long red = 0, blue = 0;
        for (int row = 0; row < size; ++row) {
            for (int column = 0; column < size; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                const long r = static_cast<long>((pixel >> 16) & 0xff), b = static_cast<long>(pixel & 0xff);
                red += r > b + 60;
                blue += b > r + 60;
            }
        }
        XDestroyImage(image);
        const long half = size * size / 2;
        return red > half ? 1 : blue > half ? -1 : 0;
    }

private:
    Display* display;
};

// The centre of the 3D view, where the start view shows the sensor's surroundings.
constexpr int kPatchX = 100 + 320 - 8;
constexpr int kPatchY = 340 + 120 - 8;
constexpr int kPatchSize = 16;

// Flips `flips` frames at unaligned moments; the time from each flip to its colour.
std::optional<TimeSpread> Measure(ProducerGroup& lidar, const ScreenPatch& screen, int flips, int& missed) {
    const std::vector<float> blue = Frame(0.0f), red = Frame(1.0f);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 17000);
    std::vector<double> samples;
    int shown = -1;
    missed = 0;
    for (int flip = 0; flip < flips; ++flip) {
        const int next = -shown;
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const auto start = Clock::now();
        if (!lidar.PublishOne(0, (next > 0 ? red : blue).data(), kLidarFrameBytes)) return std::nullopt;
        bool seen = false;
        while (!seen && Clock::now() - start < std::chrono::seconds(2))
            seen = screen.RedOrBlue(kPatchX, kPatchY, kPatchSize) == next;
        if (seen) {
            samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        } else {
            ++missed;
        }
        shown = next;
    }
    return SpreadOf(samples);
}

}  // namespace

int main(int argc, char** argv) {
    const int flips = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    std::string photo;
    try {
        photo = TestDataPath("images/park-4000x3000.jpg");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const ScreenPatch screen;
    if (!screen.Ok()) {
        std::fprintf(stderr, "no X display (run under xvfb-run)\n");
        return 1;
    }
    const std::string stem = "korvane-latency-bench-" + std::to_string(getpid());
    const std::string config = WriteConfig(stem);
    int result = 0;
    {
        DeviceConfig device{std::wstring(stem.begin(), stem.end()) + L"-lidar-flag", {}};
        const std::wstring lidarStem(stem.begin(), stem.end());
        device.bufferPairs.push_back({lidarStem + L"-lidar-a", lidarStem + L"-lidar-b"});
        ProducerGroup lidar(device, kLidarFrameBytes);
        ChildProcess viewer({KORVANE_BIN, config});
        if (!lidar.Ready() || !WaitForFrameLoop(viewer)) {
            std::fprintf(stderr, "the viewer did not start:\n%s\n%s\n", viewer.Out().c_str(), viewer.Err().c_str());
            result = 1;
        } else {
            std::printf("publish to pixel, 640 x 480 window, %d flips of a %zu-point frame:\n", flips,
                        kLidarPointCount);
            int missed = 0;
            const std::optional<TimeSpread> still = Measure(lidar, screen, flips, missed);
            if (still)
                std::printf("  cameras not streaming        %s  (%d not seen within 2 s)\n",
                            Shown(*still, 1e3, "ms").c_str(), missed);
            ChildProcess feed({FEED_BIN, config, "--camera-views", photo, "--rate", "10"});
            std::this_thread::sleep_for(std::chrono::seconds(3));  // the feed renders its views, then streams
            const std::optional<TimeSpread> streaming = Measure(lidar, screen, flips, missed);
            if (streaming)
                std::printf("  four 640 x 480 cameras, 10 Hz %s  (%d not seen within 2 s)\n",
                            Shown(*streaming, 1e3, "ms").c_str(), missed);
            if (!still || !streaming) result = 1;
            feed.Signal(SIGTERM);
            feed.Wait();
        }
        viewer.Signal(SIGTERM);
        viewer.Wait();
    }
    RunProcess({FEED_BIN, config, "--clean"});
    unlink(config.c_str());
    return result;
}
