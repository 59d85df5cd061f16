/*
 * Plays several video files as one set of cameras on a common timeline. The constructor opens the
 * files, merges their frame times into one sorted list and notes in `shown` which frame each
 * camera has at each moment. During play, Prepare looks up that row, has Seek decode what is
 * needed and fills the idle buffers, and Publish then flips them all together. Each camera keeps
 * its last decoded payload, which stands in when its file delivers nothing more.
 */
#include "tools/feed/sources/video/VideoFileReplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/videoio.hpp>
#include <stdexcept>

#include "formats/CameraImageFormat.h"
#include "shm/SharedMemory.h"
#include "tools/feed/sources/video/VideoFrames.h"

namespace {

// Used when the file reports no frame rate or one not between 0 and 1000.
constexpr double kFallbackFps = 25;
// Also ends the counting of a stream that would otherwise never stop.
constexpr double kMaxFrames = 1e8;

}  // namespace

// `next` is the reading position and `decoded` the image held: after frame 7 is read they are 8
// and 7. A failed seek can advance `next` while `payload` still holds the older frame.
struct VideoFileReplay::Camera {
    size_t index;
    std::string path;
    cv::VideoCapture capture;
    double fps;
    size_t frames;                 // in the file
    size_t next = 0;               // the frame the capture delivers next
    size_t decoded = SIZE_MAX;     // the frame in `payload`
    std::vector<uint8_t> payload;  // what the camera shows
    bool resizeTold = false;
    bool stopTold = false;

    // Worked out from the index rather than by adding up periods, so rounding does not build up:
    // at 30 fps frame 1 is at 33333333 ns and frame 3 at exactly 100000000 ns.
    KittiTime FrameTime(size_t k) const { return static_cast<KittiTime>(std::llround(k * 1e9 / fps)); }
};

VideoFileReplay::VideoFileReplay(const std::vector<std::string>& files, const FeedOptions& options,
                                 const ArgsParser& config)
    : options(options), width(config.imageWidth), height(config.imageHeight), group(config.camera, kCameraBufferBytes) {
    const std::vector<uint8_t> black = FirstVideoPayload(files.size(), config, group);
    std::vector<KittiTime> ticks;
    for (size_t i = 0; i < files.size(); ++i) {
        auto camera = std::make_unique<Camera>();
        camera->index = i;
        camera->path = files[i];
        const std::string cannot =
            "camera " + std::to_string(i) + ": cannot read video \"" + shm::Printable(files[i]) + "\"";
        if (!camera->capture.open(files[i], cv::CAP_ANY)) throw std::runtime_error(cannot);
        const double fps = camera->capture.get(cv::CAP_PROP_FPS);
        camera->fps = fps > 0 && fps < 1000 ? fps : kFallbackFps;
        double count = camera->capture.get(cv::CAP_PROP_FRAME_COUNT);
        // Written as a negation so that a NaN count fails as well and leads to counting.
        if (!(count >= 1 && count < kMaxFrames)) {
            // A stream that does not say how long it is: counted once through.
            for (count = 0; count < kMaxFrames && camera->capture.grab();) ++count;
            // Counting has used up the capture; opening it again puts it back at frame 0, where
            // `next` says it is.
            camera->capture.open(files[i], cv::CAP_ANY);
        }
        if (count < 1) throw std::runtime_error(cannot + ": it holds no frame");
        camera->frames = static_cast<size_t>(count);
        camera->payload = black;
        for (size_t k = 0; k < camera->frames; ++k) ticks.push_back(camera->FrameTime(k));
        cameras.push_back(std::move(camera));
    }
    // Moments shared by several files become one. Files at 25 and 50 fps give 0 and 40 ms, and 0,
    // 20 and 40 ms, which merge into 0, 20 and 40 ms.
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    // Each moment shows every camera's latest frame up to it.
    std::vector<size_t> latest(cameras.size(), 0);
    // As the ticks ascend, `latest` only ever moves forward. At 20 ms in that example the 50 fps
    // camera is on frame 1 and the 25 fps one still on frame 0.
    for (size_t j = 0; j < ticks.size(); ++j) {
        for (size_t i = 0; i < cameras.size(); ++i) {
            const Camera& camera = *cameras[i];
            while (latest[i] + 1 < camera.frames && camera.FrameTime(latest[i] + 1) <= ticks[j]) ++latest[i];
        }
        shown.push_back(latest);
        timeline.events.push_back({ticks[j], ReplayStream::Camera, j});
    }
    timeline.main = ReplayStream::Camera;
    timeline.mainFrames = ticks.size();
    if (!ticks.empty()) {
        timeline.first = ticks.front();
        timeline.last = ticks.back();
    }
    // Must follow the filling of the timeline, which is reached through *this.
    const std::string pastTheEnd = StartPastTheEnd(*this, options);
    if (!pastTheEnd.empty()) throw std::runtime_error(pastTheEnd);
}

// Defined here because destroying the unique_ptrs needs the complete Camera, which the header only
// declares.
VideoFileReplay::~VideoFileReplay() = default;

void VideoFileReplay::Run(const std::atomic<bool>& stop, ConsoleLines& lines) {
    // Set before playing, because Prepare and Seek use the pointer unchecked.
    console = &lines;
    if (PlayReplay(*this, options, &stop) != 0) throw std::runtime_error("the videos could not be played");
}

bool VideoFileReplay::Seek(Camera& camera, size_t index) {
    if (index == camera.decoded) return true;
    // Frames are only read forwards, so going back means opening the file again. With `next` at 8,
    // frame 10 grabs 8 and 9 and then reads 10, while frame 3 starts over and grabs 0 to 2.
    if (index < camera.next) {
        camera.capture.open(camera.path, cv::CAP_ANY);
        camera.next = 0;
    }
    for (; camera.next < index; ++camera.next) {
        if (!camera.capture.grab()) return false;
    }
    cv::Mat frame;
    if (!camera.capture.read(frame) || frame.empty()) return false;
    ++camera.next;
    // Reached only after a successful read, so on failure the previous image and its index stay
    // paired.
    camera.payload = VideoFramePayload(frame, width, height, camera.index, camera.resizeTold, *console);
    camera.decoded = index;
    return true;
}

bool VideoFileReplay::Prepare(const ReplayEvent& event, std::string&) {
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera& camera = *cameras[i];
        const size_t want = shown[event.frame][i];
        // A file that ended before the others, or cannot deliver the frame, keeps its last image.
        const bool ended = want + 1 == camera.frames && event.time >= camera.FrameTime(camera.frames);
        // Seek stands first so that it runs even for an ended file. A file counts as ended one
        // period after its last frame: with 50 frames at 25 fps the last begins at 1.96 s and the
        // end is at 2 s.
        if ((!Seek(camera, want) || ended) && !camera.stopTold) {
            camera.stopTold = true;
            console->Err("korvane-feed: video: camera " + std::to_string(i) + " (" + shm::Printable(camera.path) +
                         ") stopped delivering after " + std::to_string(camera.next) +
                         " frames; it keeps its last image");
        }
        // Copied even when the camera's frame is unchanged, since after a flip the idle buffer is
        // not the one that received the latest image.
        std::memcpy(group.IdleBuffer(i), camera.payload.data(), camera.payload.size());
    }
    return true;
}

void VideoFileReplay::Publish(const ReplayEvent&) {
    group.Flip();
}

std::string VideoFileReplay::FrameLine(const ReplayEvent& event) const {
    return "video frame " + std::to_string(event.frame + 1);
}
