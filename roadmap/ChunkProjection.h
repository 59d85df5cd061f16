#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/way.hpp>
#include <thread>
#include <vector>

#include "roadmap/MapPoint.h"
#include "roadmap/NodeLocations.h"
#include "roadmap/RoadExtract.h"
#include "roadmap/RoadStyleIndex.h"

// Consecutive ways with nothing read between them but ways, and the buffers they are
// in, kept until the ways are done with.
struct WayBatch {
    std::vector<std::shared_ptr<const osmium::memory::Buffer>> buffers;
    std::vector<const osmium::Way*> ways;
};

// Batches of ways looked up and projected on a few threads while the reader decodes
// the rest, or in turn when the process may use one core only. The node locations
// stay as they are while a batch is in the works: AwaitAll before adding to them.
// The threads end however the read ends.
class ChunkProjection {
public:
    ChunkProjection(const NodeLocations& nodes, const RoadStyleIndex& styleIndex);
    ~ChunkProjection();

    void Add(WayBatch&& batch);
    // Until every batch added is done.
    void AwaitAll();
    // Whether a batch has failed; the read need not go on.
    bool Failed() const { return failed; }
    // The first failure in file order, if any, once every batch is done.
    void ThrowFirstFailure();
    // Every batch's ways in order.
    RoadExtract Finish();

private:
    struct Chunk {
        WayBatch batch;
        std::vector<MapPoint> points;
        std::vector<size_t> wayEnds;  // in points, as in WayChunk
        std::vector<uint8_t> styles;
        std::exception_ptr failure;
    };
    void Project(Chunk& chunk) const;
    void Work();

    const size_t threadCount;
    const NodeLocations& nodes;
    const RoadStyleIndex& styleIndex;
    std::atomic<bool> failed{false};
    // A deque: a chunk stays where its worker writes while more are added.
    std::deque<Chunk> chunks;
    std::mutex mutex;
    std::condition_variable changed;
    size_t started = 0;  // chunks[0 .. started) are taken or done
    size_t done = 0;
    bool stopping = false;
    std::vector<std::thread> threads;  // one more with each batch, up to threadCount
};
