#pragma once
// A street grid near Budapest for measurements: rows of nodes 10 m apart
// (starting at kCityLatitude, kCityLongitude, rows going north), each way five
// nodes along a row, 250 ways a row, road classes in turn; written sorted
// (nodes, then ways) as .osm.pbf under /tmp. Returns the path; the caller removes it.
#include <unistd.h>

#include <cstddef>
#include <osmium/builder/attr.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <string>
#include <vector>

constexpr double kCityLatitude = 47.45;
constexpr double kCityLongitude = 19.0;
constexpr double kCityRowDegrees = 0.00009;
constexpr double kCityNodeDegrees = 0.000133;
constexpr size_t kCityWaysPerRow = 250;

inline std::string WriteGeneratedCity(size_t ways) {
    const std::string path = "/tmp/korvane-bench-city-" + std::to_string(getpid()) + ".osm.pbf";
    const size_t nodesPerRow = kCityWaysPerRow * 4 + 1;
    const size_t rows = (ways + kCityWaysPerRow - 1) / kCityWaysPerRow;
    const char* const classes[] = {"primary", "residential", "footway", "service", "tertiary", "motorway"};
    osmium::io::Header header;
    header.set("generator", "korvane bench");
    osmium::io::Writer writer{path, header, osmium::io::overwrite::allow};
    using namespace osmium::builder::attr;
    osmium::memory::Buffer buffer{1 << 20, osmium::memory::Buffer::auto_grow::yes};
    const auto flush = [&] {
        if (buffer.committed() > (1 << 19)) {
            writer(std::move(buffer));
            buffer = osmium::memory::Buffer{1 << 20, osmium::memory::Buffer::auto_grow::yes};
        }
    };
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < nodesPerRow; ++c) {
            const double lat = kCityLatitude + r * kCityRowDegrees;
            const double lon = kCityLongitude + c * kCityNodeDegrees;
            osmium::builder::add_node(buffer, _id(static_cast<osmium::object_id_type>(r * nodesPerRow + c + 1)),
                                      _version(1), _location(lon, lat));
            flush();
        }
    }
    for (size_t w = 0; w < ways; ++w) {
        const size_t r = w / kCityWaysPerRow;
        const size_t first = r * nodesPerRow + (w % kCityWaysPerRow) * 4 + 1;
        std::vector<osmium::object_id_type> refs;
        for (size_t k = 0; k < 5; ++k) refs.push_back(static_cast<osmium::object_id_type>(first + k));
        osmium::builder::add_way(buffer, _id(static_cast<osmium::object_id_type>(w + 1)), _version(1), _nodes(refs),
                                 _tag("highway", classes[w % 6]));
        flush();
    }
    writer(std::move(buffer));
    writer.close();
    return path;
}
