/*
 * Plays video files and V4L2 devices into the cameras' shared memory. The constructor opens each
 * source and gives it a black payload; Run then starts one Read thread per camera and polls their
 * results. Readers replace payloads and raise frame counts under the mutex, and Run compares those
 * counts with the ones it last saw to decide when to publish. Run returns on a stop request or
 * once all cameras have ended, after joining its readers.
 */
#include "tools/feed/sources/video/VideoSource.h"

#include <chrono>
#include <opencv2/videoio.hpp>
#include <stdexcept>
#include <thread>

#include "formats/CameraImageFormat.h"
#include "shm/SharedMemory.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/sources/video/VideoDeviceFault.h"
#include "tools/feed/sources/video/VideoFrames.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrozen = std::chrono::seconds(1);

}  // namespace

// While Run is active, payload, frames, ended and last are shared between a reader and the polling
// loop and need the mutex; capture is used by its reader alone.
struct VideoSource::Camera {
    size_t index;
    std::string source;
    bool device;  // a V4L2 device, which has no end
    cv::VideoCapture capture;
    double fps;
    std::vector<uint8_t> payload;  // what the camera shows
    uint64_t frames = 0;
    bool ended = false;
    // Starts at construction, so a device that never delivers a frame is also reported as stopped.
    Clock::time_point last = Clock::now();
};

VideoSource::VideoSource(const std::vector<std::string>& sources, const ArgsParser& config)
    : width(config.imageWidth), height(config.imageHeight), group(config.camera, kCameraBufferBytes) {
    const std::vector<uint8_t> black = FirstVideoPayload(sources.size(), config, group);
    for (size_t i = 0; i < sources.size(); ++i) {
        auto camera = std::make_unique<Camera>();
        camera->index = i;
        camera->source = sources[i];
        camera->device = VideoFromDevice(sources[i]);
        const std::string named = "camera " + std::to_string(i) + ": ";
        if (camera->device) {
            const std::string fault = VideoDeviceFault(sources[i]);
            if (!fault.empty()) {
                throw std::runtime_error(named + "cannot open video device \"" + shm::Printable(sources[i]) +
                                         "\": " + fault);
            }
            if (!camera->capture.open(sources[i], cv::CAP_V4L2)) {
                throw std::runtime_error(named + "\"" + shm::Printable(sources[i]) +
                                         "\" is no V4L2 video capture device");
            }
        } else if (!camera->capture.open(sources[i], cv::CAP_ANY)) {
            throw std::runtime_error(named + "cannot read video \"" + shm::Printable(sources[i]) + "\"");
        }
        const double fps = camera->capture.get(cv::CAP_PROP_FPS);
        // A rate of zero, below zero, NaN or 1000 and up falls back to 25, which also keeps the
        // division in Read valid.
        camera->fps = fps > 0 && fps < 1000 ? fps : 25;
        camera->payload = black;
        cameras.push_back(std::move(camera));
    }
}

// Defined here, where Camera is complete, because destroying the unique_ptr elements needs the
// full type.
VideoSource::~VideoSource() = default;

void VideoSource::Read(Camera& camera, const std::atomic<bool>& stop, ConsoleLines& console) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / camera.fps));
    auto due = Clock::now();
    bool resizeTold = false;
    cv::Mat frame;
    while (!stop) {
        if (!camera.device) {
            // A file at its frame rate, in short sleeps so that a stop ends it promptly.
            while (!stop && Clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Limits catching up to one period: at 25 fps (40 ms), after a 200 ms stall the next
            // frame is due 40 ms ago rather than 160, so lost time is not made up in a long burst.
            due = std::max(due + period, Clock::now() - period);
        }
        if (!camera.capture.read(frame) || frame.empty()) {
            // A failed read ends a file, but a device is tried again after a short pause until the
            // stop.
            if (!camera.device) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Converted before the lock is taken, so slow image work does not hold up Run or the other
        // readers.
        std::vector<uint8_t> payload = VideoFramePayload(frame, width, height, camera.index, resizeTold, console);
        std::lock_guard<std::mutex> lock(mutex);
        camera.payload = std::move(payload);
        ++camera.frames;
        camera.last = Clock::now();
    }
    std::lock_guard<std::mutex> lock(mutex);
    camera.ended = true;
}

void VideoSource::Run(const std::atomic<bool>& stop, ConsoleLines& console) {
    std::atomic<bool> readersStop{false};
    std::vector<std::thread> readers;
    for (const auto& camera : cameras) {
        // Capturing the vector element by reference is sound because cameras is not changed after
        // construction and the threads are joined before Run returns.
        readers.emplace_back([this, &camera, &readersStop, &console] { Read(*camera, readersStop, console); });
    }
    std::vector<uint64_t> published(cameras.size(), 0);
    std::vector<bool> frozenTold(cameras.size(), false);
    uint64_t flips = 0;
    bool allEnded = false;
    while (!stop && !allEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<std::vector<uint8_t>> payloads;
        bool news = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Ended flags and counts are read under one lock, so the pass that finds all cameras
            // ended still publishes their final frames.
            allEnded = true;
            const auto now = Clock::now();
            for (size_t i = 0; i < cameras.size(); ++i) {
                Camera& camera = *cameras[i];
                allEnded = allEnded && camera.ended;
                // Frames arriving between two polls merge: a count going from 3 to 5 gives one
                // publication, with the newest image.
                news = news || camera.frames != published[i];
                published[i] = camera.frames;
                if ((camera.ended || now - camera.last > kFrozen) && !frozenTold[i]) {
                    frozenTold[i] = true;
                    console.Err("korvane-feed: video: camera " + std::to_string(i) + " (" +
                                shm::Printable(camera.source) + ") stopped delivering after " +
                                std::to_string(camera.frames) + " frames; it keeps its last image");
                } else if (!camera.ended && now - camera.last <= kFrozen) {
                    // Rearms the message once a device delivers again, so a later stall is told
                    // anew; an ended camera stays told.
                    frozenTold[i] = false;
                }
                payloads.push_back(camera.payload);
            }
        }
        if (!news) continue;
        // Works on copies with the mutex released, so readers can store new frames meanwhile.
        group.PublishAll(payloads);
        console.Out("video frame " + std::to_string(++flips));
    }
    readersStop = true;
    for (std::thread& reader : readers) reader.join();
}
