/*
 * Renders what each calibrated camera would see of one photograph, then republishes those encoded
 * views unchanged. All the rendering happens in the constructor's initialiser list, ahead of the
 * producer group, so bad input throws before shared memory is set up. One index ties rotation,
 * intrinsics and buffer pair together throughout.
 */
#include "tools/feed/sources/cameras/CameraViewSource.h"

#include <stdexcept>

#include "formats/CameraImageFormat.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/sources/cameras/CameraView.h"

namespace {

std::vector<std::vector<uint8_t>> RenderAll(const DeviceConfig& device,
                                            const std::vector<std::array<float, 9>>& rotations,
                                            const std::vector<std::array<float, 9>>& intrinsics, int width, int height,
                                            const std::string& photoPath, double photoHfovDegrees) {
    // Tested first because three empty lists would pass the size comparison below and give a
    // source with nothing to publish.
    if (rotations.empty()) throw std::runtime_error("--camera-views: the configuration has no camera device");
    // The pairing of calibrations to buffers holds only when every device lists one pair.
    if (device.bufferPairs.size() != rotations.size() || intrinsics.size() != rotations.size()) {
        throw std::runtime_error("--camera-views needs one buffer pair per camera device; the configuration has " +
                                 std::to_string(rotations.size()) + " devices and " +
                                 std::to_string(device.bufferPairs.size()) + " camera buffer pairs");
    }
    // Read after the configuration checks and once for all cameras, since each view is cut from
    // the same picture.
    const cv::Mat photo = ReadImage(photoPath);
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t i = 0; i < rotations.size(); ++i) {
        payloads.push_back(
            EncodeCameraPayload(RenderCameraView(photo, photoHfovDegrees, rotations[i], intrinsics[i], width, height)));
    }
    return payloads;
}

// Shortens the path for the status note: "photos/street.png" becomes "street.png", and a path
// without a slash stays whole.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CameraViewSource::CameraViewSource(const DeviceConfig& device, const std::vector<std::array<float, 9>>& rotations,
                                   const std::vector<std::array<float, 9>>& intrinsics, int width, int height,
                                   const std::string& photoPath, double photoHfovDegrees)
    : payloads(RenderAll(device, rotations, intrinsics, width, height, photoPath, photoHfovDegrees)),
      photoName(FileName(photoPath)),
      group(device, kCameraBufferBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the camera shared memory");
}

// Sends the views made at construction whatever the tick, and adds to `note` after a successful
// publish.
bool CameraViewSource::Publish(uint64_t, std::string& note) {
    if (!group.PublishAll(payloads)) return false;
    note += "camera " + std::to_string(payloads.size()) + " views of " + photoName;
    return true;
}
