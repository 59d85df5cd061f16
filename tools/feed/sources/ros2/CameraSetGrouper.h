#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

// Groups the frames of several cameras, which arrive on topics of their own, into sets
// of one frame per camera by their header stamps: a set forms when every camera has a
// frame within half a frame period of the stamp of the frame just added. The period is the
// shortest spacing of successive stamps of any camera seen so far (0.1 s before that).
// Frames older than a set's are dropped with it; each camera keeps its latest few.
class CameraSetGrouper {
public:
    // One camera's image as it waits for the others': 8-bit BGR at the configured size,
    // and what keeps its pixels when they are still the received message's own.
    struct Payload {
        cv::Mat bgr;
        std::shared_ptr<const void> pixels;
    };
    explicit CameraSetGrouper(size_t cameras);

    // Adds one camera's frame; the set it completes, in camera order, if any.
    std::optional<std::vector<Payload>> Add(size_t camera, int64_t stampNs, Payload payload);
    // Frames dropped without joining a set so far.
    uint64_t Dropped() const { return dropped; }

private:
    struct Frame {
        int64_t stampNs;
        Payload payload;
    };
    static constexpr size_t kKept = 4;

    std::vector<std::deque<Frame>> waiting;
    std::vector<int64_t> lastStamp;
    int64_t periodNs = 100000000;
    bool periodKnown = false;
    uint64_t dropped = 0;
};
