#pragma once
#include <cstdint>
#include <osmium/handler.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/types.hpp>

#include "roadmap/NodeLocationIndex.h"

// Every node's location as the read passes it, for the ways that follow: libosmium's
// NodeLocationsForWays with its sparse index (negative ids, which editors give new
// objects, kept apart; sorted again when ids come out of order), found faster. A way
// sees only the nodes read before it.
class NodeLocations : public osmium::handler::Handler {
public:
    void node(const osmium::Node& node);
    // Before the lookups of a way's nodes.
    void PrepareForWay();
    // Undefined when no node of that id came before.
    osmium::Location Find(osmium::object_id_type id) const {
        return id >= 0 ? positive.Find(static_cast<uint64_t>(id)) : negative.Find(0 - static_cast<uint64_t>(id));
    }

private:
    NodeLocationIndex positive;
    NodeLocationIndex negative;
    osmium::unsigned_object_id_type lastId = 0;
    bool mustSort = false;
};
