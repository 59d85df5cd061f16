#pragma once
#include <memory>
#include <vector>

#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/simulation/SimulatedCamera.h"
#include "tools/feed/sources/simulation/Simulation.h"

// Every camera device's view of the simulated world at every tick, through its R, t and K.
class SimulatedCameraSource : public FeedSource {
public:
    // Throws std::runtime_error before anything is published when the devices do not
    // have one buffer pair each.
    SimulatedCameraSource(const DeviceConfig& device, std::vector<CameraMount> cameras,
                          std::shared_ptr<const Simulation> simulation);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    std::shared_ptr<const Simulation> simulation;
    std::vector<CameraMount> cameras;
    unsigned threads;
    ProducerGroup group;
};
