#include "roadmap/RoadExtract.h"

#include <memory>
#include <osmium/io/any_input.hpp>

#include "roadmap/BufferPrefetch.h"
#include "roadmap/ChunkProjection.h"
#include "roadmap/NodeLocations.h"
#include "roadmap/RoadStyleIndex.h"

namespace {

// The ways of one batch; the projection of the last waits for the read to end.
constexpr size_t kWaysPerBatch = 2048;

}  // namespace

RoadExtract ExtractRoads(const std::string& path) {
    NodeLocations nodes;
    const RoadStyleIndex styleIndex;
    ChunkProjection projection{nodes, styleIndex};
    WayBatch batch;
    bool batchesInWork = false;
    // Ways see the nodes read before them only: a batch starts before any node that follows it is added.
    const auto startBatch = [&] {
        if (batch.ways.empty()) return;
        nodes.PrepareForWay();
        projection.Add(std::move(batch));
        batch = {};
        batchesInWork = true;
    };
    // Without the objects' metadata (versions, times, users), which the map does not use.
    osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                              osmium::io::read_meta::no};
    try {
        while (!projection.Failed()) {
            osmium::memory::Buffer read = reader.read();
            if (!read) break;
            const auto buffer = std::make_shared<const osmium::memory::Buffer>(std::move(read));
            BufferPrefetch prefetch{*buffer};
            for (const osmium::OSMEntity& entity : buffer->select<osmium::OSMEntity>()) {
                prefetch.Ahead(entity);
                if (entity.type() == osmium::item_type::node) {
                    startBatch();
                    if (batchesInWork) projection.AwaitAll();
                    batchesInWork = false;
                    nodes.node(static_cast<const osmium::Node&>(entity));
                } else if (entity.type() == osmium::item_type::way) {
                    if (batch.buffers.empty() || batch.buffers.back() != buffer) batch.buffers.push_back(buffer);
                    batch.ways.push_back(&static_cast<const osmium::Way&>(entity));
                    if (batch.ways.size() >= kWaysPerBatch) startBatch();
                }
            }
        }
        startBatch();
    } catch (...) {
        // A way that failed before the reader's error is what ended the read.
        projection.ThrowFirstFailure();
        throw;
    }
    return projection.Finish();
}
