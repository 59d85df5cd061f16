#include "tools/feed/sources/scans/LidarSource.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/core/ThinningNotice.h"
#include "tools/feed/sources/scans/PointRecords.h"

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LidarSource::LidarSource(const DeviceConfig& device, const std::vector<std::string>& paths, float intensityScale,
                         size_t framePoints)
    : frames(LoadFrames(paths, intensityScale, framePoints)),
      group(RequireBufferPair(device, "LiDAR"), LidarFrameBytes(framePoints)) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
}

std::vector<LidarSource::Frame> LidarSource::LoadFrames(const std::vector<std::string>& paths, float intensityScale,
                                                        size_t framePoints) {
    std::vector<Frame> frames;
    ThinningNotice thinning("LiDAR files");
    auto load = [&](const std::string& file) {
        PointRecords records = LoadPointRecords(file);
        if (intensityScale != 1.0f) ScaleIntensities(records, intensityScale);
        Frame frame{BaseName(file), records.size() / kLidarValuesPerPoint, 0,
                    std::vector<uint8_t>(LidarFrameBytes(framePoints))};
        frame.published = FillLidarFrame(records, frame.bytes.data(), framePoints);
        thinning.Frame(frame.points, frame.published);
        frames.push_back(std::move(frame));
    };
    for (const auto& path : paths) {
        std::error_code error;
        if (!std::filesystem::is_directory(path, error)) {
            load(path);
            continue;
        }
        const size_t before = frames.size();
        for (const auto& file : ListPointCloudFiles(path)) {
            try {
                load(file);
            } catch (const std::exception& e) {
                std::cerr << "korvane-feed: skipped: " << e.what() << std::endl;
            }
        }
        if (frames.size() == before) {
            throw std::runtime_error("folder \"" + path + "\" holds no readable .bin, .pcd or .ply file");
        }
    }
    return frames;
}

bool LidarSource::Publish(uint64_t tick, std::string& note) {
    const Frame& frame = frames[tick % frames.size()];
    // The viewer reads only the first pair; the others are left alone.
    group.PublishOne(0, frame.bytes.data(), frame.bytes.size());
    const std::string thinned = frame.published < frame.points ? std::to_string(frame.published) + " of " : "";
    note += "lidar " + frame.file + " (" + thinned + std::to_string(frame.points) + " points)";
    return true;
}
