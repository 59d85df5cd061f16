#pragma once
#include <memory>
#include <random>

#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/simulation/Simulation.h"

// The vehicle's latitude, longitude and altitude of every tick, from the route, with
// optional Gaussian noise of `noiseMetres` standard deviation east, north and up; the
// record's other fields as the other sources fill them: the altitude (metres, the
// ground's `altitudeMetres`), the yaw (radians counter-clockwise from east) and the
// forward speed (metres per second, 0 once the vehicle stands at the end).
class SimulatedPositionSource : public FeedSource {
public:
    SimulatedPositionSource(const DeviceConfig& device, std::shared_ptr<const Simulation> simulation,
                            double noiseMetres, double altitudeMetres);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    std::shared_ptr<const Simulation> simulation;
    double noiseMetres;
    double altitudeMetres;
    std::mt19937 generator{1};
    ProducerGroup group;
};
