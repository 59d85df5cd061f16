/*
 * Encodes one still image per camera buffer pair at construction and writes the same payloads to
 * shared memory on each Publish. Files are loaded and sizes checked before the producer group is
 * built, because `payloads` is declared ahead of `group`; a bad image therefore throws before any
 * shared memory is set up.
 */
#include "tools/feed/sources/cameras/CameraSource.h"

#include <stdexcept>

#include "tools/feed/core/CameraPayload.h"

namespace {

// Pair i gets the i-th image, the pairs beyond the images a black one.
std::vector<std::vector<uint8_t>> EncodeAll(const DeviceConfig& device, const std::vector<std::string>& images,
                                            int width, int height) {
    // Too many images is an error, too few is not: with 4 pairs and 2 images, pairs 2 and 3 are
    // black and the note reads "camera 2/4 images".
    if (images.size() > device.bufferPairs.size()) {
        throw std::runtime_error(std::to_string(images.size()) + " camera images given, but the configuration has " +
                                 std::to_string(device.bufferPairs.size()) + " camera buffer pairs");
    }
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t i = 0; i < device.bufferPairs.size(); ++i) {
        const cv::Mat image = i < images.size() ? LoadCameraImage(images[i], width, height)
                                                : cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0));
        payloads.push_back(EncodeCameraPayload(image));
        // The encoded size is what has to fit, so the check follows the encoding.
        if (payloads.back().size() > kCameraBufferBytes) {
            throw std::runtime_error("camera images of " + std::to_string(width) + " x " + std::to_string(height) +
                                     " do not fit a camera buffer");
        }
    }
    return payloads;
}

}  // namespace

CameraSource::CameraSource(const DeviceConfig& device, const std::vector<std::string>& images, int width, int height)
    : payloads(EncodeAll(device, images, width, height)), imageCount(images.size()), group(device, kCameraBufferBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the camera shared memory");
}

// The tick is ignored because the images never change; `note` is left as it was when publishing
// fails.
bool CameraSource::Publish(uint64_t, std::string& note) {
    if (!group.PublishAll(payloads)) return false;
    note += "camera " + std::to_string(imageCount) + "/" + std::to_string(payloads.size()) + " images";
    return true;
}
