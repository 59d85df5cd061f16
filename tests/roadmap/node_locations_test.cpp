/*
 * Feeds the same generated OpenStreetMap objects, one at a time, to libosmium's location handler
 * and to NodeLocations, and expects equal locations for every way node. Both wrappers append to
 * their found vector in the order the refs are met, so entry i of one belongs to entry i of the
 * other. The objects come from a seeded generator, and the cases vary the sign, density, order and
 * repetition of the ids and whether ways stand between nodes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <osmium/builder/attr.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/way.hpp>
#include <osmium/visitor.hpp>
#include <random>
#include <string>
#include <vector>

#include "roadmap/NodeLocations.h"

namespace {

// libosmium's handler with its sparse index, missing nodes left undefined instead of thrown.
class LibosmiumLocations : public osmium::handler::Handler {
public:
    LibosmiumLocations() { handler.ignore_errors(); }
    void node(const osmium::Node& node) { handler.node(node); }
    void way(osmium::Way& way) {
        // The handler writes the locations into the way's own node refs, hence the non-const way;
        // they can be read back only after this call.
        handler.way(way);
        for (const osmium::NodeRef& node : way.nodes()) found.push_back(node.location());
    }
    std::vector<osmium::Location> found;

private:
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    // Both indexes stand before the handler because it keeps references to them and members are
    // built in declaration order.
    Index positive;
    Index negative;
    osmium::handler::NodeLocationsForWays<Index, Index> handler{positive, negative};
};

class OurLocations : public osmium::handler::Handler {
public:
    void node(const osmium::Node& node) { nodes.node(node); }
    void way(const osmium::Way& way) {
        // Runs before the lookups of each way, also when more nodes follow that way.
        nodes.PrepareForWay();
        for (const osmium::NodeRef& node : way.nodes()) found.push_back(nodes.Find(node.ref()));
    }
    std::vector<osmium::Location> found;

private:
    NodeLocations nodes;
};

struct Case {
    const char* name;
    int64_t firstId;
    int64_t idRange;  // ids from firstId to firstId + idRange - 1
    bool shuffled;    // nodes in random order (else ascending, repeats kept beside each other)
    int nodesPerWay;  // nodes between ways: 0 puts all nodes first
};

// A file's objects: 2000 nodes drawn from the id range (so some repeat), ways of five
// refs drawn from a little beyond it (so some are missing).
osmium::memory::Buffer Objects(const Case& c, uint32_t seed) {
    using namespace osmium::builder::attr;
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int64_t> id(c.firstId, c.firstId + c.idRange - 1);
    // Both ends are inclusive: for firstId 1 and idRange 2500 the nodes lie in 1 to 2500 and these
    // refs in -2 to 2503.
    std::uniform_int_distribution<int64_t> ref(c.firstId - 3, c.firstId + c.idRange + 2);
    std::vector<int64_t> ids(2000);
    for (int64_t& nodeId : ids) nodeId = id(random);
    if (!c.shuffled) std::sort(ids.begin(), ids.end());
    osmium::memory::Buffer buffer{1 << 16, osmium::memory::Buffer::auto_grow::yes};
    int64_t wayId = 1;
    const auto addWay = [&] {
        std::vector<osmium::object_id_type> refs;
        // About one ref in four comes from the wider range, the others from the drawn ids. An id
        // whose node only comes later in the buffer counts as missing at this way too.
        for (int k = 0; k < 5; ++k) refs.push_back(random() % 4 == 0 ? ref(random) : ids[random() % ids.size()]);
        osmium::builder::add_way(buffer, _id(wayId++), _nodes(refs));
    };
    for (size_t i = 0; i < ids.size(); ++i) {
        // A repeated id gets a newly drawn location each time, so the comparison also covers which
        // of them a lookup returns.
        const double lon = static_cast<double>(random() % 3600000) / 10000.0 - 180.0;
        const double lat = static_cast<double>(random() % 1800000) / 10000.0 - 90.0;
        osmium::builder::add_node(buffer, _id(ids[i]), _location(lon, lat));
        // With 3 nodes per way, a way follows nodes 0, 3, 6 and so on; the first condition keeps 0
        // out of the modulo.
        if (c.nodesPerWay > 0 && i % c.nodesPerWay == 0) addWay();
    }
    for (int w = 0; w < 400; ++w) addWay();
    return buffer;
}

}  // namespace

TEST(NodeLocations, FindsForEveryWayNodeWhatLibosmiumsLocationHandlerFinds) {
    const Case cases[] = {
        {"dense ascending ids", 1, 2500, false, 0},
        {"dense ids in random order", 1, 2500, true, 0},
        {"many repeated ids in random order", 1, 300, true, 0},
        {"sparse large ids", int64_t{1} << 40, int64_t{1} << 36, false, 0},
        {"negative ids only", -2500, 2500, true, 0},
        {"negative and positive ids", -1200, 2500, true, 0},
        {"ways between ascending nodes", 1, 2500, false, 3},
        {"ways between nodes in random order", -1200, 2500, true, 7},
        {"ways between repeated nodes", 1, 300, false, 1},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            const osmium::memory::Buffer buffer = Objects(c, seed);
            LibosmiumLocations expected;
            OurLocations actual;
            // The cast is needed because the first handler changes the ways. The second reads only
            // the ids of the refs, so the locations written before it do not influence its result.
            for (auto& object : const_cast<osmium::memory::Buffer&>(buffer)) {
                osmium::apply_item(object, expected);
                osmium::apply_item(object, actual);
            }
            ASSERT_EQ(actual.found.size(), expected.found.size()) << c.name;
            size_t missing = 0;
            for (size_t i = 0; i < expected.found.size(); ++i) {
                EXPECT_EQ(actual.found[i], expected.found[i]) << c.name << ", seed " << seed << ", way node " << i;
                missing += !expected.found[i];
            }
            // Each case has some nodes that no node before the way carries.
            EXPECT_GT(missing, 0u) << c.name;
            EXPECT_LT(missing, expected.found.size()) << c.name;
        }
    }
}
