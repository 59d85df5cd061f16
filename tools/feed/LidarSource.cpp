/*
 * Turns scans into finished frame buffers when it is constructed, so that a tick only picks one by
 * its number and copies it out.
 */
#include "tools/feed/LidarSource.h"

#include <stdexcept>

#include "tools/feed/LidarFrame.h"

namespace {

// "a/b.bin" gives "b.bin", a path without a slash comes back whole, and one ending in a slash
// gives an empty name.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LidarSource::LidarSource(const DeviceConfig& device, const std::vector<std::string>& files)
    : frames(LoadFrames(files)), group(RequireBufferPair(device, "LiDAR"), kLidarFrameBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
}

std::vector<LidarSource::Frame> LidarSource::LoadFrames(const std::vector<std::string>& files) {
    std::vector<Frame> frames;
    for (const auto& file : files) {
        const std::vector<float> records = LoadKittiPoints(file);
        // A point is four floats, so 4000 floats count as 1000 points; this is the file's own
        // count, whatever the frame holds.
        Frame frame{BaseName(file), records.size() / 4, std::vector<uint8_t>(kLidarFrameBytes)};
        FillLidarFrame(records, frame.bytes.data());
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool LidarSource::Publish(uint64_t tick, std::string& note) {
    // Three files play as 0, 1, 2, 0; the modulo needs at least one loaded frame.
    const Frame& frame = frames[tick % frames.size()];
    // The viewer reads only the first pair; the others are left alone.
    group.PublishOne(0, frame.bytes.data(), kLidarFrameBytes);
    note += "lidar " + frame.file + " (" + std::to_string(frame.points) + " points)";
    return true;
}
