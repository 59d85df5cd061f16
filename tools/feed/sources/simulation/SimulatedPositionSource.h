#pragma once
#include <memory>
#include <random>

#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/simulation/Simulation.h"

// The vehicle's latitude and longitude of every tick, from the route, with optional
// Gaussian noise of `noiseMetres` standard deviation east and north.
class SimulatedPositionSource : public FeedSource {
public:
    SimulatedPositionSource(const DeviceConfig& device, std::shared_ptr<const Simulation> simulation,
                            double noiseMetres);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    std::shared_ptr<const Simulation> simulation;
    double noiseMetres;
    std::mt19937 generator{1};
    ProducerGroup group;
};
