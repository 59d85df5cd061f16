#pragma once
#include <string>

#include "tools/feed/sources/velodyne/VelodyneModel.h"

// The HDL-64E's per-laser calibration in the YAML layout its drivers share: a `lasers`
// list of maps with laser_id, rot_correction and vert_correction (radians),
// dist_correction, vert_offset_correction and horiz_offset_correction (metres), and an
// optional `distance_resolution` (metres, 0.002 when absent). Throws std::runtime_error
// naming the file and what is wrong (a laser missing or repeated, a value unreadable).
VelodyneGeometry LoadHdl64Calibration(const std::string& path);
