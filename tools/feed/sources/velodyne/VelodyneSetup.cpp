/*
 * Builds the packet decoder from the feed's options and finds the NMEA text inside a position
 * packet.
 */
#include "tools/feed/sources/velodyne/VelodyneSetup.h"

#include <stdexcept>

#include "tools/feed/sources/velodyne/Hdl64Calibration.h"
#include "tools/feed/sources/velodyne/VelodynePacket.h"

VelodyneDecoder MakeVelodyneDecoder(const FeedOptions& options) {
    std::optional<VelodyneModel> model;
    if (!options.velodyneModel.empty()) model = ModelFromName(options.velodyneModel);
    std::optional<VelodyneGeometry> calibration;
    if (!options.velodyneCalibration.empty()) calibration = LoadHdl64Calibration(options.velodyneCalibration);
    // An empty optional compares unequal here, so this refuses only an HDL-64E that was asked for
    // by name.
    if (model == VelodyneModel::Hdl64e && !calibration) {
        throw std::runtime_error("the HDL-64E needs its calibration file (--velodyne-calibration)");
    }
    return VelodyneDecoder(model, std::move(calibration));
}

// The view points into `payload` without copying, so it must not outlive that buffer or its next
// refill.
std::string_view PositionPacketSentence(const uint8_t* payload, size_t size) {
    if (size <= kVelodynePositionNmeaOffset) return {};
    const char* text = reinterpret_cast<const char*>(payload + kVelodynePositionNmeaOffset);
    size_t length = 0;
    // The bound is tested before the byte is read, so text without a terminator ends at the end of
    // the payload.
    while (kVelodynePositionNmeaOffset + length < size && text[length] != '\0' && text[length] != '\r' &&
           text[length] != '\n') {
        ++length;
    }
    return std::string_view(text, length);
}
