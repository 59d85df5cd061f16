#pragma once
#include <string>
#include <vector>

#include "tools/feed/sources/scans/PointRecords.h"

// What the PCD and PLY readers share.

// The whole file; throws std::runtime_error naming it when it cannot be read.
std::string ReadScanFile(const std::string& path);

// The whitespace-separated words of a header or ASCII data line.
std::vector<std::string> Words(const std::string& line);

// Appends one point, unless a coordinate is not finite (the holes of organised clouds).
void AddFinitePoint(PointRecords& records, double x, double y, double z, double intensity);
