#include "roadmap/ChunkProjection.h"

#include <sched.h>

#include <algorithm>

#include "roadmap/UtmProjection.h"
#include "roadmap/WayChunk.h"

namespace {

// libosmium keeps coordinates as integers in units of 1e-7 degree.
constexpr double kCoordinateUnitsPerDegree = 10000000.0;
constexpr size_t kNodesPerBlock = 256;

size_t UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return static_cast<size_t>(std::max(1, CPU_COUNT(&cores)));
}

std::vector<MapPoint> ProjectLocations(const std::vector<osmium::Location>& locations) {
    std::vector<MapPoint> points(locations.size());
    // In blocks across way boundaries, so a block is long enough to vectorise. A node
    // repeating the one before it (where one way ends and the next begins, as along a
    // split road) is projected once: the projection is a pure function of the location.
    double latitudes[kNodesPerBlock];
    double longitudes[kNodesPerBlock];
    UtmCoordinates projected[kNodesPerBlock];
    uint16_t projectionOf[kNodesPerBlock];
    for (size_t blockStart = 0; blockStart < locations.size(); blockStart += kNodesPerBlock) {
        const size_t count = std::min(kNodesPerBlock, locations.size() - blockStart);
        size_t distinct = 0;
        for (size_t i = 0; i < count; ++i) {
            const osmium::Location location = locations[blockStart + i];
            if (i == 0 || location != locations[blockStart + i - 1]) {
                latitudes[distinct] = static_cast<double>(location.y()) / kCoordinateUnitsPerDegree;
                longitudes[distinct] = static_cast<double>(location.x()) / kCoordinateUnitsPerDegree;
                ++distinct;
            }
            projectionOf[i] = static_cast<uint16_t>(distinct - 1);
        }
        LatLonToUtm(latitudes, longitudes, projected, distinct);
        for (size_t i = 0; i < count; ++i) {
            const UtmCoordinates& utm = projected[projectionOf[i]];
            points[blockStart + i] = {static_cast<float>(utm.easting), static_cast<float>(utm.northing)};
        }
    }
    return points;
}

}  // namespace

// Two thirds of the cores: the read needs the rest for libosmium's decoding, which
// the projection waits for. None on one core, where the batches go in turn.
ChunkProjection::ChunkProjection(const NodeLocations& nodes, const RoadStyleIndex& styleIndex)
    : threadCount(UsableCores() * 2 / 3), nodes(nodes), styleIndex(styleIndex) {}

ChunkProjection::~ChunkProjection() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
}

void ChunkProjection::Add(WayBatch&& batch) {
    if (threadCount == 0) {
        Chunk& chunk = chunks.emplace_back();
        chunk.batch = std::move(batch);
        Project(chunk);
        return;
    }
    // A thread more with each batch, up to the count, so a small extract starts few; and
    // before the batch is queued, so that there is always one to take it.
    if (threads.size() < threadCount) threads.emplace_back([this] { Work(); });
    {
        const std::lock_guard<std::mutex> lock(mutex);
        chunks.emplace_back().batch = std::move(batch);
    }
    changed.notify_one();
}

void ChunkProjection::Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || started < chunks.size(); });
        if (started == chunks.size()) return;  // stopping with nothing left
        Chunk& chunk = chunks[started++];
        lock.unlock();
        try {
            Project(chunk);
        } catch (...) {
            chunk.failure = std::current_exception();
            failed = true;
        }
        chunk.batch = {};  // the buffers go as soon as their ways are done
        lock.lock();
        if (++done == chunks.size()) changed.notify_all();
    }
}

void ChunkProjection::AwaitAll() {
    if (threadCount == 0) return;
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return done == chunks.size(); });
}

void ChunkProjection::ThrowFirstFailure() {
    AwaitAll();
    for (const Chunk& chunk : chunks)
        if (chunk.failure) std::rethrow_exception(chunk.failure);
}

RoadExtract ChunkProjection::Finish() {
    ThrowFirstFailure();
    const std::vector<RoadStyle>& styles = styleIndex.Styles();
    size_t ways = 0;
    size_t points = 0;
    for (const Chunk& chunk : chunks) {
        ways += chunk.wayEnds.size();
        points += chunk.points.size();
    }
    RoadExtract extract;
    extract.points.reserve(points);
    extract.pointStarts.reserve(ways + 1);
    extract.colors.reserve(ways);
    extract.widths.reserve(ways);
    for (Chunk& chunk : chunks) {
        const size_t first = extract.points.size();
        extract.points.insert(extract.points.end(), chunk.points.begin(), chunk.points.end());
        for (const size_t end : chunk.wayEnds) extract.pointStarts.push_back(first + end);
        for (const uint8_t style : chunk.styles) {
            extract.colors.push_back(styles[style].color);
            extract.widths.push_back(styles[style].width);
        }
        chunk = Chunk{};  // each chunk's memory goes once it is copied
    }
    return extract;
}

void ChunkProjection::Project(Chunk& chunk) const {
    WayChunk collected = CollectWayChunk(chunk.batch.ways, nodes, styleIndex);
    chunk.points = ProjectLocations(collected.locations);
    chunk.wayEnds = std::move(collected.wayEnds);
    chunk.styles = std::move(collected.styles);
}
