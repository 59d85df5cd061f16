// Cameras from video files written by OpenCV's writer, played by the feed.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "formats/CameraImageFormat.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

// `frames` frames of `size` at `fps`, frame k all of one grey level 40 + 20 k, so that
// which frame a camera shows can be told (motion JPEG keeps a flat image's level).
std::string WriteVideo(const TempDir& folder, const std::string& name, cv::Size size, int frames, double fps) {
    const std::string path = folder.Path() + "/" + name;
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps, size);
    EXPECT_TRUE(writer.isOpened()) << path;
    for (int k = 0; k < frames; ++k) writer.write(cv::Mat(size, CV_8UC3, cv::Scalar::all(40 + 20 * k)));
    return path;
}

}  // namespace

TEST(VideoFeed, FilesPlayAtTheirFrameRateResizedAndAFrozenCameraKeepsItsLastImage) {
    TempDir folder;
    // Camera 0 at the configured size, 5 frames at 10 fps; camera 1 larger, 2 frames at
    // 5 fps: it stops first, then keeps its last image while camera 0 plays on.
    const std::string first = WriteVideo(folder, "first.avi", cv::Size(64, 48), 5, 10);
    const std::string second = WriteVideo(folder, "second.avi", cv::Size(128, 96), 2, 5);
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    TestConfig config(options);
    const ProcessResult run = RunProcess({FEED_BIN, config.Path(), "--video", first, "--video", second});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("video: camera 1: resized from 128 x 96 to 64 x 48\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("camera 0: resized"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("video frame 5\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("korvane-feed: video: camera 1 (" + second +
                           ") stopped delivering after 2 frames; it keeps its last image\n"),
              std::string::npos)
        << run.err;
    // The last images, in the buffers the flag names: camera 0's fifth frame, camera 1's second.
    const ProducerGroup buffers(config.camera, kCameraBufferBytes);
    for (const auto& [pair, level] : {std::pair{0, 40 + 20 * 4}, std::pair{1, 40 + 20 * 1}}) {
        const cv::Mat image = DecodeCameraPayload(buffers.Buffer(pair, buffers.LoadFlag()), 64, 48);
        EXPECT_NEAR(cv::mean(image)[0], level, 3) << "camera " << pair;
    }

    const ProcessResult unreadable = RunProcess({FEED_BIN, config.Path(), "--video", folder.Path() + "/none.avi"});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_NE(unreadable.err.find("korvane-feed: video failed: camera 0: cannot read video \"" + folder.Path() +
                                  "/none.avi\"; the other sources go on"),
              std::string::npos)
        << unreadable.err;
}
