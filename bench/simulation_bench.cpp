// The simulated drive's cost at the demo's sizes: one LiDAR frame (14976 beams) and one
// 640 x 480 camera image, on one thread and on all cores, along the demo's route
// through Vaduz. Median, 95th percentile and worst over the poses of the drive.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/TimeSpread.h"
#include "formats/LidarFrameFormat.h"
#include "support/TestData.h"
#include "tools/feed/sources/cameras/CameraView.h"
#include "tools/feed/sources/simulation/SimulatedCamera.h"
#include "tools/feed/sources/simulation/Simulation.h"

namespace {

// Calls body(0) to body(count - 1) in order and returns one wall time in milliseconds per call.
// The clock is read before push_back runs, so growing the vector is not part of a sample.
template <typename Body>
std::vector<double> Timed(int count, Body&& body) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body(i);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return samples;
}

// The column widths, 44 and then three of 8, match the heading row that main prints, so change
// both together.
void Print(const char* what, const TimeSpread& spread) {
    std::printf("%-44s %8.2f %8.2f %8.2f\n", what, spread.median, spread.p95, spread.worst);
}

}  // namespace

int main() {
    SimulationSettings settings;
    settings.extract = TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf");
    settings.route = {47.1366479, 9.5188769, 47.1355522, 9.5196493};
    settings.lidarPoints = kLidarPointCount;
    // The settings are complete by now, so this time covers the constructor alone.
    const auto loadStart = std::chrono::steady_clock::now();
    const Simulation simulation(settings);
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    // hardware_concurrency may return 0 when the count is unknown; at least one thread is then
    // still asked for.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int poses = 40;
    // Dividing by poses - 1 puts both ends of the route in the run: i = 0 gives distance 0, i = 39
    // the full length.
    auto pose = [&](int i) { return simulation.Route().PoseAt(simulation.Route().Length() * i / (poses - 1)); };
    const float f = 1194.25623f;
    // The principal point (320, 240) is the middle of the 640 x 480 image; with this f the view is
    // about 30 degrees wide, 2 atan(320 / 1194.26).
    const CameraMount camera{TurnedCameraRotation(9, 4), {0, 0, 0}, {f, 0, 320, 0, f, 240, 0, 0, 1}, 640, 480};
    // The first render builds nothing lasting, but warms the caches like a running feed.
    RenderCamera(simulation.Index(), pose(0), settings.mountHeight, camera, cores);

    std::printf("world and index from the extract: %.2f s; %zu road segments, %zu walls, %zu poles\n", loadSeconds,
                simulation.World().roads.size(), simulation.World().walls.size(), simulation.World().poles.size());
    std::printf("%-44s %8s %8s %8s\n", "ms per item, over 40 poses of the demo drive", "median", "p95", "worst");
    // pose(i) is evaluated inside the timed body, here and in both camera runs, so its cost is in
    // each sample.
    const TimeSpread lidar = SpreadOf(
        Timed(poses, [&](int i) { simulation.Lidar().Scan(simulation.Index(), pose(i), static_cast<uint32_t>(i)); }));
    Print("LiDAR frame, 14976 beams, one thread", lidar);
    const TimeSpread one = SpreadOf(
        Timed(poses, [&](int i) { RenderCamera(simulation.Index(), pose(i), settings.mountHeight, camera, 1); }));
    Print("camera image 640 x 480, one thread", one);
    // The same poses as the one-thread run, so the ratio of the medians compares equal work.
    const TimeSpread all = SpreadOf(
        Timed(poses, [&](int i) { RenderCamera(simulation.Index(), pose(i), settings.mountHeight, camera, cores); }));
    char label[64];
    std::snprintf(label, sizeof label, "camera image 640 x 480, %u threads", cores);
    Print(label, all);
    // Below 1 the threads help: 0.25 means an image takes a quarter of the time.
    std::printf("all cores / one thread, camera median: %.2f\n", all.median / one.median);
    // Counts the items one after another: medians of 20 ms and 10 ms would give 20 + 4 * 10 = 60
    // ms, or 16.7 ticks per second.
    const double tick = lidar.median + 4 * all.median;
    std::printf("a demo tick (LiDAR + four cameras, medians): %.1f ms, %.1f ticks per second at most\n", tick,
                1000.0 / tick);
    return 0;
}
