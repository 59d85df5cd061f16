#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/LidarFrameFormat.h"
#include "tools/feed/sources/velodyne/VelodyneModel.h"

// One laser firing of a data packet: its azimuth (degrees, 0 to 360, without the
// laser's own offset: what a revolution is cut by) and its return, if it had one.
struct VelodyneFiring {
    float azimuth;
    bool returned;
    LidarRecord point;  // sensor axes, intensity 0 to 1
};

// Why a data packet was not decoded.
enum class PacketFault { None, WrongSize, BadBlockMarker, ImpossibleAzimuth, UnknownModel, NeedsCalibration };
const char* PacketFaultText(PacketFault fault);

// Turns data packets into firings. The model is the one given, or else each packet's
// product byte says it (the HDL-64E, which has none, is told by its lower blocks and
// needs its calibration). Each firing's azimuth is interpolated between its block's and
// the next different one, by when in the block it fires. In dual-return mode a second
// return that repeats the first is not returned again.
class VelodyneDecoder {
public:
    VelodyneDecoder(std::optional<VelodyneModel> model, std::optional<VelodyneGeometry> calibration);

    // Replaces `firings` with the packet's 384 firings in packet order; on a fault it is
    // left empty.
    PacketFault Decode(const uint8_t* payload, size_t size, std::vector<VelodyneFiring>& firings);
    // The model of the last decoded packet, if any.
    std::optional<VelodyneModel> Model() const { return model; }
    // The return mode byte of the last decoded packet (0 for the HDL-64E).
    uint8_t ReturnMode() const { return returnMode; }

private:
    // The laser tables ready to use: sines and cosines worked out once.
    struct Laser {
        float cosElevation, sinElevation;
        float cosOffset, sinOffset;
        float zOffset, planarOffset, horizontalOffset, distanceCorrection;
    };
    bool Prepare(VelodyneModel packetModel);

    std::optional<VelodyneModel> given;
    std::optional<VelodyneGeometry> calibration;
    std::optional<VelodyneModel> model;
    VelodyneGeometry geometry{};
    std::vector<Laser> lasers;
    std::vector<float> sines;    // of every hundredth of a degree
    std::vector<float> cosines;  // of every hundredth of a degree
    uint8_t returnMode = 0;
};
