// Cameras from video files written by OpenCV's writer, played by the feed with the
// replay controls; video devices that cannot be opened.
#include <gtest/gtest.h>

#include <csignal>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "formats/CameraImageFormat.h"
#include "support/PayloadWatch.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TerminalProcess.h"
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

const size_t kImageBytes = EncodeCameraPayload(cv::Mat(48, 64, CV_8UC3)).size();

// The grey level of camera 0's image in a frame the watch saw.
int Level(const Seen& seen) {
    return static_cast<int>(std::lround(cv::mean(DecodeCameraPayload(seen.bytes.data(), 64, 48))[0]));
}

// Which frames of WriteVideo's the watch saw, in order (k for grey level 40 + 20 k).
std::vector<int> FramesSeen(const PayloadWatch& watch) {
    std::vector<int> frames;
    for (const Seen& seen : watch.Of('C')) frames.push_back((Level(seen) - 40 + 10) / 20);
    return frames;
}

TestConfig OneCamera() {
    TestConfigOptions options;
    options.cameras = 1;
    options.mapPath = kMapNotRead;
    return TestConfig(options);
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

TEST(VideoFeed, FilesReplayFromAStartAtASpeedAndInALoop) {
    TempDir folder;
    const std::string video = WriteVideo(folder, "six.avi", cv::Size(64, 48), 6, 10);  // 0 to 0.5 s
    const TestConfig config = OneCamera();
    {
        // From 0.3 s at half the speed: frames 3, 4 and 5, 0.2 s apart.
        PayloadWatch watch(config, kImageBytes);
        ChildProcess feed({FEED_BIN, config.Path(), "--video", video, "--start", "0.3", "--speed", "0.5"});
        watch.Watch([&] { return watch.Count('C') >= 3; });
        ASSERT_EQ(feed.Wait(), 0) << feed.Err();
        ASSERT_EQ(FramesSeen(watch), (std::vector<int>{3, 4, 5})) << feed.Out();
        const std::vector<Seen> frames = watch.Of('C');
        EXPECT_GE(frames[2].at - frames[0].at, 0.3) << "half the speed: twice the spacing";
        for (const char* line : {"video frame 4\n", "video frame 6\n", "frame 6 of 6, 0.500 s of 0.500 s",
                                 "korvane-feed: replayed 3 camera frames"}) {
            EXPECT_NE(feed.Out().find(line), std::string::npos) << line << "\n" << feed.Out();
        }
        EXPECT_EQ(feed.Out().find("video frame 3\n"), std::string::npos) << feed.Out();
    }
    {
        // From 0.4 s in a loop: frames 4 and 5 again and again until stopped.
        PayloadWatch watch(config, kImageBytes);
        watch.Settle();
        ChildProcess feed({FEED_BIN, config.Path(), "--video", video, "--start", "0.4", "--loop"});
        watch.Watch([&] { return watch.Count('C') >= 5; });
        feed.Signal(SIGINT);
        ASSERT_EQ(feed.Wait(), 0) << feed.Err();
        const std::vector<int> frames = FramesSeen(watch);
        ASSERT_GE(frames.size(), 5u) << feed.Out();
        EXPECT_EQ(frames[0], 4);
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(frames[i] == 4 || frames[i] == 5) << i;
        EXPECT_NE(std::find(frames.begin(), frames.end(), 5), frames.end());
        EXPECT_NE(std::count(frames.begin(), frames.end(), 4), 1) << "played again from the start";
    }
    const ProcessResult past = RunProcess({FEED_BIN, config.Path(), "--video", video, "--start", "9"});
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_NE(past.err.find("korvane-feed: video failed: --start 9 s lies past the end of the videos (0.5 s); "
                            "the other sources go on\n"),
              std::string::npos)
        << past.err;
    // A device among the sources is live: the replay controls do not apply.
    const ProcessResult device = RunProcess({FEED_BIN, config.Path(), "--video", "/dev/video0", "--loop"});
    EXPECT_EQ(device.exitCode, 2);
    EXPECT_NE(
        device.err.find("--loop, --start and --speed apply to --kitti replays, --velodyne-pcap and --video files"),
        std::string::npos)
        << device.err;
}

TEST(VideoFeed, SpacePausesAFileReplayAndDotStepsOneFrame) {
    TempDir folder;
    const std::string video = WriteVideo(folder, "slow.avi", cv::Size(64, 48), 6, 2);  // 0 to 2.5 s
    const TestConfig config = OneCamera();
    PayloadWatch watch(config, kImageBytes);
    TerminalProcess feed({FEED_BIN, config.Path(), "--video", video}, TerminalProcess::Job::kForeground);
    watch.Watch([&] { return watch.Count('C') >= 1; });
    ASSERT_GE(watch.Count('C'), 1u) << feed.Output();

    feed.Type(" ");
    ASSERT_TRUE(feed.WaitFor("paused (Space resumes, . steps)")) << feed.Output();
    watch.Poll();
    const std::vector<int> before = FramesSeen(watch);
    // Paused for longer than two frames' spacing: nothing arrives.
    watch.Watch([] { return false; }, 1.2);
    ASSERT_EQ(FramesSeen(watch), before) << feed.Output();
    ASSERT_LT(before.back(), 5) << "paused before the end";

    // One step: the next frame, and no other.
    feed.Type(".");
    watch.Watch([&] { return watch.Count('C') > before.size(); }, 5);
    watch.Watch([] { return false; }, 0.6);
    std::vector<int> stepped = before;
    stepped.push_back(before.back() + 1);
    ASSERT_EQ(FramesSeen(watch), stepped) << feed.Output();
    EXPECT_TRUE(feed.WaitFor("frame " + std::to_string(before.back() + 2) + " of 6")) << feed.Output();

    // Resumed: the rest at its pace, to the end.
    feed.Type(" ");
    watch.Watch([&] { return FramesSeen(watch).back() == 5; });
    EXPECT_EQ(FramesSeen(watch).back(), 5);
    EXPECT_EQ(feed.Wait(), 0) << feed.Output();
    EXPECT_NE(feed.Output().find("video frame 6"), std::string::npos) << feed.Output();
    EXPECT_NE(feed.Output().find("replayed 6 camera frames"), std::string::npos) << feed.Output();
}

TEST(VideoFeed, AVideoDeviceThatCannotBeOpenedIsOneLineAndTheOtherSourcesGoOn) {
    const TestConfig config = OneCamera();
    const struct {
        std::string device;
        std::string line;
    } cases[] = {
        {"/dev/video-none", "camera 0: cannot open video device \"/dev/video-none\": No such file or directory"},
        {"/dev/shm", "camera 0: cannot open video device \"/dev/shm\": not a device"},
        {"/dev/null", "camera 0: \"/dev/null\" is no V4L2 video capture device"},
    };
    for (const auto& c : cases) {
        const ProcessResult alone = RunProcess({FEED_BIN, config.Path(), "--video", c.device});
        EXPECT_EQ(alone.exitCode, 1) << c.device;
        EXPECT_NE(alone.err.find("korvane-feed: video failed: " + c.line + "; the other sources go on\n"),
                  std::string::npos)
            << alone.err;
    }
    // Beside a GPS receiver's file, which plays on.
    TempDir folder;
    const std::string nmea =
        folder.Write("fix.nmea", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    const ProcessResult beside = RunProcess({FEED_BIN, config.Path(), "--video", "/dev/video-none", "--nmea", nmea});
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_NE(beside.err.find("korvane-feed: video failed: camera 0: cannot open video device"), std::string::npos)
        << beside.err;
    EXPECT_NE(beside.out.find("NMEA position 48.1173000 11.5166667"), std::string::npos) << beside.out;
}

TEST(VideoFeed, AOneFrameFileLoopsAtTheFeedsDefaultRate) {
    TempDir folder;
    const std::string video = WriteVideo(folder, "one.avi", cv::Size(64, 48), 1, 25);
    const TestConfig config = OneCamera();
    PayloadWatch watch(config, kImageBytes);
    ChildProcess feed({FEED_BIN, config.Path(), "--video", video, "--loop"});
    watch.Watch([&] { return watch.Count('C') >= 5; });
    feed.Signal(SIGINT);
    ASSERT_EQ(feed.Wait(), 0) << feed.Err();
    const std::vector<Seen> frames = watch.Of('C');
    ASSERT_GE(frames.size(), 5u);
    // Four gaps of 0.1 s at least (a busy machine only makes them longer), not a flag flipped as fast as it can be.
    EXPECT_GE(frames[4].at - frames[0].at, 0.35);
    EXPECT_EQ(FramesSeen(watch), std::vector<int>(frames.size(), 0));
}
