#include "tools/feed/sources/simulation/SimulatedPositionSource.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "tools/feed/sources/positions/Positions.h"
#include "tools/feed/sources/simulation/LocalToLatLon.h"

SimulatedPositionSource::SimulatedPositionSource(const DeviceConfig& device,
                                                 std::shared_ptr<const Simulation> simulation, double noiseMetres)
    : simulation(std::move(simulation)),
      noiseMetres(noiseMetres),
      group(RequireBufferPair(device, "map"), kVehicleMetadataBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
}

bool SimulatedPositionSource::Publish(uint64_t tick, std::string& note) {
    glm::vec2 at = simulation->PoseAtTick(tick).position;
    if (noiseMetres > 0) {
        std::normal_distribution<float> noise(0.0f, static_cast<float>(noiseMetres));
        at += glm::vec2(noise(generator), noise(generator));
    }
    const glm::dvec2 latLon = LocalToLatLon(simulation->World(), at);
    const Position position{latLon.x, latLon.y};
    const auto record = VehicleMetadataRecord(position, static_cast<uint32_t>(tick + 1));
    group.PublishOne(0, &record, sizeof record);
    char text[96];
    std::snprintf(text, sizeof text, "position %.7f %.7f (%.1f m driven)", position.latitude, position.longitude,
                  std::min(simulation->MetresAtTick(tick), simulation->Route().Length()));
    note += text;
    return true;
}
