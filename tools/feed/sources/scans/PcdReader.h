#pragma once
#include <string>

#include "tools/feed/sources/scans/PointRecords.h"

// The points of a PCD file (ASCII, binary or binary_compressed data; fields of any PCD
// type): x, y, z and, when the file has a field "intensity", that field; else intensity 0.
// Points with a coordinate that is not finite (the holes of organised clouds) are left
// out. Throws std::runtime_error naming the file and what is wrong with it.
PointRecords LoadPcdPoints(const std::string& path);
