/*
 * Merges the recorded times of up to three streams into one list of events in playing order.
 * MakeReplayTimeline folds the cameras into a single stream, appends each stream's timed frames,
 * picks the main stream and sorts. FirstAtOrAfter relies on that order for its binary search.
 */
#include "tools/feed/core/ReplayTimeline.h"

#include <algorithm>

size_t ReplayTimeline::FirstAtOrAfter(KittiTime time) const {
    // An exact match gives the first of equal events; a time after the last event gives
    // events.size().
    const auto found = std::lower_bound(events.begin(), events.end(), time,
                                        [](const ReplayEvent& event, KittiTime t) { return event.time < t; });
    return static_cast<size_t>(found - events.begin());
}

ReplayTimeline MakeReplayTimeline(const std::vector<KittiTime>* lidar,
                                  const std::vector<const std::vector<KittiTime>*>& cameras,
                                  const std::vector<KittiTime>* positions) {
    ReplayTimeline timeline;
    std::vector<KittiTime> cameraTimes;
    if (!cameras.empty()) {
        // A camera event needs a frame from every camera, so the shortest list sets the count:
        // lists of 5 and 4 times give 4.
        size_t frames = cameras[0]->size();
        for (const auto* times : cameras) frames = std::min(frames, times->size());
        // A camera without a time for frame k leaves the time to the others.
        for (size_t k = 0; k < frames; ++k) {
            KittiTime latest = kNoKittiTime;
            // The latest camera sets the time: 100 and 104 give 104. With no time from any camera,
            // the frame stays kNoKittiTime and is dropped below.
            for (const auto* times : cameras) latest = std::max(latest, (*times)[k]);
            cameraTimes.push_back(latest);
        }
    }
    const std::pair<ReplayStream, const std::vector<KittiTime>*> streams[] = {
        {ReplayStream::Lidar, lidar}, {ReplayStream::Camera, &cameraTimes}, {ReplayStream::Position, positions}};
    bool mainChosen = false;
    for (const auto& [stream, times] : streams) {
        if (!times) continue;
        const size_t before = timeline.events.size();
        for (size_t k = 0; k < times->size(); ++k) {
            if ((*times)[k] != kNoKittiTime) timeline.events.push_back({(*times)[k], stream, k});
        }
        // The first stream in this order with a timed frame is the main one; it is counted before
        // the sort mixes the streams.
        if (!mainChosen && timeline.events.size() > before) {
            timeline.main = stream;
            timeline.mainFrames = timeline.events.size() - before;
            mainChosen = true;
        }
    }
    std::sort(timeline.events.begin(), timeline.events.end(), [](const ReplayEvent& a, const ReplayEvent& b) {
        if (a.time != b.time) return a.time < b.time;
        // Equal times go by stream, then by frame, which keeps the order repeatable.
        if (a.stream != b.stream) return static_cast<int>(a.stream) < static_cast<int>(b.stream);
        return a.frame < b.frame;
    });
    if (!timeline.events.empty()) {
        timeline.first = timeline.events.front().time;
        timeline.last = timeline.events.back().time;
    }
    return timeline;
}

const char* ReplayStreamName(ReplayStream stream) {
    switch (stream) {
        case ReplayStream::Lidar:
            return "LiDAR";
        case ReplayStream::Camera:
            return "camera";
        case ReplayStream::Position:
            return "position";
    }
    return "";
}
