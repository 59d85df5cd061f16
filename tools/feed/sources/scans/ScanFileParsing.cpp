#include "tools/feed/sources/scans/ScanFileParsing.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

std::string ReadScanFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read point-cloud file \"" + path + "\"");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

void AddFinitePoint(PointRecords& records, double x, double y, double z, double intensity) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    records.insert(records.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                   static_cast<float>(intensity)});
}
