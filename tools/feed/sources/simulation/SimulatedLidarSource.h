/*
 * A feed source that ties the shared simulation to one shared-memory producer group.
 */
#pragma once
#include <memory>

#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/simulation/Simulation.h"

// The simulated LiDAR's frame of every tick.
class SimulatedLidarSource : public FeedSource {
public:
    SimulatedLidarSource(const DeviceConfig& device, std::shared_ptr<const Simulation> simulation);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    // Must stay declared before group, whose buffer size the constructor reads through it.
    std::shared_ptr<const Simulation> simulation;
    ProducerGroup group;
};
