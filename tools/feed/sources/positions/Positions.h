#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/VehicleMetadata.h"

struct Position {
    double latitude;
    double longitude;
};

// One "latitude longitude" pair in degrees per line; blank lines and lines starting with #
// are skipped. Throws std::runtime_error naming the file and line of anything else.
std::vector<Position> LoadPositions(const std::string& path);

// The record for one sample. The first float carries the sample's number (from 1), so
// that a position at 0, 0 is not taken for an empty record.
VehicleMetadata VehicleMetadataRecord(const Position& position, uint32_t sample);
