#include "roadmap/RoadExtract.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <thread>

#include "roadmap/RoadWayCollector.h"
#include "roadmap/UtmProjection.h"

namespace {

// libosmium keeps coordinates as integers in units of 1e-7 degree.
constexpr double kCoordinateUnitsPerDegree = 10000000.0;
// Below this many nodes a thread costs more than it saves.
constexpr size_t kNodesPerThread = 16384;
constexpr size_t kNodesPerBlock = 256;

size_t UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return static_cast<size_t>(std::max(1, CPU_COUNT(&cores)));
}

void ProjectWays(const RoadWayCollector& ways, size_t first, size_t last, std::vector<Polyline>& polylines) {
    const size_t firstNode = first == 0 ? 0 : ways.wayEnds[first - 1];
    const size_t endNode = first == last ? firstNode : ways.wayEnds[last - 1];
    for (size_t way = first, node = firstNode; way < last; node = ways.wayEnds[way++])
        polylines[way].reserve(ways.wayEnds[way] - node);
    // The nodes in blocks across way boundaries, so a block is long enough to
    // vectorise. A node repeating the one before it (where one way ends and the next
    // begins, as along a split road) is projected once: the projection is a pure
    // function of the location.
    double latitudes[kNodesPerBlock];
    double longitudes[kNodesPerBlock];
    UtmCoordinates projected[kNodesPerBlock];
    uint16_t projectionOf[kNodesPerBlock];
    size_t way = first;
    for (size_t blockStart = firstNode; blockStart < endNode; blockStart += kNodesPerBlock) {
        const size_t count = std::min(kNodesPerBlock, endNode - blockStart);
        size_t distinct = 0;
        for (size_t i = 0; i < count; ++i) {
            const osmium::Location location = ways.locations[blockStart + i];
            if (i == 0 || location != ways.locations[blockStart + i - 1]) {
                latitudes[distinct] = static_cast<double>(location.y()) / kCoordinateUnitsPerDegree;
                longitudes[distinct] = static_cast<double>(location.x()) / kCoordinateUnitsPerDegree;
                ++distinct;
            }
            projectionOf[i] = static_cast<uint16_t>(distinct - 1);
        }
        LatLonToUtm(latitudes, longitudes, projected, distinct);
        for (size_t i = 0; i < count; ++i) {
            while (ways.wayEnds[way] <= blockStart + i) ++way;
            const UtmCoordinates& utm = projected[projectionOf[i]];
            polylines[way].push_back({static_cast<float>(utm.easting), static_cast<float>(utm.northing)});
        }
    }
}

// Contiguous runs of ways with about the same number of nodes each, one per thread.
std::vector<Polyline> ProjectAllWays(const RoadWayCollector& ways) {
    std::vector<Polyline> polylines(ways.wayEnds.size());
    const size_t nodes = ways.locations.size();
    const size_t threads = std::max<size_t>(1, std::min(UsableCores(), nodes / kNodesPerThread));
    if (threads == 1) {
        ProjectWays(ways, 0, polylines.size(), polylines);
        return polylines;
    }
    std::vector<std::thread> workers;
    size_t first = 0;
    for (size_t t = 1; t <= threads; ++t) {
        const size_t nodeLimit = nodes * t / threads;
        const size_t last =
            t == threads
                ? polylines.size()
                : static_cast<size_t>(std::lower_bound(ways.wayEnds.begin() + first, ways.wayEnds.end(), nodeLimit) -
                                      ways.wayEnds.begin());
        workers.emplace_back(ProjectWays, std::cref(ways), first, last, std::ref(polylines));
        first = last;
    }
    for (std::thread& worker : workers) worker.join();
    return polylines;
}

}  // namespace

RoadExtract ExtractRoads(const std::string& path) {
    using LocationIndex = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    // Editors save new objects with negative ids; the handler keeps those in a second index.
    using LocationHandler = osmium::handler::NodeLocationsForWays<LocationIndex, LocationIndex>;

    RoadWayCollector ways;
    {
        osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
        LocationIndex index;
        LocationIndex negativeIdIndex;
        LocationHandler locations{index, negativeIdIndex};
        osmium::apply(reader, locations, ways);
    }

    RoadExtract extract;
    extract.polylines = ProjectAllWays(ways);
    const std::vector<RoadStyle>& styles = ways.styleIndex.Styles();
    extract.colors.reserve(ways.styles.size());
    extract.widths.reserve(ways.styles.size());
    for (const uint8_t style : ways.styles) {
        extract.colors.push_back(styles[style].color);
        extract.widths.push_back(styles[style].width);
    }
    return extract;
}
