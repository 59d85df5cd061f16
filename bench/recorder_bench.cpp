// The recorder (korvane-feed --record) beside a feed publishing four 1920 x 1200 camera
// views of a photograph, the 14976-point LiDAR scene and positions at 10 Hz: whether it
// keeps up (no stream stopped; the lag of its slowest camera behind the feed's ticks) and
// its resident memory, sampled every second, against the bound it is built for.
// Written files older than 20 s are removed while it runs so that the disk stays free
// (about 160 MB/s of PNG files); the timestamps files keep the count.
//
//     recorder_bench [SECONDS]     (default 20; the measured run is 300)

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <string>
#include <thread>
#include <vector>

#include "TimeSpread.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "support/TestData.h"

namespace {

namespace fs = std::filesystem;

// What the recorder is built to stay below with four such cameras: 64 MB of waiting
// frames per stream, at most eight encoders with a frame each in hand, and the program.
constexpr long kBoundKb = 512 * 1024;

long StatusKb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

size_t Lines(const fs::path& file) {
    std::ifstream in(file);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

std::string Load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void RemoveOldFrames(const fs::path& root) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(20);
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() != ".png" && path.extension() != ".bin") continue;
        std::error_code ignored;
        if (fs::last_write_time(path, ignored) < old) fs::remove(path, ignored);
    }
}

// The latest tick number among the feed's lines read so far; reading them also keeps
// the feed from blocking on a full pipe.
void ReadTicks(ChildProcess& feed, long& tick) {
    for (std::string line; feed.ReadLine(line, 0.01);) {
        if (line.rfind("tick ", 0) == 0) tick = std::max(tick, std::atol(line.c_str() + 5));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    TestConfigOptions options;
    options.cameras = 4;
    options.width = 1920;
    options.height = 1200;
    options.mapPath = kMapNotRead;
    // Four views side by side across the photograph, 30 degrees wide each.
    const float f = 3582.77f;
    options.intrinsics.assign(4, {f, 0, 960, 0, f, 600, 0, 0, 1});
    options.rotations = {{0.453990489f, -0.891006529f, 0, -0.154721662f, -0.0788346231f, -0.98480773f, 0.877470136f,
                          0.447093368f, -0.173648179f},
                         {0.156434461f, -0.987688363f, 0, -0.171510279f, -0.0271645598f, -0.98480773f, 0.972683132f,
                          0.154057875f, -0.173648179f},
                         {-0.156434461f, -0.987688363f, 0, -0.171510279f, 0.0271645598f, -0.98480773f, 0.972683132f,
                          -0.154057875f, -0.173648179f},
                         {-0.453990489f, -0.891006529f, 0, -0.154721662f, 0.0788346231f, -0.98480773f, 0.877470136f,
                          -0.447093368f, -0.173648179f}};
    TestConfig config(options);
    TempDir work;
    const std::string drive = work.Path() + "/drive.txt";
    {
        // One position a tick, a slow drive north.
        std::ofstream positions(drive);
        positions << std::fixed << std::setprecision(7);
        for (int i = 0; i < seconds * 10 + 100; ++i) positions << 47.4974 + i * 1e-6 << " 19.0402\n";
    }
    const fs::path root = work.Path() + "/recording";

    std::printf("load at start: %s\n", Load().c_str());
    ChildProcess recorder({FEED_BIN, "--record", root.string(), config.Path()});
    if (!recorder.WaitFor("recording into", 20)) {
        std::fprintf(stderr, "the recorder did not start:\n%s\n", recorder.Err().c_str());
        return 1;
    }
    ChildProcess feed({FEED_BIN, config.Path(), "--lidar-scene", "--camera-views",
                       TestDataPath("images/park-4000x3000.jpg"), "--positions", drive, "--rate", "10"});
    std::vector<double> rssMb, lag;
    long tick = 0;
    long peakKb = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int second = 1; second <= seconds; ++second) {
        std::this_thread::sleep_until(start + std::chrono::seconds(second));
        ReadTicks(feed, tick);
        const long rss = StatusKb(recorder.Pid(), "VmRSS:");
        peakKb = std::max(peakKb, StatusKb(recorder.Pid(), "VmHWM:"));
        if (rss > 0) rssMb.push_back(rss / 1024.0);
        size_t fewest = SIZE_MAX;
        for (int camera = 0; camera < 4; ++camera) {
            char name[32];
            std::snprintf(name, sizeof name, "image_%02d/timestamps.txt", camera);
            fewest = std::min(fewest, Lines(root / name));
        }
        lag.push_back(static_cast<double>(tick) - static_cast<double>(fewest));
        if (second % 5 == 0) RemoveOldFrames(root);
    }
    feed.Signal(SIGINT);
    feed.Wait(30);
    ReadTicks(feed, tick);
    const auto stop = std::chrono::steady_clock::now();
    recorder.Signal(SIGINT);
    const int exitCode = recorder.Wait(120);
    const double drain = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();

    std::printf("load at end:   %s\n", Load().c_str());
    std::printf("%d s at 10 Hz: the feed published %ld ticks\n", seconds, tick);
    for (const char* stream : {"image_00", "image_01", "image_02", "image_03", "velodyne_points", "oxts"}) {
        std::printf("  %-16s %zu frames written\n", stream, Lines(root / stream / "timestamps.txt"));
    }
    const TimeSpread memory = SpreadOf(rssMb);
    const TimeSpread behind = SpreadOf(lag);
    std::printf("recorder RSS MB: median %.0f, p95 %.0f, worst %.0f; peak (VmHWM) %.0f MB, bound %ld MB\n",
                memory.median, memory.p95, memory.worst, peakKb / 1024.0, kBoundKb / 1024);
    std::printf("slowest camera behind the feed, frames: median %.0f, p95 %.0f, worst %.0f\n", behind.median,
                behind.p95, behind.worst);
    std::printf("recorder exit %d, %.1f s from SIGINT to its end\n", exitCode, drain);
    const std::string err = recorder.Err();
    if (!err.empty()) std::printf("recorder's error lines:\n%s", err.c_str());
    const bool keptUp = exitCode == 0 && err.find("stopped at frame") == std::string::npos;
    std::printf("%s; memory %s its bound\n", keptUp ? "kept up" : "did NOT keep up",
                peakKb <= kBoundKb ? "below" : "ABOVE");
    return keptUp && peakKb <= kBoundKb ? 0 : 1;
}
