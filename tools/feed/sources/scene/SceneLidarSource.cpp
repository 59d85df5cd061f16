/*
 * Casts the street scene anew on each tick and writes it straight into the idle buffer of one
 * shared-memory pair; the flip comes last, once that buffer is filled.
 */
#include "tools/feed/sources/scene/SceneLidarSource.h"

#include <stdexcept>

#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/scene/SyntheticScene.h"

SceneLidarSource::SceneLidarSource(const DeviceConfig& device, size_t framePoints)
    : framePoints(framePoints), group(RequireBufferPair(device, "LiDAR"), LidarFrameBytes(framePoints)) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
}

bool SceneLidarSource::Publish(uint64_t tick, std::string& note) {
    // The remainder keeps the cast within int; tick 100000 repeats frame 0, noise included.
    const std::vector<float> records = scene::SyntheticLidarFrame(static_cast<int>(tick % 100000));
    thinning.Frame(records.size() / kLidarValuesPerPoint, FillLidarFrame(records, group.IdleBuffer(0), framePoints));
    group.Flip();
    note += "lidar scene frame " + std::to_string(tick);
    return true;
}
