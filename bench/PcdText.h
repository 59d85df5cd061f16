#pragma once
// A PCD file's text for measurements: the header of an x y z intensity cloud and an ASCII
// body of the records (four floats each), as a PCD writer prints them.
#include <cstdio>
#include <string>
#include <vector>

inline std::string PcdHeader(size_t points, const char* data) {
    return "VERSION 0.7\nFIELDS x y z intensity\nSIZE 4 4 4 4\nTYPE F F F F\nCOUNT 1 1 1 1\nWIDTH " +
           std::to_string(points) + "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + std::to_string(points) +
           "\nDATA " + data + "\n";
}

inline std::string AsciiPcd(const std::vector<float>& records) {
    const size_t points = records.size() / 4;
    std::string text = PcdHeader(points, "ascii");
    for (size_t i = 0; i < points; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%.7g %.7g %.7g %.7g\n", records[i * 4], records[i * 4 + 1],
                      records[i * 4 + 2], records[i * 4 + 3]);
        text += line;
    }
    return text;
}
