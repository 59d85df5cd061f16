/*
 * Copies frames out of shared memory into a recording until a signal or the frame limit ends it.
 * One thread polls the device flags, stamps and copies each new frame and hands it to the
 * RecordingWriter, whose workers encode and write. An old recording or bad camera folders are
 * refused before polling starts. Finish drains the queue before the counts and failures are
 * reported.
 */
#include "tools/feed/record/KittiRecorder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "shm/SHMManager.h"
#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/record/RecordingCalibration.h"
#include "tools/feed/record/RecordingWriter.h"
#include "tools/feed/sources/kitti/KittiDrive.h"

namespace {

namespace fs = std::filesystem;

// A device the configuration gives buffer pairs, read like the viewer reads it.
struct PolledDevice {
    RecordedDevice device;
    std::unique_ptr<SHMManager> reader;
    // Buffer pairs copied per frame: all of them for the camera device, one per camera, and just
    // the first for the others.
    size_t pairs;
    uint64_t bufferBytes;
};

// Each stream's frames may wait for the encoders up to this many bytes (nine frames of
// a 1920 x 1200 camera, almost a second at 10 Hz); a stream whose frame finds no room is stopped.
constexpr uint64_t kRecorderStreamBytes = uint64_t{64} << 20;

// Encoders: FastPng of four 1920 x 1200 cameras at 10 Hz takes about two and a half
// cores; up to six leave room for a machine that is busy with other work.
size_t RecorderThreads() {
    // Half the CPUs, held within 2 to 6: 8 CPUs give 4, and 16 give 6. hardware_concurrency may
    // return 0 when it cannot tell, which gives 2.
    return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 6);
}

KittiTime Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool HoldsRecording(const fs::path& root) {
    // With an error_code exists does not throw; a path that cannot be examined counts as absent.
    std::error_code error;
    for (const char* name : {"velodyne_points", "oxts", "calib_cam_to_cam.txt"}) {
        if (fs::exists(root / name, error)) return true;
    }
    return !KittiImageFolders(root.string()).empty();
}

}  // namespace

int RunRecording(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    const fs::path root(options.recordFolder);
    if (HoldsRecording(root)) {
        std::cerr << "korvane-feed: \"" << options.recordFolder
                  << "\" already holds a recording; choose an empty or new folder" << std::endl;
        return 1;
    }
    std::vector<PolledDevice> devices;
    // A device without buffer pairs is reported and left out, and the others are still recorded.
    auto add = [&devices](RecordedDevice device, const DeviceConfig& names, uint64_t bytes, const char* what) {
        if (names.bufferPairs.empty()) {
            std::cerr << "korvane-feed: " << what << " not recorded: the configuration names no buffer pair"
                      << std::endl;
            return;
        }
        devices.push_back({device, std::make_unique<SHMManager>(names.flagName, names.bufferPairs, bytes),
                           device == RecordedDevice::Camera ? names.bufferPairs.size() : 1, bytes});
    };
    add(RecordedDevice::Lidar, config->lidar, LidarFrameBytes(config->lidarPoints), "LiDAR");
    add(RecordedDevice::Camera, config->camera, kCameraBufferBytes, "camera");
    add(RecordedDevice::Map, config->map, kVehicleMetadataBytes, "map");

    std::vector<int> cameraNumbers;
    try {
        cameraNumbers = RecordedCameraNumbers(*config);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
    std::unique_ptr<RecordingWriter> writer;
    try {
        writer = std::make_unique<RecordingWriter>(
            root, config->imageWidth, config->imageHeight, cameraNumbers, RecorderThreads(), kRecorderStreamBytes,
            [](const std::string& line) { std::cerr << "korvane-feed: " << line << std::endl; });
        // Written before the first frame, so that the calibration does not depend on how the
        // recording ends.
        WriteRecordingCalibration(root, *config, cameraNumbers);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: cannot record into \"" << options.recordFolder << "\": " << e.what() << std::endl;
        return 1;
    }
    InstallStopSignals();
    std::cout << "korvane-feed: recording into " << options.recordFolder << " until SIGINT or SIGTERM" << std::endl;
    // Frames taken so far, indexed like `devices`.
    std::vector<uint64_t> seen(devices.size(), 0);
    bool done = false;
    while (!StopRequested() && !done) {
        for (size_t d = 0; d < devices.size(); ++d) {
            PolledDevice& device = devices[d];
            if (!device.reader->FlagChanged()) continue;
            // The time is taken once, before the copying, so all cameras of a frame share it and
            // the copy does not delay it.
            RecordedFrame frame{device.device, Now(), {}};
            for (size_t pair = 0; pair < device.pairs; ++pair) {
                frame.buffers.emplace_back(device.bufferBytes, 0);
                device.reader->ReadBuffer(frame.buffers.back().data(), static_cast<int32_t>(pair));
            }
            writer->Add(std::move(frame));
            // With a limit of 0 nothing is counted and a signal has to end the loop. Otherwise the
            // first device to reach the limit ends it for all: with 100, the LiDAR's 100th frame
            // stops the recording even if another device has only 40. The current pass over the
            // devices still completes.
            done = done || (options.frames > 0 && ++seen[d] >= options.frames);
        }
        // The pause between passes keeps the polling from using a whole CPU.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The workers have ended when this returns, so the counts below are final.
    const std::vector<std::string> failures = writer->Finish();
    std::cout << "korvane-feed: recorded " << writer->Count(RecordedDevice::Lidar) << " LiDAR frames, "
              << writer->Count(RecordedDevice::Camera) << " camera frames, " << writer->Count(RecordedDevice::Map)
              << " positions into " << options.recordFolder << std::endl;
    for (const auto& failure : failures) std::cerr << "korvane-feed: recording incomplete: " << failure << std::endl;
    // One failed stream is enough for exit code 1, even when the others are complete.
    return failures.empty() ? 0 : 1;
}
