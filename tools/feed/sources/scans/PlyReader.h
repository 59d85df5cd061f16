#pragma once
#include <string>

#include "tools/feed/sources/scans/PointRecords.h"

// The vertices of a PLY file (ascii, binary_little_endian or binary_big_endian): x, y, z
// and, when the vertex element has a property "intensity", that property; else
// intensity 0. Other elements (faces, ...) are skipped. Vertices with a coordinate that
// is not finite are left out. Throws std::runtime_error naming the file and the fault.
PointRecords LoadPlyPoints(const std::string& path);
