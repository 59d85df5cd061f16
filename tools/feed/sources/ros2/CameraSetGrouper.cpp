/*
 * Matches frames of several cameras by time: Add queues the new frame, looks in each queue for the
 * one nearest to its stamp, and hands out a set when all are near enough. Until then the queues
 * stay as they are.
 */
#include "tools/feed/sources/ros2/CameraSetGrouper.h"

#include <cstdlib>
#include <limits>

CameraSetGrouper::CameraSetGrouper(size_t cameras)
    : waiting(cameras), lastStamp(cameras, std::numeric_limits<int64_t>::min()) {}

std::optional<std::vector<CameraSetGrouper::Payload>> CameraSetGrouper::Add(size_t camera, int64_t stampNs,
                                                                            Payload payload) {
    if (camera >= waiting.size()) return std::nullopt;
    // The lowest int64 marks a camera without an earlier frame. Repeated or backward stamps do not
    // change the period.
    if (lastStamp[camera] != std::numeric_limits<int64_t>::min() && stampNs > lastStamp[camera]) {
        const int64_t spacing = stampNs - lastStamp[camera];
        if (!periodKnown || spacing < periodNs) periodNs = spacing;
        periodKnown = true;
    }
    lastStamp[camera] = stampNs;
    std::deque<Frame>& own = waiting[camera];
    own.push_back({stampNs, std::move(payload)});
    if (own.size() > kKept) {
        own.pop_front();
        ++dropped;
    }

    // The frame of every camera nearest to the new one.
    std::vector<size_t> chosen(waiting.size());
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].empty()) return std::nullopt;
        size_t best = 0;
        for (size_t k = 1; k < waiting[i].size(); ++k) {
            if (std::llabs(waiting[i][k].stampNs - stampNs) < std::llabs(waiting[i][best].stampNs - stampNs)) best = k;
        }
        // Doubling avoids halving the period: at 100 ms, a frame 50 ms away still fits.
        if (2 * std::llabs(waiting[i][best].stampNs - stampNs) > periodNs) return std::nullopt;
        chosen[i] = best;
    }
    std::vector<Payload> set;
    for (size_t i = 0; i < waiting.size(); ++i) {
        set.push_back(std::move(waiting[i][chosen[i]].payload));
        // With index 2 chosen, two older frames count as dropped and three leave the queue.
        dropped += chosen[i];
        waiting[i].erase(waiting[i].begin(), waiting[i].begin() + static_cast<std::ptrdiff_t>(chosen[i]) + 1);
    }
    return set;
}
