/*
 * Turns a text file of coordinates into a list of checked positions, and a position into the
 * record that is published. One bad line rejects the whole file, so a caller gets a complete list
 * with at least one entry.
 */
#include "tools/feed/sources/positions/Positions.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "shm/SharedMemory.h"
#include "tools/feed/core/RegularFile.h"

std::vector<Position> LoadPositions(const std::string& path) {
    std::istringstream file(ReadRegularFile(path, "positions file"));
    std::vector<Position> positions;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // The carriage return counts as blank, so empty lines of a file with CRLF line ends are
        // skipped too.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line);
        Position position{};
        std::string rest;
        // The third read must fail: "48.1 11.5 300" is refused for its extra word. The limits
        // themselves, 90 and 180, are accepted.
        if (!(words >> position.latitude >> position.longitude) || (words >> rest) ||
            !std::isfinite(position.latitude) || !std::isfinite(position.longitude) ||
            std::fabs(position.latitude) > 90 || std::fabs(position.longitude) > 180) {
            throw std::runtime_error(shm::Printable("positions file \"" + path + "\" line " + std::to_string(number) +
                                                    ": expected \"latitude longitude\" in degrees, got \"" + line +
                                                    "\""));
        }
        positions.push_back(position);
    }
    if (positions.empty()) {
        throw std::runtime_error(shm::Printable("positions file \"" + path + "\" holds no position"));
    }
    return positions;
}

VehicleMetadata VehicleMetadataRecord(const Position& position, uint32_t sample) {
    VehicleMetadata record;
    record.unused0 = static_cast<float>(sample);
    record.latitude = static_cast<float>(position.latitude);
    record.longitude = static_cast<float>(position.longitude);
    return record;
}
