/*
 * Renders every camera from the one pose of the tick, encodes the images and publishes them in a
 * single call, so that the views show the same moment.
 */
#include "tools/feed/sources/simulation/SimulatedCameraSource.h"

#include <stdexcept>
#include <thread>

#include "formats/CameraImageFormat.h"
#include "tools/feed/core/CameraPayload.h"

namespace {

// Returns the device unchanged so that the check can sit in the initialiser list, ahead of the
// construction of group.
const DeviceConfig& OnePairPerCamera(const DeviceConfig& device, size_t cameras) {
    if (device.bufferPairs.size() != cameras)
        throw std::runtime_error("--simulate needs one camera buffer pair per camera device; the configuration has " +
                                 std::to_string(cameras) + " devices and " + std::to_string(device.bufferPairs.size()) +
                                 " camera buffer pairs");
    return device;
}

}  // namespace

// The initialiser of group reads cameras, which works because the class declares cameras first.
// hardware_concurrency may return 0, hence the minimum of one thread.
SimulatedCameraSource::SimulatedCameraSource(const DeviceConfig& device, std::vector<CameraMount> mounts,
                                             std::shared_ptr<const Simulation> simulation)
    : simulation(std::move(simulation)),
      cameras(std::move(mounts)),
      threads(std::max(1u, std::thread::hardware_concurrency())),
      group(OnePairPerCamera(device, cameras.size()), kCameraBufferBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the camera shared memory");
}

bool SimulatedCameraSource::Publish(uint64_t tick, std::string& note) {
    const VehiclePose pose = simulation->PoseAtTick(tick);
    std::vector<std::vector<uint8_t>> payloads;
    // Cameras are rendered one after another, each spread over all the threads.
    for (const CameraMount& camera : cameras)
        payloads.push_back(EncodeCameraPayload(
            RenderCamera(simulation->Index(), pose, simulation->Settings().mountHeight, camera, threads)));
    if (!group.PublishAll(payloads)) return false;
    note += "camera " + std::to_string(cameras.size()) + " views";
    return true;
}
