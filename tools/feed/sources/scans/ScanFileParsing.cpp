/*
 * Small helpers that load a file whole, split a line at whitespace and append a point to the
 * records.
 */
#include "tools/feed/sources/scans/ScanFileParsing.h"

#include <cmath>
#include <iterator>
#include <sstream>

#include "tools/feed/core/RegularFile.h"

std::string ReadScanFile(const std::string& path) {
    return ReadRegularFile(path, "point-cloud file");
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

void AddFinitePoint(PointRecords& records, double x, double y, double z, double intensity) {
    // Intensity is not tested. The records grow by four values or by none, so their size stays a
    // multiple of 4.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    records.insert(records.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                   static_cast<float>(intensity)});
}
