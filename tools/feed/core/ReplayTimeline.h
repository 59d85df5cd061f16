#pragma once
#include <cstddef>
#include <vector>

#include "tools/feed/sources/kitti/KittiTimestamps.h"

// Every frame of the streams of a replay in the order of their recorded times.
enum class ReplayStream { Lidar, Camera, Position };

// "LiDAR", "camera", "position": the name of a stream in messages.
const char* ReplayStreamName(ReplayStream stream);

struct ReplayEvent {
    KittiTime time;
    ReplayStream stream;
    size_t frame;  // within its stream
};

struct ReplayTimeline {
    std::vector<ReplayEvent> events;  // by time; at equal times LiDAR, camera, position
    // The stream whose frames the progress counts and `.` steps by: the LiDAR when it
    // plays, else the cameras, else the positions.
    ReplayStream main = ReplayStream::Lidar;
    size_t mainFrames = 0;
    KittiTime first = 0;  // the earliest and latest time of any stream
    KittiTime last = 0;

    // The index of the first event at or after `time`; events.size() when there is none.
    size_t FirstAtOrAfter(KittiTime time) const;
};

// Null or empty streams do not play, nor frames without a time (kNoKittiTime). The cameras share one flag, so camera
// frame k is one event for every camera, at the latest of their k-th times, and there are as many as the camera with
// the fewest times has.
ReplayTimeline MakeReplayTimeline(const std::vector<KittiTime>* lidar,
                                  const std::vector<const std::vector<KittiTime>*>& cameras,
                                  const std::vector<KittiTime>* positions);
