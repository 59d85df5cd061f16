/*
 * Relays shared-memory frames to ROS 2 from a single polling loop. Watch gives each configured
 * device a reader and private buffers; ReadNew copies those buffers when the device's flag has
 * flipped, and the loop hands the copies to the Ros2Publisher with the current time. A device
 * without buffer pairs has a null reader, which switches off both its writers and its polling.
 * Readers are set up before the publisher, since their presence decides which streams it opens.
 */
#include "tools/feed/sinks/ros2/ShmToRos2.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "shm/SHMManager.h"
#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/sinks/ros2/Ros2Publisher.h"

namespace {

// Takes the wall clock rather than a steady one, so that stamps count from the epoch and mean
// something to other processes.
int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One configured device, its reader and the copies of its buffers.
struct WatchedDevice {
    // Null when the configuration lists no buffer pairs for the device; the rest of the code tests
    // this to see whether the device is in use.
    std::unique_ptr<SHMManager> reader;
    std::vector<std::vector<uint8_t>> buffers;
    // Counts flag flips, not buffers: a set from all cameras adds one.
    uint64_t published = 0;
};

// The number of copies comes from `pairs`, not from the configuration: the LiDAR and the metadata
// pass 1, so pair 0 is the one read for them.
WatchedDevice Watch(const DeviceConfig& names, uint64_t bytes, size_t pairs) {
    WatchedDevice device;
    if (names.bufferPairs.empty()) return device;
    device.reader = std::make_unique<SHMManager>(names.flagName, names.bufferPairs, bytes);
    device.buffers.assign(pairs, std::vector<uint8_t>(bytes, 0));
    return device;
}

// Copies every pair of a device whose flag flipped; false when it did not.
bool ReadNew(WatchedDevice& device) {
    if (!device.reader || !device.reader->FlagChanged()) return false;
    for (size_t pair = 0; pair < device.buffers.size(); ++pair) {
        // Zeroed first, so that no bytes of the previous frame remain where the read fills less
        // than the whole buffer.
        std::fill(device.buffers[pair].begin(), device.buffers[pair].end(), 0);
        device.reader->ReadBuffer(device.buffers[pair].data(), static_cast<int32_t>(pair));
    }
    ++device.published;
    return true;
}

}  // namespace

int RunShmToRos2(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    const size_t cameras = config->camera.bufferPairs.size();
    WatchedDevice lidar = Watch(config->lidar, LidarFrameBytes(config->lidarPoints), 1);
    WatchedDevice camera = Watch(config->camera, kCameraBufferBytes, cameras);
    WatchedDevice map = Watch(config->map, kVehicleMetadataBytes, 1);
    if (!lidar.reader && !camera.reader && !map.reader) {
        std::cerr << "korvane-feed: the configuration names no device to read" << std::endl;
        return 1;
    }
    try {
        Ros2Publisher publisher(options.domain, ResolveRos2Topics(options, cameras), config->imageWidth,
                                config->imageHeight, config->lidarPoints, lidar.reader != nullptr,
                                camera.reader ? cameras : 0, map.reader != nullptr);
        publisher.WaitForSubscribers(std::cerr);
        InstallStopSignals();
        std::cout << "korvane-feed: publishing the shared memory of " << options.configPath
                  << " as ROS 2 topics until SIGINT or SIGTERM" << std::endl;
        const uint64_t frames = options.frames;
        // Zero frames means no limit. Otherwise the first device to reach the number ends the loop
        // for all: with 3, a third camera set stops it even if the LiDAR has sent one frame.
        auto done = [frames](const WatchedDevice& d) { return frames > 0 && d.published >= frames; };
        while (!StopRequested() && !done(lidar) && !done(camera) && !done(map)) {
            if (ReadNew(lidar)) publisher.PublishLidar(lidar.buffers[0].data(), NowNanoseconds());
            if (ReadNew(camera)) {
                std::vector<const uint8_t*> payloads;
                for (const auto& buffer : camera.buffers) payloads.push_back(buffer.data());
                publisher.PublishCameras(payloads, NowNanoseconds());
            }
            if (ReadNew(map)) {
                VehicleMetadata record;
                // Copied out because a byte buffer need not be aligned for the struct; the record
                // must not be larger than kVehicleMetadataBytes.
                std::memcpy(&record, map.buffers[0].data(), sizeof record);
                publisher.PublishMetadata(record, NowNanoseconds());
            }
            // Keeps the polling from occupying a core, at the price of noticing a flip about a
            // millisecond late.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::cout << "korvane-feed: published " << lidar.published << " LiDAR frames, " << camera.published
                  << " camera sets, " << map.published << " positions as ROS 2 topics" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
}
