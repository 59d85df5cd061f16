#include "roadmap/RoadExtract.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <thread>

#include "roadmap/NodeLocations.h"
#include "roadmap/RoadWayCollector.h"
#include "roadmap/UtmProjection.h"

namespace {

// libosmium keeps coordinates as integers in units of 1e-7 degree.
constexpr double kCoordinateUnitsPerDegree = 10000000.0;
constexpr size_t kNodesPerBlock = 256;

size_t UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return static_cast<size_t>(std::max(1, CPU_COUNT(&cores)));
}

std::vector<Polyline> ProjectChunk(const WayChunk& ways) {
    std::vector<Polyline> polylines(ways.wayEnds.size());
    for (size_t way = 0, node = 0; way < polylines.size(); node = ways.wayEnds[way++])
        polylines[way].reserve(ways.wayEnds[way] - node);
    // The nodes in blocks across way boundaries, so a block is long enough to
    // vectorise. A node repeating the one before it (where one way ends and the next
    // begins, as along a split road) is projected once: the projection is a pure
    // function of the location.
    double latitudes[kNodesPerBlock];
    double longitudes[kNodesPerBlock];
    UtmCoordinates projected[kNodesPerBlock];
    uint16_t projectionOf[kNodesPerBlock];
    size_t way = 0;
    const size_t nodes = ways.locations.size();
    for (size_t blockStart = 0; blockStart < nodes; blockStart += kNodesPerBlock) {
        const size_t count = std::min(kNodesPerBlock, nodes - blockStart);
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
    return polylines;
}

struct ProjectedChunk {
    std::vector<Polyline> polylines;
    std::vector<uint8_t> styles;
};

// Chunks projected on threads of their own while the reader decodes the rest, or
// in turn on a single core. The threads are joined however the read ends.
class ChunkProjection {
public:
    ChunkProjection() : threaded(UsableCores() > 1) {}
    ~ChunkProjection() { Join(); }

    void Add(WayChunk&& ways) {
        ProjectedChunk& chunk = chunks.emplace_back();
        chunk.styles = std::move(ways.styles);
        if (!threaded) {
            chunk.polylines = ProjectChunk(ways);
            return;
        }
        workers.emplace_back([&chunk, ways = std::move(ways)] { chunk.polylines = ProjectChunk(ways); });
    }

    // Every chunk's ways in order.
    RoadExtract Finish(const std::vector<RoadStyle>& styles) {
        Join();
        size_t ways = 0;
        for (const ProjectedChunk& chunk : chunks) ways += chunk.polylines.size();
        RoadExtract extract;
        extract.polylines.reserve(ways);
        extract.colors.reserve(ways);
        extract.widths.reserve(ways);
        for (ProjectedChunk& chunk : chunks) {
            std::move(chunk.polylines.begin(), chunk.polylines.end(), std::back_inserter(extract.polylines));
            for (const uint8_t style : chunk.styles) {
                extract.colors.push_back(styles[style].color);
                extract.widths.push_back(styles[style].width);
            }
        }
        return extract;
    }

private:
    void Join() {
        for (std::thread& worker : workers)
            if (worker.joinable()) worker.join();
    }

    const bool threaded;
    // A deque: a chunk stays where its worker writes while more are added.
    std::deque<ProjectedChunk> chunks;
    std::vector<std::thread> workers;
};

}  // namespace

RoadExtract ExtractRoads(const std::string& path) {
    ChunkProjection projection;
    std::vector<RoadStyle> styles;
    {
        // The node locations go before the projected chunks are joined.
        NodeLocations nodes;
        RoadWayCollector ways{nodes, [&projection](WayChunk&& chunk) { projection.Add(std::move(chunk)); }};
        // Without the objects' metadata (versions, times, users), which the map does not use.
        osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                                  osmium::io::read_meta::no};
        osmium::apply(reader, nodes, ways);
        projection.Add(ways.TakeRest());
        styles = ways.styleIndex.Styles();
    }
    return projection.Finish(styles);
}
