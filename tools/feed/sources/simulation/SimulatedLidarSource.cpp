/*
 * Scans the simulated world once a tick from that tick's pose, with the tick number as the noise
 * seed, and publishes the records just as the scan returns them.
 */
#include "tools/feed/sources/simulation/SimulatedLidarSource.h"

#include <stdexcept>

#include "formats/LidarFrameFormat.h"

// The parameter has been moved from by the time group is built, hence this->simulation for the
// frame size.
SimulatedLidarSource::SimulatedLidarSource(const DeviceConfig& device, std::shared_ptr<const Simulation> simulation)
    : simulation(std::move(simulation)),
      group(RequireBufferPair(device, "LiDAR"), LidarFrameBytes(this->simulation->Settings().lidarPoints)) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
}

bool SimulatedLidarSource::Publish(uint64_t tick, std::string& note) {
    const std::vector<float> records =
        simulation->Lidar().Scan(simulation->Index(), simulation->PoseAtTick(tick), static_cast<uint32_t>(tick));
    size_t hits = 0;
    // Empty slots are all zeros; they are published but not counted.
    for (size_t i = 0; i + 3 < records.size(); i += 4)
        hits += records[i] != 0 || records[i + 1] != 0 || records[i + 2] != 0;
    group.PublishOne(0, records.data(), records.size() * sizeof(float));
    note += "lidar " + std::to_string(hits) + " points";
    return true;
}
