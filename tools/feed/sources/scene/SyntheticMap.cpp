/*
 * Builds a small town in memory and writes it out as an OSM file. TownWriter turns metre offsets
 * from a centre into coordinates, numbers the objects as they are added and keeps nodes and ways
 * in separate buffers. WriteSyntheticMap lays the street grid first, then fills the blocks between
 * the streets, and at the end hands both buffers to the writer.
 */
#include "tools/feed/sources/scene/SyntheticMap.h"

#include <cmath>
#include <osmium/builder/attr.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <vector>

namespace {

// Three blocks each way give seven grid lines per direction, from -300 m to 300 m, and 6 x 6 = 36
// blocks.
constexpr int kHalfBlocks = 3;  // blocks on each side of the centre
constexpr double kBlockMetres = 100.0;
constexpr double kMetresPerDegreeLatitude = 111226.3;

using osmium::builder::attr::_id;
using osmium::builder::attr::_location;
using osmium::builder::attr::_nodes;
using osmium::builder::attr::_tag;
using osmium::builder::attr::_version;

class TownWriter {
public:
    TownWriter(double latitude, double longitude)
        : centreLatitude(latitude),
          centreLongitude(longitude),
          metresPerDegreeLongitude(kMetresPerDegreeLatitude * std::cos(latitude * 0.017453292519943295)) {}

    // A node `east` and `north` metres from the centre; its id.
    osmium::object_id_type Node(double east, double north) {
        // Ids start at 1 and rise by one, so the node buffer is already sorted by id.
        const osmium::object_id_type id = ++nodeCount;
        osmium::builder::add_node(nodes, _id(id), _version(1),
                                  _location(centreLongitude + east / metresPerDegreeLongitude,
                                            centreLatitude + north / kMetresPerDegreeLatitude));
        return id;
    }
    void Way(const std::vector<osmium::object_id_type>& refs, const char* key, const char* value) {
        osmium::builder::add_way(ways, _id(static_cast<osmium::object_id_type>(++wayCount)), _version(1), _nodes(refs),
                                 _tag(key, value));
    }

    osmium::memory::Buffer nodes{1 << 16, osmium::memory::Buffer::auto_grow::yes};
    osmium::memory::Buffer ways{1 << 16, osmium::memory::Buffer::auto_grow::yes};
    size_t nodeCount = 0;
    size_t wayCount = 0;

private:
    double centreLatitude;
    double centreLongitude;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is about
    // 55.6 km, against 111.2 km for one of latitude. One scale, taken at the centre, serves the
    // whole town.
    double metresPerDegreeLongitude;
};

}  // namespace

SyntheticMapResult WriteSyntheticMap(const std::string& path, double centreLatitude, double centreLongitude) {
    TownWriter town(centreLatitude, centreLongitude);
    constexpr int kLines = 2 * kHalfBlocks + 1;

    // Intersections, shared by the streets that cross there.
    osmium::object_id_type grid[kLines][kLines];
    for (int i = 0; i < kLines; ++i)
        for (int j = 0; j < kLines; ++j)
            grid[i][j] = town.Node((i - kHalfBlocks) * kBlockMetres, (j - kHalfBlocks) * kBlockMetres);

    for (int i = 0; i < kLines; ++i) {
        std::vector<osmium::object_id_type> northSouth;
        std::vector<osmium::object_id_type> eastWest;
        for (int j = 0; j < kLines; ++j) {
            // The first index runs east and the second north, so grid[i][j] walks north along line
            // i while grid[j][i] walks east. Both use the same intersection ids, which is what
            // joins crossing streets.
            northSouth.push_back(grid[i][j]);
            eastWest.push_back(grid[j][i]);
        }
        const char* kind = i == kHalfBlocks ? "primary" : "residential";
        town.Way(northSouth, "highway", kind);
        town.Way(eastWest, "highway", kind);
    }

    for (int i = 0; i + 1 < kLines; ++i) {
        for (int j = 0; j + 1 < kLines; ++j) {
            const double west = (i - kHalfBlocks) * kBlockMetres;
            const double south = (j - kHalfBlocks) * kBlockMetres;
            // With i = j = 3 the south-west corner is (0, 0), so this is the block north-east of
            // the centre.
            if (i == kHalfBlocks && j == kHalfBlocks) {
                // The park: a footway corner to corner.
                town.Way({grid[i][j], grid[i + 1][j + 1]}, "highway", "footway");
                continue;
            }
            // An alley in from the block's south side, and a building beside it.
            const osmium::object_id_type alleyEnd = town.Node(west + 30.0, south + 60.0);
            const osmium::object_id_type alleyStart = town.Node(west + 30.0, south);
            town.Way({alleyStart, alleyEnd}, "highway", "service");
            const osmium::object_id_type a = town.Node(west + 55.0, south + 50.0);
            const osmium::object_id_type b = town.Node(west + 90.0, south + 50.0);
            const osmium::object_id_type c = town.Node(west + 90.0, south + 90.0);
            const osmium::object_id_type d = town.Node(west + 55.0, south + 90.0);
            // The first node comes again at the end to close the outline.
            town.Way({a, b, c, d, a}, "building", "yes");
        }
    }

    // Every node goes before the ways, as readers that index locations in one pass need.
    osmium::io::Header header;
    header.set("generator", "korvane-feed synthetic map");
    osmium::io::Writer writer{path, header, osmium::io::overwrite::allow};
    writer(std::move(town.nodes));
    writer(std::move(town.ways));
    // Closing here lets a late write error reach the caller; the writer's destructor would swallow
    // it.
    writer.close();
    // The counters are separate from the moved buffers and still hold the totals: 49 + 35 x 6 =
    // 259 nodes, and 14 + 35 x 2 + 1 = 85 ways.
    return {town.nodeCount, town.wayCount};
}
