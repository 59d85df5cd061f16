#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/LiveSource.h"
#include "tools/feed/core/ProducerGroup.h"

// Cameras from video devices (/dev/videoN, through V4L2) or video files, camera i from
// the i-th source, through OpenCV's video input: each read on a thread of its own
// (files at their frame rate), converted to the camera payload at the configured size
// (a different size is resized, told once per camera), and all cameras published
// together whenever one has a new frame ("video frame N"). A camera that stops
// delivering keeps its last image, told once; the source ends when every file has
// played through.
class VideoSource : public LiveSource {
public:
    // Opens every source; throws std::runtime_error naming the one that cannot be read.
    VideoSource(const std::vector<std::string>& sources, const ArgsParser& config);
    ~VideoSource() override;
    std::string Name() const override { return "video"; }
    void Run(const std::atomic<bool>& stop, ConsoleLines& console) override;

private:
    struct Camera;
    void Read(Camera& camera, const std::atomic<bool>& stop, ConsoleLines& console);

    int width;
    int height;
    ProducerGroup group;
    std::vector<std::unique_ptr<Camera>> cameras;
    std::mutex mutex;  // the cameras' payloads and counts
};
