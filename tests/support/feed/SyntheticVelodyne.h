#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/LidarFrameFormat.h"
#include "tools/feed/sources/velodyne/VelodyneModel.h"

// A Velodyne in a known room, for tests: packets written from the packet layout, with
// every return where the room's geometry puts it.
//
// The room: floor z = -1.8, ceiling z = 5, walls x = ±15 and y = ±15, a sphere of radius
// 1.5 at (6, -2, 0.2), and a window (a square 2 m across in the plane x = 3, centred on
// the x axis) that a strongest return stops at and a last return passes through.
namespace synthetic_velodyne {

// Where the ray from `origin` along unit `direction` first meets the room (the window
// only when `window`); 0 beyond 120 m or when it meets nothing.
double RayDistance(const double origin[3], const double direction[3], bool window);
// Metres from a point to the nearest surface of the room, window included.
double DistanceToRoom(const LidarRecord& point);
// The intensity byte of the surface nearest a point.
uint8_t IntensityAt(const LidarRecord& point);
// True when a surface within 1.5 cm of the point has this intensity (0 to 1): near an
// edge of the room either surface's.
bool IntensityFits(const LidarRecord& point, float intensity);

struct Capture {
    std::vector<std::vector<uint8_t>> packets;    // 1206-byte payloads
    std::vector<int64_t> times;                   // µs from the first packet
    size_t returns = 0;                           // returns in all packets, a repeat in dual mode not counted
    std::vector<std::vector<uint8_t>> positions;  // 512-byte position packets, one per 10 data packets
};

// `revolutions` turns at 600 rpm from `startAzimuth` degrees, in single strongest (0x37),
// last (0x38) or dual (0x39) mode. `geometry` is the model's table (an HDL-64E's from its
// calibration, whose packets carry no factory bytes).
Capture Packets(const VelodyneGeometry& geometry, uint8_t returnMode, double revolutions, double startAzimuth);

// A pcap file of Ethernet frames carrying the packets to 127.0.0.1 at their times: data
// to port 2368, positions to 8308.
void WritePcap(const std::string& path, const Capture& capture);

// A YAML calibration of an HDL-64E: laser i at elevation 2 - i/2 degrees, with small
// rotational, distance, vertical and horizontal corrections of its own.
std::string Hdl64CalibrationYaml();

}  // namespace synthetic_velodyne
