/*
 * Files each node under its id's sign and magnitude, noting any backward step in the ids, so that
 * lookups start from sorted and indexed lists.
 */
#include "roadmap/NodeLocations.h"

#include <limits>

void NodeLocations::node(const osmium::Node& node) {
    // The order rule of libosmium's handler, on the id's magnitude across both signs.
    if (node.positive_id() < lastId) mustSort = true;
    lastId = node.positive_id();
    const osmium::object_id_type id = node.id();
    if (id >= 0)
        positive.Add(static_cast<uint64_t>(id), node.location());
    else
        negative.Add(0 - static_cast<uint64_t>(id), node.location());
}

void NodeLocations::PrepareForWay() {
    if (mustSort) {
        positive.Sort();
        negative.Sort();
        mustSort = false;
        // With the largest id as the last one, the next smaller id asks for a new sort.
        lastId = std::numeric_limits<osmium::unsigned_object_id_type>::max();
    }
    positive.Index();
    negative.Index();
}
