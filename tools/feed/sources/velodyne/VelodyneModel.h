#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The sensors whose data packets the feed decodes, and what it needs of each: the lasers'
// angles and offsets, the firing times within a data block, the distance unit. Figures
// from the manufacturer's manuals.
enum class VelodyneModel { Vlp16, PuckHiRes, Vlp32c, Hdl32e, Hdl64e };

// One laser: a return of distance R at azimuth a (clockwise from forward, seen from
// above) lies at origin(a) + R * (cos e cos a, -cos e sin a, sin e) in sensor axes, with
// a = firing azimuth + azimuthOffset, e = elevation and origin(a) made of the offsets:
// planarOffset back along the beam's horizontal direction, horizontalOffset across it
// (to the left of a beam pointing forward), zOffset up.
struct VelodyneLaser {
    double elevationDegrees;
    double azimuthOffsetDegrees;
    double zOffset;                 // metres
    double planarOffset = 0;        // metres
    double horizontalOffset = 0;    // metres
    double distanceCorrection = 0;  // metres, added to every distance
};

struct VelodyneGeometry {
    VelodyneModel model;
    // Indexed by laser number: 16 or 32, or 64 for the HDL-64E (upper block lasers 0-31,
    // lower block 32-63).
    std::vector<VelodyneLaser> lasers;
    double distanceUnit;  // metres per count
    // Firing sequences per data block, and when channel c of a block fires, in µs from
    // the block's azimuth; the block's firings take blockMicros.
    int sequencesPerBlock;
    std::array<double, 32> channelMicros;
    double blockMicros;
};

// The built-in tables; the HDL-64E has no built-in one (it needs its calibration file).
VelodyneGeometry BuiltInGeometry(VelodyneModel model);
// "VLP-16", "Puck Hi-Res", ...
const char* ModelName(VelodyneModel model);
// From a command-line name: vlp16, puck-hi-res, vlp32c, hdl32e, hdl64e (case-insensitive).
std::optional<VelodyneModel> ModelFromName(const std::string& name);
// From the product byte at the end of a data packet (the HDL-64E carries none).
std::optional<VelodyneModel> ModelFromFactoryByte(uint8_t product);
// The product byte of a model, 0 for the HDL-64E.
uint8_t FactoryByte(VelodyneModel model);
// Data packets per second at 600 rpm in single-return mode.
double PacketRate(VelodyneModel model);
