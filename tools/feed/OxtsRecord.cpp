/*
 * Converts between a text line of 30 OXTS numbers and a metadata record that begins with five
 * floats. Both directions use the same index table, so a change to it moves the reading and the
 * writing together.
 */
#include "tools/feed/OxtsRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t kOxtsFields = 30;
// Which OXTS field each of the five floats carries, in record order.
constexpr size_t kFieldOfFloat[5] = {2, 0, 1, 5, 8};  // alt, lat, lon, yaw, vf

}  // namespace

MetadataRecord MetadataFromOxts(const std::string& line) {
    std::istringstream words(line);
    std::vector<double> values;
    std::string word;
    while (words >> word) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod stops at the first character it cannot use, so without the second test "12x"
        // would pass as 12.
        if (end == word.c_str() || *end != '\0') throw std::runtime_error("\"" + word + "\" is not a number");
        values.push_back(value);
    }
    if (values.size() != kOxtsFields) {
        throw std::runtime_error(std::to_string(values.size()) + " numbers, an OXTS record has 30");
    }
    float fields[5];
    for (size_t i = 0; i < 5; ++i) fields[i] = static_cast<float>(values[kFieldOfFloat[i]]);
    // Zeroed first, so that any bytes of the record after the five floats are defined.
    MetadataRecord record{};
    std::memcpy(record.data(), fields, sizeof fields);
    return record;
}

std::string OxtsFromMetadata(const MetadataRecord& record) {
    float fields[5];
    std::memcpy(fields, record.data(), sizeof fields);
    std::string values[kOxtsFields];
    // Fields the record does not carry become 0, which keeps the line at the 30 numbers
    // MetadataFromOxts demands.
    for (auto& value : values) value = "0";
    for (size_t i = 0; i < 5; ++i) {
        // Nine significant digits bring every float back unchanged.
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(fields[i]));
        values[kFieldOfFloat[i]] = text;
    }
    std::string line;
    for (const auto& value : values) line += (line.empty() ? "" : " ") + value;
    return line;
}
