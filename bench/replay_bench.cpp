// What a replay spends on one frame before it publishes it: a KITTI-sized LiDAR .bin
// (120 000 points) read and thinned into a frame, a KITTI-sized rectified camera image
// (1242 x 375 PNG) read, resized and encoded, and a real scan (the 88 206-point octomap
// scan of the shared data) read from PCD in each encoding and from binary PLY. Median,
// 95th percentile and worst of the repeats; files are written to /tmp first, so the page cache holds them.
//
//     replay_bench [REPEATS]     (default 20)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/PcdText.h"
#include "bench/TimeSpread.h"
#include "support/CompressedPcdData.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/scans/PointRecords.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bytes(const void* data, size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

void Report(const char* what, const TimeSpread& seconds) {
    std::printf("%-44s %8.2f ms  (%6.0f per second)  p95 %8.2f  worst %8.2f ms\n", what, seconds.median * 1e3,
                1.0 / seconds.median, seconds.p95 * 1e3, seconds.worst * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::string folder = "/tmp/korvane-replay-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);

    // A KITTI Velodyne frame: 120 000 points of 16 bytes.
    std::vector<float> velodyne(120000 * 4);
    for (size_t i = 0; i < velodyne.size(); ++i) velodyne[i] = static_cast<float>((i * 2654435761u) % 10007) * 0.01f;
    const std::string bin = folder + "/velodyne.bin";
    WriteFile(bin, Bytes(velodyne.data(), velodyne.size() * sizeof(float)));
    std::vector<uint8_t> frame(kLidarFrameBytes);
    Report("KITTI .bin, 120 000 points, to a frame",
           SpreadOfCalls(repeats, [&](int) { FillLidarFrame(LoadPointRecords(bin), frame.data()); }));

    // A rectified KITTI camera image at its own size and shrunk for a 640 x 480 configuration.
    cv::Mat photo = cv::imread(TestDataPath("images/park-4000x3000.jpg"));
    cv::Mat rectified;
    cv::resize(photo, rectified, cv::Size(1242, 375), 0, 0, cv::INTER_AREA);
    const std::string png = folder + "/image.png";
    cv::imwrite(png, rectified);
    Report("1242 x 375 PNG to a camera payload",
           SpreadOfCalls(repeats, [&](int) { EncodeCameraPayload(LoadCameraImage(png, 1242, 375)); }));
    Report("1242 x 375 PNG to a 640 x 193 payload",
           SpreadOfCalls(repeats, [&](int) { EncodeCameraPayload(LoadCameraImage(png, 640, 193)); }));

    // The real scan in every encoding.
    const PointRecords scan = LoadPointRecords(TestDataPath("pointclouds/octomap_scan.pcd"));
    const size_t points = scan.size() / 4;
    const std::string ascii = AsciiPcd(scan);
    std::string columns;
    for (int field = 0; field < 4; ++field)
        for (size_t i = 0; i < points; ++i) columns += Bytes(&scan[i * 4 + field], 4);
    const std::string compressed = CompressedPcdData(columns);
    const std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(points) +
                            "\nproperty float x\nproperty float y\nproperty float z\nproperty float intensity\n"
                            "end_header\n" +
                            Bytes(scan.data(), scan.size() * 4);
    const struct {
        const char* what;
        std::string name;
        std::string bytes;
    } files[] = {
        {"PCD ascii, 88 206 points", "scan-ascii.pcd", ascii},
        {"PCD binary, 88 206 points", "scan-binary.pcd",
         PcdHeader(points, "binary") + Bytes(scan.data(), scan.size() * 4)},
        {"PCD binary_compressed, 88 206 points", "scan-compressed.pcd",
         PcdHeader(points, "binary_compressed") + compressed},
        {"PLY binary little-endian, 88 206 points", "scan.ply", ply},
    };
    for (const auto& file : files) {
        const std::string path = folder + "/" + file.name;
        WriteFile(path, file.bytes);
        Report(file.what, SpreadOfCalls(repeats, [&](int) { FillLidarFrame(LoadPointRecords(path), frame.data()); }));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
