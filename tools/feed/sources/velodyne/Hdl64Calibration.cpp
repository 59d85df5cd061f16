/*
 * Loads a laser calibration in two passes. The text is first cut into one key-to-number map per
 * list item, then the maps are checked and turned into the geometry that VelodyneDecoder takes its
 * angles and offsets from. The scan is line by line, not a full YAML parser, so layout matters:
 * list items open with a dash, and numbers follow their key on the same line. A geometry is
 * returned once lasers 0 to 63 have each appeared exactly once.
 */
#include "tools/feed/sources/velodyne/Hdl64Calibration.h"

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "shm/SharedMemory.h"

namespace {

constexpr int kLasers = 64;
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// The `key: number` pairs of each item of the `lasers` list, in file order.
std::vector<std::map<std::string, double>> LaserItems(const std::string& text, double& resolution) {
    // A value that is not a plain number, such as nan, does not match, so its key counts as
    // absent.
    static const std::regex pair(R"(([A-Za-z_]+)\s*:\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?))");
    std::vector<std::map<std::string, double>> items;
    std::istringstream lines(text);
    std::string line;
    bool inLasers = false;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, 7, "lasers:") == 0) {
            inLasers = true;
            continue;
        }
        // A key at the left margin ends the list.
        if (start == 0 && line[0] != '-') inLasers = false;
        if (inLasers && line[start] == '-') items.emplace_back();
        for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it) {
            const std::string key = (*it)[1];
            const double value = std::stod((*it)[2]);
            if (inLasers && !items.empty()) {
                items.back()[key] = value;
            } else if (key == "distance_resolution") {
                resolution = value;
            }
        }
    }
    return items;
}

}  // namespace

VelodyneGeometry LoadHdl64Calibration(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string name = "calibration \"" + shm::Printable(path) + "\"";
    if (!file) throw std::runtime_error("cannot read " + name);
    std::ostringstream contents;
    contents << file.rdbuf();
    double resolution = 0.002;
    std::vector<std::map<std::string, double>> items;
    try {
        items = LaserItems(contents.str(), resolution);
    } catch (const std::out_of_range&) {
        throw std::runtime_error(name + " holds a number out of range");
    }
    // Negated so that the bounds themselves, 0 and 1, are refused too.
    if (!(resolution > 0 && resolution < 1)) throw std::runtime_error(name + ": distance_resolution out of range");
    VelodyneGeometry g{VelodyneModel::Hdl64e, std::vector<VelodyneLaser>(kLasers), resolution, 1, {}, 32.0};
    // VelodyneDecoder uses these only as a ratio to blockMicros.
    for (int c = 0; c < 32; ++c) g.channelMicros[c] = c;  // evenly spaced within a firing
    std::vector<bool> seen(kLasers, false);
    for (const auto& item : items) {
        const auto value = [&](const char* key, bool required) {
            const auto found = item.find(key);
            if (found != item.end() && std::isfinite(found->second)) return found->second;
            if (required) throw std::runtime_error(name + ": a laser without " + key);
            return 0.0;
        };
        const double id = value("laser_id", true);
        // Checked before the cast, since the id becomes an index into seen and g.lasers; 3.5 is
        // refused rather than cut to 3.
        if (!(id >= 0 && id < kLasers) || id != std::floor(id)) {
            throw std::runtime_error(name + ": laser_id " + std::to_string(id) + " is not 0 to 63");
        }
        const int laser = static_cast<int>(id);
        if (seen[laser]) throw std::runtime_error(name + ": laser " + std::to_string(laser) + " given twice");
        seen[laser] = true;
        const double vertical = value("vert_correction", true);
        const double offset = value("vert_offset_correction", false);
        VelodyneLaser& l = g.lasers[laser];
        l.elevationDegrees = vertical * kDegreesPerRadian;
        // The sign flips because the decoder adds this offset to the azimuth: a rot_correction of
        // 0.1 becomes about -5.73 degrees.
        l.azimuthOffsetDegrees = -value("rot_correction", true) * kDegreesPerRadian;
        // The offset is perpendicular to the beam, so it splits into a height and a planar part;
        // vertical is still in radians here. With vertical -0.1 and offset 0.2, zOffset is about
        // 0.199 and planarOffset about -0.020, which the decoder subtracts.
        l.zOffset = offset * std::cos(vertical);
        l.planarOffset = offset * std::sin(vertical);
        l.horizontalOffset = value("horiz_offset_correction", false);
        l.distanceCorrection = value("dist_correction", false);
    }
    for (int laser = 0; laser < kLasers; ++laser) {
        if (!seen[laser]) throw std::runtime_error(name + ": laser " + std::to_string(laser) + " is missing");
    }
    return g;
}
