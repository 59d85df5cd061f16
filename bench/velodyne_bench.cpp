// Velodyne packets decoded per second on one core, per model and return mode, against
// the sensor's own packet rate (the goal: 20 times it); and the point cloud's part of a
// viewer frame (copy out of shared memory, upload, draw to a 640 x 240 view on the
// current GL driver) with 14976, 120 000 and 1 000 000 points per frame.
//
//     velodyne_bench [SECONDS]   (default 1 s of decoding per model and mode)
#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "bench/TimeSpread.h"
#include "lidar/LiDARPointCloud.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"
#include "support/ShmObjects.h"
#include "support/TempDir.h"
#include "support/feed/SyntheticVelodyne.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/velodyne/Hdl64Calibration.h"
#include "tools/feed/sources/velodyne/VelodyneDecoder.h"
#include "tools/feed/sources/velodyne/VelodynePacket.h"

namespace sv = synthetic_velodyne;

namespace {

// Enough rounds for a 95th percentile that is not simply the worst.
constexpr int kRounds = 50;

// Each model and return mode gets kRounds rounds that share `seconds` between them, so the default
// 1 s gives rounds of 20 ms. A round yields one sample, its mean time per packet, and the spread
// is taken over these samples.
void DecodeRates(double seconds) {
    TempDir folder;
    const std::string calibration = folder.Write("hdl64e.yaml", sv::Hdl64CalibrationYaml());
    std::printf("packets decoded per second on one core (%d rounds of %.1f s / %d each):\n", kRounds, seconds, kRounds);
    for (VelodyneModel model : {VelodyneModel::Vlp16, VelodyneModel::PuckHiRes, VelodyneModel::Vlp32c,
                                VelodyneModel::Hdl32e, VelodyneModel::Hdl64e}) {
        // The HDL-64E takes its geometry from the calibration file written above; the other models
        // use the built-in one. The decoder is likewise given model and geometry explicitly for
        // the HDL-64E alone.
        const bool sixtyFour = model == VelodyneModel::Hdl64e;
        const VelodyneGeometry geometry = sixtyFour ? LoadHdl64Calibration(calibration) : BuiltInGeometry(model);
        for (uint8_t mode : {kVelodyneStrongest, kVelodyneDual}) {
            // The packets are generated before the clock starts, so synthesis costs nothing in the
            // measured rate.
            const sv::Capture capture = sv::Packets(geometry, mode, 1.0, 0.0);
            VelodyneDecoder decoder(sixtyFour ? std::optional(model) : std::nullopt,
                                    sixtyFour ? std::optional(geometry) : std::nullopt);
            // The vector is reused for every packet, which keeps a fresh allocation per packet out
            // of the timing.
            std::vector<VelodyneFiring> firings;
            std::vector<double> packetSeconds;
            size_t returned = 0;
            for (int round = 0; round < kRounds; ++round) {
                size_t decoded = 0;
                const auto start = std::chrono::steady_clock::now();
                double elapsed = 0;
                // The clock is read once per pass over the whole capture, not per packet, so its
                // cost is spread thin. A round therefore always completes its last pass and may
                // run longer than its share; dividing by the packets actually decoded accounts for
                // that.
                while (elapsed < seconds / kRounds) {
                    for (const auto& packet : capture.packets) {
                        decoder.Decode(packet.data(), packet.size(), firings);
                        // Summing a field of one firing makes use of each decoded result. A total
                        // of zero at the end prints the "(no returns?)" remark, since a rate
                        // measured on packets without returns would say little.
                        returned += firings[7].returned;
                    }
                    decoded += capture.packets.size();
                    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                }
                packetSeconds.push_back(elapsed / static_cast<double>(decoded));
            }
            // The spread is over seconds per packet, so the rates printed below are reciprocals:
            // the 95th percentile and worst times become the low rates. At 20 times the sensor's
            // rate, the share of a core comes out as 5 %.
            const TimeSpread spread = SpreadOf(packetSeconds);
            const double sensor = PacketRate(model);
            std::printf(
                "  %-12s %-9s median %9.0f  p95 %9.0f  lowest %9.0f packets/s  = %5.0f x the sensor's %4.0f/s (%.2f %% "
                "of a core)%s\n",
                ModelName(model), mode == kVelodyneDual ? "dual" : "strongest", 1 / spread.median, 1 / spread.p95,
                1 / spread.worst, 1 / spread.median / sensor, sensor, 100.0 * sensor * spread.median,
                returned == 0 ? " (no returns?)" : "");
        }
    }
}

// Needs a GL context of its own; without one it prints a hint and returns, and the decoding
// figures already printed still stand.
void FrameTimes(int frames) {
    GlContext gl(640, 480);
    if (!gl.Ok()) {
        std::printf("no GL context: run under xvfb-run\n");
        return;
    }
    std::printf("point cloud part of a frame (copy, upload, draw, glFinish), %d frames each:\n", frames);
    for (size_t points : {size_t{14976}, size_t{120000}, size_t{1000000}}) {
        // Declared first in the loop body and so destroyed last, after the producer and the point
        // cloud that were set up on its device. Each point count starts with fresh objects.
        ShmObjects objects;
        const DeviceConfig device = objects.Device("bench_lidar");
        ProducerGroup producer(device, LidarFrameBytes(points));
        // Four floats per point: x, y, z and intensity.
        std::vector<float> records(points * 4);
        for (size_t i = 0; i < points; ++i) {
            const float a = static_cast<float>(i) * 0.001f;
            records[i * 4] = 10.0f * std::cos(a);
            records[i * 4 + 1] = 10.0f * std::sin(a);
            // The points lie on a circle of radius 10 at 32 heights, from -1.7 to 1.4 in steps of
            // 0.1, and the intensity runs from 0 to 1.
            records[i * 4 + 2] = -1.7f + static_cast<float>(i % 32) * 0.1f;
            records[i * 4 + 3] = static_cast<float>(i % 256) / 255.0f;
        }
        LiDARPointCloud cloud(0, 64, 48);
        cloud.Init(device, {}, {}, {}, points);
        OffscreenTarget target(640, 240);
        const glm::mat4 view = glm::perspective(glm::radians(60.0f), 640.0f / 240.0f, 0.1f, 500.0f) *
                               glm::lookAt(glm::vec3(0, 20, 20), glm::vec3(0), glm::vec3(0, 1, 0));
        std::vector<double> times;
        for (int f = 0; f < frames; ++f) {
            // A new frame is published before every measurement, outside the timed call, so that
            // Update has fresh data to copy and the producer's own work is not counted.
            producer.PublishOne(0, records.data(), LidarFrameBytes(points));
            times.push_back(SecondsOf([&] {
                cloud.Update(view);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                cloud.Render();
                // GL calls may return before the work is done; glFinish waits for it, so the time
                // covers the upload and the drawing and not just the issuing of commands.
                glFinish();
            }));
        }
        std::printf("  %8zu points: %s\n", points, Shown(SpreadOf(times), 1e3, "ms").c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    // atof gives 0 for text that is not a number, so such an argument, like zero or a negative
    // one, falls back to 1 s.
    DecodeRates(seconds > 0 ? seconds : 1.0);
    FrameTimes(30);
    return 0;
}
