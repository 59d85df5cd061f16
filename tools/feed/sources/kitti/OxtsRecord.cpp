/*
 * Converts between the 30-number text line of an OXTS file and the vehicle metadata record. Both
 * directions use the same field indices, so a record written by OxtsFromMetadata is read back by
 * MetadataFromOxts into the same members.
 */
#include "tools/feed/sources/kitti/OxtsRecord.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t kOxtsFields = 30;
// Which OXTS field each float of the record carries.
constexpr size_t kAltitude = 2, kLatitude = 0, kLongitude = 1, kYaw = 5, kForwardVelocity = 8;

}  // namespace

VehicleMetadata MetadataFromOxts(const std::string& line) {
    std::istringstream words(line);
    std::vector<double> values;
    std::string word;
    while (words >> word) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // The whole word has to be consumed: "1.5x" is refused rather than read as 1.5.
        if (end == word.c_str() || *end != '\0') throw std::runtime_error("\"" + word + "\" is not a number");
        values.push_back(value);
    }
    // More than 30 numbers are refused as well as fewer; an empty line ends here with 0.
    if (values.size() != kOxtsFields) {
        throw std::runtime_error(std::to_string(values.size()) + " numbers, an OXTS record has 30");
    }
    VehicleMetadata record;
    // The members named unused carry altitude, yaw and forward velocity.
    record.unused0 = static_cast<float>(values[kAltitude]);
    record.latitude = static_cast<float>(values[kLatitude]);
    record.longitude = static_cast<float>(values[kLongitude]);
    record.unused1 = static_cast<float>(values[kYaw]);
    record.unused2 = static_cast<float>(values[kForwardVelocity]);
    return record;
}

std::string OxtsFromMetadata(const VehicleMetadata& record) {
    std::string values[kOxtsFields];
    // Fields the record does not hold still need a number, or the line would not have the 30 that
    // reading demands.
    for (auto& value : values) value = "0";
    auto put = [&values](size_t field, float value) {
        // Nine significant digits bring every float back unchanged.
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        values[field] = text;
    };
    put(kAltitude, record.unused0);
    put(kLatitude, record.latitude);
    put(kLongitude, record.longitude);
    put(kYaw, record.unused1);
    put(kForwardVelocity, record.unused2);
    std::string line;
    for (const auto& value : values) line += (line.empty() ? "" : " ") + value;
    return line;
}
