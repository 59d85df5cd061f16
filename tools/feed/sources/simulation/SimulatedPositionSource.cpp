/*
 * Publishes the vehicle's position on each tick as one metadata record. The pose comes from the
 * simulation, is disturbed by noise if asked, and is then converted from local metres to degrees.
 * Yaw and speed go out without noise.
 */
#include "tools/feed/sources/simulation/SimulatedPositionSource.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "formats/VehicleMetadata.h"
#include "tools/feed/sources/simulation/LocalToLatLon.h"

SimulatedPositionSource::SimulatedPositionSource(const DeviceConfig& device,
                                                 std::shared_ptr<const Simulation> simulation, double noiseMetres,
                                                 double altitudeMetres)
    : simulation(std::move(simulation)),
      noiseMetres(noiseMetres),
      altitudeMetres(altitudeMetres),
      group(RequireBufferPair(device, "map"), kVehicleMetadataBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
}

bool SimulatedPositionSource::Publish(uint64_t tick, std::string& note) {
    const VehiclePose pose = simulation->PoseAtTick(tick);
    glm::vec2 at = pose.position;
    double altitude = altitudeMetres;
    // A normal distribution needs a positive deviation, so zero noise has to skip this. East,
    // north and altitude each get a draw of their own with the same deviation.
    if (noiseMetres > 0) {
        std::normal_distribution<float> noise(0.0f, static_cast<float>(noiseMetres));
        at += glm::vec2(noise(generator), noise(generator));
        altitude += noise(generator);
    }
    const glm::dvec2 latLon = LocalToLatLon(simulation->World(), at);
    VehicleMetadata record;
    // Despite their names, unused0, unused1 and unused2 are filled: altitude, yaw and speed.
    record.unused0 = static_cast<float>(altitude);
    // The record gets latitude and longitude rounded to float while the note prints the doubles,
    // so the last digits can differ.
    record.latitude = static_cast<float>(latLon.x);
    record.longitude = static_cast<float>(latLon.y);
    record.unused1 = pose.yaw;
    // Speed drops to 0 at the route's end: at 512 m on a 500 m route the record says 0 and the
    // note stays at 500.0 m.
    const bool moving = simulation->MetresAtTick(tick) < simulation->Route().Length();
    record.unused2 = moving ? static_cast<float>(simulation->Settings().speed) : 0.0f;
    group.PublishOne(0, &record, sizeof record);
    char text[96];
    std::snprintf(text, sizeof text, "position %.7f %.7f (%.1f m driven)", latLon.x, latLon.y,
                  std::min(simulation->MetresAtTick(tick), simulation->Route().Length()));
    note += text;
    return true;
}
