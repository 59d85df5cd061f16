#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/LiveSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/ReplayPlayer.h"

// Cameras from video files, camera i from the i-th, played by the replay player beside
// the other live sources: each file at its frame rate, with --loop, --start, --speed,
// Space, "." and the progress line. A frame of the replay is every moment at which one
// of the files has a new frame; all cameras are published together then ("video frame
// N", N counted from the files' start). A different size is resized, told once per
// camera; a file that ends before the others, or stops decoding, keeps its last image,
// told once.
class VideoFileReplay : public LiveSource, public ReplayPublisher {
public:
    // Opens every file and counts its frames; throws std::runtime_error naming the one
    // that cannot be read, or saying that --start lies past the end.
    VideoFileReplay(const std::vector<std::string>& files, const FeedOptions& options, const ArgsParser& config);
    ~VideoFileReplay() override;

    std::string Name() const override { return "video"; }
    void Run(const std::atomic<bool>& stop, ConsoleLines& console) override;

    const ReplayTimeline& Timeline() const override { return timeline; }
    bool Prepare(const ReplayEvent& event, std::string& why) override;
    void Publish(const ReplayEvent& event) override;
    std::string FrameLine(const ReplayEvent& event) const override;
    std::string What() const override { return "videos"; }

private:
    struct Camera;
    // Decodes frame `index` of a camera into its payload (reading on, or from the start
    // again); false when the file delivers no such frame.
    bool Seek(Camera& camera, size_t index);

    const FeedOptions& options;
    int width;
    int height;
    ProducerGroup group;
    std::vector<std::unique_ptr<Camera>> cameras;
    ReplayTimeline timeline;
    std::vector<std::vector<size_t>> shown;  // by replay frame, the frame each camera shows
    ConsoleLines* console = nullptr;
};
