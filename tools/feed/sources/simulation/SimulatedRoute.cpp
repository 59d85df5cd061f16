/*
 * Turns a road graph into a polyline and reads vehicle poses off it by distance driven.
 * RouteThrough joins shortest paths between waypoints, while WanderingRoute chooses one link at a
 * time; both hand their points to the SimulatedRoute constructor, which sums the lengths once so
 * that PoseAt can find its segment by binary search. The graph is only read, and its node and link
 * lists must be equally long, since one index serves both. Nothing random takes part, so the same
 * graph and arguments give the same drive.
 */
#include "tools/feed/sources/simulation/SimulatedRoute.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr float kNarrowCost = 4.0f;

// The turn from direction `in` to `out`, radians, positive to the left.
float Turn(const glm::vec2& in, const glm::vec2& out) {
    // The cross product over the dot product: from east (1, 0) to north (0, 1) they are 1 and 0,
    // which gives +pi/2, a left turn.
    return std::atan2(in.x * out.y - in.y * out.x, glm::dot(in, out));
}

// Dijkstra's search over length times narrowness. Returns the nodes from `from` to `to`, both
// included, a single node when they are equal, and an empty path when no road joins them.
std::vector<uint32_t> ShortestPath(const RoadNetwork& network, uint32_t from, uint32_t to) {
    const size_t count = network.nodes.size();
    std::vector<float> cost(count, std::numeric_limits<float>::infinity());
    std::vector<uint32_t> previous(count, UINT32_MAX);
    using Entry = std::pair<float, uint32_t>;
    // std::greater turns the queue into a min-heap, so that the cheapest entry is on top.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[from] = 0;
    open.push({0.0f, from});
    while (!open.empty()) {
        const auto [c, node] = open.top();
        open.pop();
        if (node == to) break;
        // A node is pushed again whenever its cost drops, and its older entries stay queued; this
        // skips them.
        if (c > cost[node]) continue;
        for (const RoadLink& link : network.links[node]) {
            const float step =
                glm::distance(network.nodes[node], network.nodes[link.to]) * (link.narrow ? kNarrowCost : 1.0f);
            if (c + step < cost[link.to]) {
                cost[link.to] = c + step;
                previous[link.to] = node;
                open.push({c + step, link.to});
            }
        }
    }
    if (from != to && previous[to] == UINT32_MAX) return {};
    std::vector<uint32_t> path{to};
    while (path.back() != from) path.push_back(previous[path.back()]);
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

SimulatedRoute::SimulatedRoute(std::vector<glm::vec2> routePoints) : points(std::move(routePoints)) {
    // Repeated points would give a segment without a direction.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Length() and PoseAt read the first or last element, so neither list may be empty; a route
    // without points stands at the local origin.
    if (points.empty()) points.push_back(glm::vec2(0));
    lengths.push_back(0);
    for (size_t i = 1; i < points.size(); ++i)
        lengths.push_back(lengths.back() + glm::distance(points[i - 1], points[i]));
}

VehiclePose SimulatedRoute::PoseAt(double metres) const {
    if (points.size() < 2) return {points.front(), 0};
    const double at = std::clamp(metres, 0.0, Length());
    // The first point farther than `at` ends the segment. With lengths 0, 10, 30 and at = 15 that
    // is index 2, and the share is (15 - 10) / (30 - 10) = 0.25. At the very end no point is
    // farther, and the clamp brings the index back to the last segment.
    size_t segment = static_cast<size_t>(std::upper_bound(lengths.begin(), lengths.end(), at) - lengths.begin());
    segment = std::clamp<size_t>(segment, 1, points.size() - 1);
    const glm::vec2 a = points[segment - 1], b = points[segment];
    const double share = (at - lengths[segment - 1]) / (lengths[segment] - lengths[segment - 1]);
    const glm::vec2 along = b - a;
    return {a + static_cast<float>(share) * along, std::atan2(along.y, along.x)};
}

uint32_t NearestNode(const RoadNetwork& network, const glm::vec2& point) {
    uint32_t best = 0;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < network.nodes.size(); ++i) {
        // A node without links would leave the drive nowhere to go.
        if (network.links[i].empty()) continue;
        const float distance = glm::distance(network.nodes[i], point);
        if (distance < bestDistance) bestDistance = distance, best = i;
    }
    return best;
}

SimulatedRoute RouteThrough(const RoadNetwork& network, const std::vector<glm::vec2>& waypoints) {
    std::vector<glm::vec2> points;
    for (size_t i = 1; i < waypoints.size(); ++i) {
        const std::vector<uint32_t> path =
            ShortestPath(network, NearestNode(network, waypoints[i - 1]), NearestNode(network, waypoints[i]));
        if (path.empty())
            throw std::runtime_error("--route: waypoint " + std::to_string(i + 1) +
                                     " cannot be reached by road from waypoint " + std::to_string(i));
        // Each path starts with the node that ended the one before; the route's constructor drops
        // the repeated point.
        for (uint32_t node : path) points.push_back(network.nodes[node]);
    }
    return SimulatedRoute(std::move(points));
}

SimulatedRoute WanderingRoute(const RoadNetwork& network, const glm::vec2& start, double metres) {
    uint32_t node = NearestNode(network, start);
    std::vector<glm::vec2> points{network.nodes[node]};
    // How often each directed link was driven: the least driven onward links are taken
    // first, so that the wander leaves the streets it has seen instead of circling.
    std::unordered_map<uint64_t, int> driven;
    // Both node indices packed into one number, so that the two directions of a road are counted
    // apart.
    auto key = [](uint32_t from, uint32_t to) { return (static_cast<uint64_t>(from) << 32) | to; };
    uint32_t previous = UINT32_MAX;
    glm::vec2 heading(1, 0);
    bool right = true;
    double covered = 0;
    while (covered < metres && !network.links[node].empty()) {
        // Onward links: wide before narrow, least driven first; back only at a dead end.
        std::vector<uint32_t> onward;
        int bestRank = INT32_MAX;
        for (const RoadLink& link : network.links[node]) {
            if (link.to == previous) continue;
            // The count weighs double and narrowness only breaks ties: a fresh wide link ranks 0,
            // a fresh narrow one 1, a wide one driven once 2.
            const int rank = driven[key(node, link.to)] * 2 + (link.narrow ? 1 : 0);
            if (rank < bestRank) onward.clear(), bestRank = rank;
            if (rank == bestRank) onward.push_back(link.to);
        }
        // Stays the way back if no onward link was found. On the first pass no link equals
        // UINT32_MAX, so there is always an onward one then.
        uint32_t next = previous;
        if (onward.size() == 1) {
            next = onward.front();
        } else if (onward.size() > 1) {
            auto turn = [&](uint32_t to) { return Turn(heading, network.nodes[to] - network.nodes[node]); };
            auto less = [&](uint32_t a, uint32_t b) { return turn(a) < turn(b); };
            // Right turns are negative, so the smallest angle is the rightmost link and the
            // largest the leftmost.
            next = right ? *std::min_element(onward.begin(), onward.end(), less)
                         : *std::max_element(onward.begin(), onward.end(), less);
            right = !right;
        }
        ++driven[key(node, next)];
        const glm::vec2 step = network.nodes[next] - network.nodes[node];
        // Two nodes at the same place give no direction, and normalizing a zero vector would
        // divide by zero; the old heading stays.
        if (glm::length(step) > 0) heading = glm::normalize(step);
        covered += glm::length(step);
        previous = node;
        node = next;
        points.push_back(network.nodes[node]);
    }
    return SimulatedRoute(std::move(points));
}
