#pragma once
#include <string>

#include "formats/VehicleMetadata.h"

// One OXTS line of a KITTI raw drive (30 numbers: lat lon alt roll pitch yaw vn ve vf
// vl vu ax ay az af al au wx wy wz wf wl wu pos_accuracy vel_accuracy navstat numsats
// posmode velmode orimode) and the vehicle metadata record it becomes, five floats:
// offset 0 altitude (m), 4 latitude, 8 longitude (degrees), 12 yaw (rad, 0 = east,
// counter-clockwise), 16 forward velocity vf (m/s). The viewer reads only latitude and
// longitude; the others ride along so that a recording keeps them.

// Throws std::runtime_error saying what is wrong when the line is not 30 numbers.
VehicleMetadata MetadataFromOxts(const std::string& line);

// The OXTS line of a record: its five fields where they came from, every other field 0.
// MetadataFromOxts gives the same record back, bit for bit.
std::string OxtsFromMetadata(const VehicleMetadata& record);
