// korvane-feed --kitti and --record: drives written by the test played into shared
// memory and watched there as the viewer would see them, recordings replayed, and the
// terminal's pause and step keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "config/ArgsParser.h"
#include "shm/SHMManager.h"
#include "support/KittiDriveFixture.h"
#include "support/PayloadWatch.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TempFile.h"
#include "support/TerminalProcess.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/kitti/OxtsRecord.h"

namespace {

const std::string kFeed = FEED_BIN;
constexpr int kWidth = 64, kHeight = 48;
// Found by encoding an image of the right size. The pixels are left uninitialised because nothing
// but the length is used, which relies on the payload's size depending on the dimensions and not
// on the picture.
const size_t kImageBytes = EncodeCameraPayload(cv::Mat(kHeight, kWidth, CV_8UC3)).size();

// Four floats a point. The seed moves x and y, so payloads built from different seeds differ:
// Points(5, 2) has x from 2 to 6 and y at -2.
std::vector<float> Points(size_t count, float seed) {
    std::vector<float> values(count * 4);
    for (size_t i = 0; i < count; ++i) {
        values[i * 4] = seed + static_cast<float>(i);
        values[i * 4 + 1] = -seed;
        values[i * 4 + 2] = 0.01f * static_cast<float>(i);
        values[i * 4 + 3] = 0.5f;
    }
    return values;
}

// Uses the feed's own FillLidarFrame, so an expected frame is thinned and padded just as the
// published one is. These tests therefore check transport, order and timing, not the layout of the
// frame.
std::vector<uint8_t> LidarPayload(const std::vector<float>& points) {
    std::vector<uint8_t> frame(kLidarFrameBytes);
    FillLidarFrame(points, frame.data());
    return frame;
}

// 40 x 30 pixels, smaller than the configured 64 x 48, so that the feed has to resize. OpenCV
// orders the colour blue, green, red: the shade sets blue against green, and the disc is red.
cv::Mat Picture(int shade) {
    cv::Mat image(30, 40, CV_8UC3, cv::Scalar(shade, 255 - shade, 40));
    cv::circle(image, {20, 15}, 8, cv::Scalar(0, 0, 255), -1);
    return image;
}

// Both cameras' payloads for one frame, as the feed resizes and encodes the pictures.
std::vector<uint8_t> CameraPayloads(const KittiDriveFixture& drive, size_t frame) {
    std::vector<uint8_t> bytes;
    for (const char* camera : {"image_00", "image_01"}) {
        const std::vector<uint8_t> one = EncodeCameraPayload(
            LoadCameraImage(drive.Path() + "/" + camera + "/data/" + KittiFrameName(frame, ".png"), kWidth, kHeight));
        // The second camera's bytes follow the first's, since the watch is compared with both
        // cameras' payloads as one block.
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

std::string OxtsLine(double latitude, double longitude) {
    // These are the first nine numbers of an OXTS line, with altitude 112.5, yaw 1.25 and forward
    // speed 8.5 at the places the record takes them from. Those three are exact in binary.
    std::string line = std::to_string(latitude) + " " + std::to_string(longitude) + " 112.5 0 0 1.25 0 0 8.5";
    // Starts at 9 because nine numbers are there already; 21 zeros make up the 30 without which
    // the line would be refused.
    for (int i = 9; i < 30; ++i) line += " 0";
    return line;
}

// The payload is the record's memory as it stands, so the expected bytes are copied from the
// object and not built field by field.
std::vector<uint8_t> PositionPayload(const std::string& line) {
    const VehicleMetadata record = MetadataFromOxts(line);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

// A drive with every stream: LiDAR at 0, 0.6 and 1.2 s, both cameras at 0.2 (camera 1 a
// little later) and 0.8 s, positions at 0.4 and 1.0 s.
struct FullDrive {
    // The body may use `lidar` and `oxts` although they are declared last: members are initialised
    // before the constructor's body runs.
    FullDrive() {
        drive.AddLidar({0.0, 0.6, 1.2}, lidar);
        drive.AddImages(0, {0.2, 0.8}, {Picture(10), Picture(200)});
        drive.AddImages(1, {0.21, 0.8}, {Picture(90), Picture(150)});
        drive.AddOxts({0.4, 1.0}, oxts);
    }
    KittiDriveFixture drive;
    // 20000 points are more than a frame takes, so this scan also exercises the thinning; the
    // other two fit as they are.
    std::vector<std::vector<float>> lidar = {Points(20000, 1), Points(5, 2), Points(100, 3)};
    std::vector<std::string> oxts = {OxtsLine(49.015, 8.434), OxtsLine(49.0151, 8.4341)};
};

// Counts line ends, so a message without a final newline would not be counted.
int ErrLines(const std::string& err) {
    return static_cast<int>(std::count(err.begin(), err.end(), '\n'));
}

}  // namespace

TEST(KittiReplay, PublishesEveryStreamInOrderAtItsRecordedTimes) {
    TestConfig config;
    FullDrive full;
    // Set up before the feed starts, so that the first payload, due at 0 s, is not missed.
    PayloadWatch watch(config, kImageBytes);
    ChildProcess feed({kFeed, "--kitti", full.drive.Path(), config.Path()});
    // Seven payloads: three scans, two camera frames and two positions.
    watch.Watch([&] { return watch.seen.size() >= 7; });
    ASSERT_EQ(feed.Wait(), 0) << feed.Err();
    // The drive's 20000-point scan, told once for the whole replay.
    EXPECT_EQ(feed.Err(), "korvane-feed: velodyne_points: thinned from 20000 to 14976 points\n");
    EXPECT_NE(feed.Out().find("korvane-feed: replayed 3 LiDAR frames"), std::string::npos) << feed.Out();
    EXPECT_NE(feed.Out().find("frame 3 of 3, 1.200 s of 1.200 s"), std::string::npos) << feed.Out();

    // In order of time across the streams. A camera frame is due when the later of its two
    // pictures is, so the first one stands at 0.21 s and not at 0.2.
    const struct {
        char device;
        double at;
        std::vector<uint8_t> bytes;
    } expected[] = {
        {'L', 0.0, LidarPayload(full.lidar[0])},   {'C', 0.21, CameraPayloads(full.drive, 0)},
        {'P', 0.4, PositionPayload(full.oxts[0])}, {'L', 0.6, LidarPayload(full.lidar[1])},
        {'C', 0.8, CameraPayloads(full.drive, 1)}, {'P', 1.0, PositionPayload(full.oxts[1])},
        {'L', 1.2, LidarPayload(full.lidar[2])},
    };
    ASSERT_EQ(watch.seen.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(watch.seen[i].device, expected[i].device) << i;
        // EXPECT_TRUE on == instead of EXPECT_EQ, which would print both payloads byte by byte
        // when they differ.
        EXPECT_TRUE(watch.seen[i].bytes == expected[i].bytes) << i;
        // The recorded spacing, give or take a loaded machine's scheduling.
        EXPECT_NEAR(watch.seen[i].at - watch.seen[0].at, expected[i].at, 0.12) << i;
    }
}

TEST(KittiReplay, StartSpeedAndLoop) {
    TestConfig config;
    FullDrive full;
    {
        // From 0.5 s at twice the speed: LiDAR 1, camera 1, position 1, LiDAR 2, 0.1 s apart.
        PayloadWatch watch(config, kImageBytes);
        // Starting at 0.5 s leaves the events at 0.6, 0.8, 1.0 and 1.2 s, and their spacing of 0.2
        // s halves at speed 2.
        ChildProcess feed({kFeed, "--kitti", full.drive.Path(), config.Path(), "--start", "0.5", "--speed", "2"});
        watch.Watch([&] { return watch.seen.size() >= 4; });
        ASSERT_EQ(feed.Wait(), 0) << feed.Err();
        ASSERT_EQ(watch.seen.size(), 4u);
        const char devices[] = {'L', 'C', 'P', 'L'};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(watch.seen[i].device, devices[i]) << i;
            EXPECT_NEAR(watch.seen[i].at - watch.seen[0].at, 0.1 * i, 0.06) << i;
        }
        // Scan 1 comes first: the start skips what was recorded earlier and does not publish scan
        // 0 late.
        EXPECT_TRUE(watch.seen[0].bytes == LidarPayload(full.lidar[1]));
    }
    {
        // From 1.1 s, looping: only the last LiDAR frame, again and again, until stopped.
        PayloadWatch watch(config, kImageBytes);
        // The replay in the block above has already used the same shared memory, so the watch
        // settles before the second feed starts.
        watch.Settle();
        // Scan 2 at 1.2 s is the one event after 1.1 s, so each further round must return to
        // --start and not to the beginning of the drive; the other devices must not appear.
        ChildProcess feed({kFeed, "--kitti", full.drive.Path(), config.Path(), "--start", "1.1", "--loop"});
        watch.Watch([&] { return watch.Count('L') >= 3; });
        // The loop has no end of its own. SIGINT must finish it in an orderly way, with exit code
        // 0 and the closing line that is checked last.
        feed.Signal(SIGINT);
        ASSERT_EQ(feed.Wait(), 0) << feed.Err();
        ASSERT_GE(watch.Count('L'), 3u);
        for (const Seen& s : watch.seen) {
            EXPECT_EQ(s.device, 'L');
            EXPECT_TRUE(s.bytes == LidarPayload(full.lidar[2]));
        }
        EXPECT_NE(feed.Out().find("korvane-feed: replayed"), std::string::npos) << feed.Out();
    }
}

TEST(KittiReplay, BadInputIsOneLineAndTheReplayGoesOnWherePossible) {
    TestConfig config;
    // A copy of the test's configuration whose map has no buffer names. It still loads, but gives
    // positions no place to go.
    nlohmann::json noMap;
    std::ifstream(config.Path()) >> noMap;
    noMap["map"]["buffer_names"] = nlohmann::json::array();
    const TempFile noMapConfig(noMap.dump(), ".json");
    const std::vector<std::string> oxts = {OxtsLine(49.0, 8.4), OxtsLine(49.1, 8.5), OxtsLine(49.2, 8.6)};

    // An empty `make` means that the path passed to the feed does not exist, and an empty
    // `configPath` selects the ordinary configuration. `lines` holds pieces of the messages, and
    // several pieces may belong to one line.
    const struct {
        const char* name;
        std::function<void(const KittiDriveFixture&)> make;
        std::vector<std::string> extraArgs;
        int exitCode;
        std::vector<std::string> lines;  // each error line, in order
        const char* played;              // what the closing line says, for exit 0
        const std::string* configPath;
    } cases[] = {
        {"missing folder", nullptr, {}, 1, {"is missing or not a folder"}, nullptr, nullptr},
        {"empty drive", [](const KittiDriveFixture&) {}, {}, 1, {"nothing to replay in"}, nullptr, nullptr},
        {"no LiDAR timestamps",
         [&](const KittiDriveFixture& d) {
             // A scan without any timestamps file: the LiDAR stream cannot be timed and is left
             // out, while the positions still play.
             d.Write("velodyne_points/data/0000000000.bin", std::string(32, '\0'));
             d.AddOxts({0.0, 0.05, 0.1}, oxts);
         },
         {},
         0,
         {"velodyne_points skipped: missing timestamps"},
         "replayed 3 position frames",
         nullptr},
        {"bad timestamps line",
         [&](const KittiDriveFixture& d) {
             d.AddOxts({0.0, 0.05}, oxts);
             // Overwrites the timestamps that AddOxts has just written, so the order of these two
             // calls matters.
             d.Write("oxts/timestamps.txt", KittiTimeLine(0) + "\nyesterday\n");
         },
         {},
         0,
         {"oxts: timestamps", "line 2: expected", "frame 1 does not play"},
         "replayed 1 position frames",
         nullptr},
        {"frames that cannot be read",
         [&](const KittiDriveFixture& d) {
             // Four times but two scans. Frame 1 is then overwritten with 40 bytes, two and a half
             // points, and frame 3 gets a valid file of one point. Frame 2 has none. So 3 files
             // stand against 4 times, frames 0 and 3 play, and 1 and 2 are skipped.
             d.AddLidar({0.0, 0.05, 0.1, 0.15}, {Points(3, 1), Points(3, 2)});
             d.Write("velodyne_points/data/0000000001.bin", std::string(40, '\1'));  // not whole points
             d.Write("velodyne_points/data/0000000003.bin", std::string(16, '\0'));
         },
         {},
         0,
         {"velodyne_points: 4 timestamps for 3 .bin files in data/; the times without a file are skipped",
          "LiDAR frame 1 skipped: LiDAR file", "not a whole number of 16-byte", "LiDAR frame 2 skipped: cannot read"},
         "replayed 2 LiDAR frames, 2 LiDAR skipped",
         nullptr},
        {"fewer times than files",
         [&](const KittiDriveFixture& d) {
             // The reverse of the case above: the third scan has no time, so it can never be due.
             d.AddLidar({0.0, 0.05}, {Points(3, 1), Points(3, 2), Points(3, 3)});
         },
         {},
         0,
         {"velodyne_points: 2 timestamps for 3 .bin files in data/; the files without a time do not play"},
         "replayed 2 LiDAR frames",
         nullptr},
        {"times out of order",
         [&](const KittiDriveFixture& d) {
             // Both 0.0 and 0.05 are earlier than the 0.1 before them, which makes 2, although
             // 0.05 is later than its direct neighbour. The frames are sorted by time, and all
             // three play.
             d.AddOxts({0.1, 0.0, 0.05}, {oxts[0], oxts[1], oxts[2]});
         },
         {},
         0,
         {"oxts: timestamps", "2 times are earlier than one before them, the first on line 2; the frames play in time"},
         "replayed 3 position frames",
         nullptr},
        {"every frame unreadable",
         [&](const KittiDriveFixture& d) {
             // Files of 3 and 5 bytes hold no whole point. When nothing at all could be played the
             // exit code is 1, where a partly skipped drive gives 0.
             d.AddLidar({0.0, 0.05}, {Points(3, 1), Points(3, 2)});
             d.Write("velodyne_points/data/0000000000.bin", std::string(3, '\1'));
             d.Write("velodyne_points/data/0000000001.bin", std::string(5, '\1'));
         },
         {},
         1,
         {"LiDAR frame 0 skipped", "LiDAR frame 1 skipped", "nothing was replayed: every frame was skipped"},
         nullptr,
         nullptr},
        {"unreadable image and OXTS line",
         [&](const KittiDriveFixture& d) {
             d.AddImages(0, {0.0, 0.05}, {Picture(1), Picture(2)});
             // The file has the right name and the wrong contents, so it is found when the drive
             // is listed and fails when the image is decoded.
             d.Write("image_00/data/0000000001.png", "not a png");
             d.AddOxts({0.0, 0.05}, {oxts[0], "49.0 8.4"});
         },
         {},
         0,
         {"camera frame 1 skipped: cannot read image", "position frame 1 skipped:", "2 numbers, an OXTS record has 30"},
         "replayed 1 camera frames",
         nullptr},
        {"no device for a stream",
         [&](const KittiDriveFixture& d) {
             // Three cameras for a configuration with two devices, and positions for one without a
             // map pair. Each stream without a device is named once, and the others play.
             d.AddLidar({0.0}, {Points(3, 1)});
             d.AddOxts({0.0}, {oxts[0]});
             d.AddImages(0, {0.0}, {Picture(1)});
             d.AddImages(1, {0.0}, {Picture(1)});
             d.AddImages(2, {0.0}, {Picture(1)});
         },
         {},
         0,
         {"image_02 skipped: the configuration has 2 camera devices",
          "oxts skipped: the configuration names no map buffer pair"},
         "replayed 1 LiDAR frames",
         &noMapConfig.Path()},
        {"start past the end",
         [&](const KittiDriveFixture& d) {
             // A start behind the last event would replay nothing, so it is refused with the
             // drive's real length instead of ending silently.
             d.AddOxts({0.0, 0.1}, {oxts[0], oxts[1]});
         },
         {"--start", "5"},
         1,
         {"--start 5 s lies past the end of the drive (0.1 s)"},
         nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        KittiDriveFixture drive;
        if (c.make) c.make(drive);
        // "nowhere" is never created, which gives the first case its missing folder. The choice of
        // configuration follows the same pattern of a null pointer meaning the default.
        std::vector<std::string> args = {kFeed, "--kitti", c.make ? drive.Path() : drive.Path() + "/nowhere",
                                         c.configPath ? *c.configPath : config.Path()};
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        const ProcessResult result = RunProcess(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
        size_t from = 0;
        for (const auto& line : c.lines) {
            const size_t found = result.err.find(line, from);
            EXPECT_NE(found, std::string::npos) << c.name << ": \"" << line << "\" in\n" << result.err;
            // The next search starts at this hit and not behind it, so the pieces must come in
            // order but may lie on the same line.
            if (found != std::string::npos) from = found;
        }
        // Every fault is one line.
        EXPECT_LE(ErrLines(result.err), static_cast<int>(c.lines.size())) << c.name << "\n" << result.err;
        // The number of pieces is an upper limit because several can share a line. At least one
        // line must be there, as each of these cases has something to tell.
        EXPECT_GE(ErrLines(result.err), 1) << c.name;
        if (c.played) {
            EXPECT_NE(result.out.find(c.played), std::string::npos) << c.name << "\n" << result.out;
        }
    }
}

TEST(KittiRecording, AReplayOfARecordingPublishesTheSamePayloads) {
    TestConfig config;
    TempDir folder;
    const std::string recording = folder.Path() + "/drive";
    // The temporary vector lives until the end of the full expression, long enough for std::string
    // to copy its bytes. 20000 points of 16 bytes again exceed what a frame holds.
    const std::string binA =
        folder.Write("a.bin", std::string(reinterpret_cast<const char*>(Points(20000, 1).data()), 20000 * 16));
    const std::string binB =
        folder.Write("b.bin", std::string(reinterpret_cast<const char*>(Points(7, 2).data()), 7 * 16));
    const std::string positions = folder.Write("positions.txt", "47.1 9.5\n47.1001 9.5002\n0 0\n");
    const std::string image = TestDataPath("images/aero1.jpg");

    // What the producer publishes, seen beside the recorder.
    PayloadWatch live(config, kImageBytes);
    ChildProcess recorder({kFeed, "--record", recording, config.Path()});
    // The producer may start only when the recorder is attached, or the first tick could be over
    // before anybody records it.
    ASSERT_TRUE(recorder.WaitFor("recording into")) << recorder.Err();
    // Two scans for three ticks, so the LiDAR input is used from the start again, while the three
    // positions are used once each.
    ChildProcess producer({kFeed, config.Path(), "--lidar", binA, "--lidar", binB, "--camera", image, "--positions",
                           positions, "--rate", "8", "--frames", "3"});
    // Three ticks with one payload for LiDAR, cameras and position each make nine.
    live.Watch([&] { return live.seen.size() >= 9; });
    ASSERT_EQ(producer.Wait(), 0) << producer.Err();
    // Time for the recorder to pick up the last tick, which may have been published just before
    // the producer ended; after SIGINT it would be lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    recorder.Signal(SIGINT);
    ASSERT_EQ(recorder.Wait(), 0) << recorder.Err();
    EXPECT_NE(recorder.Out().find("recorded 3 LiDAR frames, 3 camera frames, 3 positions"), std::string::npos)
        << recorder.Out() << recorder.Err() << producer.Out();
    ASSERT_EQ(live.seen.size(), 9u);

    // The recording in the KITTI layout: a whole frame per .bin, lossless images.
    std::ifstream bin(recording + "/velodyne_points/data/0000000000.bin", std::ios::binary | std::ios::ate);
    // Opened at its end, so tellg is the file's size. The recorder stores the frame at its full
    // fixed size, even when the scan had fewer points.
    EXPECT_EQ(static_cast<uint64_t>(bin.tellg()), kLidarFrameBytes);
    // Frame 2 of the second camera is the last image written, and it must decode: a recording cut
    // off by the signal would show here.
    EXPECT_FALSE(cv::imread(recording + "/image_01/data/0000000002.png").empty());
    std::string line;
    std::ifstream times(recording + "/oxts/timestamps.txt");
    int count = 0;
    while (std::getline(times, line)) ++count;
    EXPECT_EQ(count, 3);

    // A second watch on the same memory, which still holds the producer's last payloads, hence the
    // call to Settle before the replay starts.
    PayloadWatch replayed(config, kImageBytes);
    replayed.Settle();
    ChildProcess replay({kFeed, "--kitti", recording, config.Path()});
    replayed.Watch([&] { return replayed.seen.size() >= 9; });
    ASSERT_EQ(replay.Wait(), 0) << replay.Err();
    // Silent, without the line about thinning: the recorded scans were thinned when they were
    // first published and now fit as they are.
    EXPECT_EQ(replay.Err(), "");
    ASSERT_EQ(replayed.seen.size(), live.seen.size());
    // The three devices of one tick are published at one instant, so a watcher may meet
    // them in any order: every device's own frames are compared, in order and in time.
    for (const char device : {'L', 'C', 'P'}) {
        const std::vector<Seen> want = live.Of(device), got = replayed.Of(device);
        ASSERT_EQ(got.size(), want.size()) << device;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_TRUE(got[i].bytes == want[i].bytes) << device << " " << i;
            // Times are taken relative to the first payload of each run, whichever device it came
            // from, as the two runs started at different moments.
            EXPECT_NEAR(got[i].at - replayed.seen[0].at, want[i].at - live.seen[0].at, 0.12) << device << " " << i;
        }
    }

    // A second recording into the same folder would mix two drives: refused, nothing lost.
    const ProcessResult again = RunProcess({kFeed, "--record", recording, config.Path()});
    // Exit code 1 alone would not show that the old data survived, so the first scan's size is
    // checked again.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already holds a recording"), std::string::npos) << again.err;
    std::ifstream still(recording + "/velodyne_points/data/0000000000.bin", std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<uint64_t>(still.tellg()), kLidarFrameBytes);
}

TEST(KittiReplay, SpacePausesAndResumesAndDotStepsOneFrame) {
    TestConfig config;
    KittiDriveFixture drive;
    std::vector<std::vector<float>> frames;
    std::vector<double> seconds;
    // Scans at 0, 0.8, 1.6, 2.4, 3.2 and 4.0 s. The wide spacing leaves time to type keys between
    // two frames.
    for (int k = 0; k < 6; ++k) {
        frames.push_back(Points(10, static_cast<float>(k)));
        seconds.push_back(0.8 * k);
    }
    drive.AddLidar(seconds, frames);
    drive.AddOxts({0.1, 0.9, 1.7, 2.5}, {OxtsLine(49, 8), OxtsLine(49.1, 8), OxtsLine(49.2, 8), OxtsLine(49.3, 8)});
    PayloadWatch watch(config, kImageBytes);
    // The feed needs a terminal and must be its foreground job, as it reads keys only then.
    TerminalProcess feed({kFeed, "--kitti", drive.Path(), config.Path()}, TerminalProcess::Job::kForeground);
    watch.Watch([&] { return watch.Count('L') >= 1; });
    ASSERT_EQ(watch.Count('L'), 1u) << feed.Output();

    // Typed as soon as the first scan is seen. The checks after the step rely on the pause taking
    // hold before the position recorded at 0.1 s.
    feed.Type(" ");
    ASSERT_TRUE(feed.WaitFor("paused (Space resumes, . steps)")) << feed.Output();
    // Remembered as a number so that the wait below can show that nothing was added to it.
    const size_t pausedAt = watch.seen.size();
    // Paused for longer than two frames' spacing: nothing arrives.
    watch.Watch([] { return false; }, 2.0);
    EXPECT_EQ(watch.seen.size(), pausedAt) << feed.Output();

    // One step: the next LiDAR frame with the latest position recorded up to the LiDAR
    // frame after it (the one before it would be replaced at once, and two flips of the
    // flag would hide both).
    feed.Type(".");
    // The step publishes scan 1, recorded at 0.8 s. The next scan is at 1.6 s, and the last
    // position before that is the one at 0.9 s with latitude 49.1.
    watch.Watch([&] { return watch.Count('L') >= 2; }, 5);
    // The condition never holds, so the watch runs its full second. A step that published more
    // than one scan, or simply resumed the replay, would be caught here.
    watch.Watch([] { return false; }, 1.0);
    // (Published microseconds apart, they may meet in one poll of the watch, in either order.)
    ASSERT_EQ(watch.Count('L'), 2u) << feed.Output();
    ASSERT_EQ(watch.Count('P'), 1u) << feed.Output();
    // Starts at 1 because entry 0 is the scan from before the pause.
    for (size_t i = 1; i < watch.seen.size(); ++i) {
        const std::vector<uint8_t> expected =
            watch.seen[i].device == 'L' ? LidarPayload(frames[1]) : PositionPayload(OxtsLine(49.1, 8));
        EXPECT_TRUE(watch.seen[i].bytes == expected) << watch.seen[i].device;
    }
    // The clock has moved to the last event published, the position at 0.9 s, and not just to the
    // scan at 0.8 s. 4.000 s is the sixth scan's time.
    EXPECT_TRUE(feed.WaitFor("frame 2 of 6, 0.900 s of 4.000 s")) << feed.Output();

    // Resumed: the rest at its pace, to the end.
    feed.Type(" ");
    // Four scans are left, the last one 3.1 s after the point where the replay was paused, so 10 s
    // is ample.
    watch.Watch([&] { return watch.Count('L') >= 6; }, 10);
    EXPECT_EQ(watch.Count('L'), 6u);
    EXPECT_EQ(feed.Wait(), 0);
    EXPECT_TRUE(watch.seen.back().bytes == LidarPayload(frames[5]));
    // On a terminal the progress line is rewritten in place.
    EXPECT_NE(feed.Output().find("\r"), std::string::npos);
    // The sequence clears the rest of the line. Without it, a shorter progress text would leave
    // the tail of the longer one before it on the screen.
    EXPECT_NE(feed.Output().find("\033[K"), std::string::npos);
    EXPECT_NE(feed.Output().find("replayed 6 LiDAR frames"), std::string::npos) << feed.Output();
}

TEST(KittiReplay, ABackgroundJobOnATerminalPlaysWithoutKeys) {
    TestConfig config;
    KittiDriveFixture drive;
    drive.AddLidar({0.0, 0.1, 0.2}, {Points(3, 1), Points(3, 2), Points(3, 3)});
    // Taking the terminal's keys from the background would stop the job (SIGTTOU).
    TerminalProcess feed({kFeed, "--kitti", drive.Path(), config.Path()}, TerminalProcess::Job::kBackground);
    // A job stopped by the terminal would never end, so running to the end within 10 s shows that
    // the feed left the keys alone.
    ASSERT_TRUE(feed.EndsWithin(10)) << feed.Output();
    EXPECT_EQ(feed.Wait(), 0) << feed.Output();
    EXPECT_NE(feed.Output().find("replayed 3 LiDAR frames"), std::string::npos) << feed.Output();
}

// Neither c.json nor the folders and files named here exist. The mistakes must be found in the
// arguments themselves, before anything is opened, and exit with 2. "nan" is listed because it
// does parse as a number and fails every comparison.
TEST(KittiReplay, CommandLinesOfTheReplayModes) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"c.json", "--kitti", "d", "--speed", "0"}, "--speed needs a factor in (0, 100]"},
        {{"c.json", "--kitti", "d", "--speed", "fast"}, "--speed needs a factor in (0, 100]"},
        {{"c.json", "--kitti", "d", "--start", "-1"}, "--start needs a number of seconds, 0 or more"},
        {{"c.json", "--kitti", "d", "--start", "nan"}, "--start needs a number of seconds, 0 or more"},
        {{"c.json", "--lidar", "a.bin", "--loop"}, "--loop, --start and --speed apply to --kitti replays"},
        {{"c.json", "--kitti", "d", "--lidar", "a.bin"}, "--kitti takes no --lidar"},
        {{"c.json", "--record", "r", "--positions", "p.txt"}, "--record takes no --lidar"},
        {{"c.json", "--record", "r", "--kitti", "d"}, "--kitti replays and --record records; choose one"},
        {{"c.json", "--lidar", "a.pcd", "--intensity-scale", "-2"}, "--intensity-scale needs a positive number"},
        {{"c.json", "--kitti", "d", "--frames", "3"}, "--rate and --frames do not apply"},
        {{"c.json", "--kitti", "d", "--rate", "5"}, "--rate and --frames do not apply"},
    };
    for (const auto& c : bad) {
        std::vector<std::string> args = {kFeed};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult result = RunProcess(args);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Exactly one line, so the message is not buried under the whole help text.
        EXPECT_EQ(ErrLines(result.err), 1) << result.err;
    }
    const ProcessResult help = RunProcess({kFeed, "--help"});
    // The space behind --kitti is deliberate: without it, --kitti-config would satisfy the search
    // as well.
    for (const char* option : {"--kitti ", "--kitti-config", "--record", "--loop", "--start", "--speed",
                               "--intensity-scale", ".pcd", ".ply"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

TEST(KittiRecording, KeepsTheDrivesFolderNamesAndACalibrationThatKittiConfigReadsBack) {
    KittiDriveFixture drive;
    // Cameras 02 and 03 with none at 00 or 01, so the folder numbers differ from the devices'
    // positions 0 and 1. Camera 03's projection has a shift in all three coordinates, so its t
    // differs from camera 02's.
    drive.Write("../calib_cam_to_cam.txt",
                "R_rect_00: 1 0 0 0 0 -1 0 1 0\n"
                "S_rect_02: 64 48\nP_rect_02: 70 0 32 0 0 72 24 0 0 0 1 0\n"
                "S_rect_03: 64 48\nP_rect_03: 70 0 32 -35 0 72 24 0.5 0 0 1 0.001\n");
    drive.Write("../calib_velo_to_cam.txt", "R: 0 -1 0 0 0 -1 1 0 0\nT: 0.1 -0.2 -0.3\n");
    drive.AddLidar({0.0, 0.3}, {Points(10, 1), Points(10, 2)});
    drive.AddImages(2, {0.1, 0.4}, {Picture(10), Picture(200)});
    drive.AddImages(3, {0.1, 0.4}, {Picture(90), Picture(150)});
    const ProcessResult made = RunProcess({kFeed, "--kitti-config", drive.Path(), kMapNotRead});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The same generated configuration serves the recorder and the replay, which must agree on the
    // shared-memory names.
    const TempFile config(made.out, ".json");

    TempDir folder;
    const std::string recording = folder.Path() + "/drive";
    ChildProcess recorder({kFeed, "--record", recording, config.Path()});
    // As above, the recorder has to be ready before the replay publishes its first frame at 0 s.
    ASSERT_TRUE(recorder.WaitFor("recording into")) << recorder.Err();
    const ProcessResult replay = RunProcess({kFeed, "--kitti", drive.Path(), config.Path()});
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    // Lets the recorder take the last frames before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    recorder.Signal(SIGINT);
    ASSERT_EQ(recorder.Wait(), 0) << recorder.Err();

    // The cameras' folders are the drive's, not renumbered from 00.
    EXPECT_FALSE(cv::imread(recording + "/image_02/data/0000000000.png").empty());
    EXPECT_FALSE(cv::imread(recording + "/image_03/data/0000000000.png").empty());
    // A recorder that numbered the folders by device would have written image_00, so this file
    // must not exist.
    std::ifstream renumbered(recording + "/image_00/timestamps.txt");
    EXPECT_FALSE(renumbered.is_open());

    // The recording's calibration gives the same cameras back.
    const ProcessResult again = RunProcess({kFeed, "--kitti-config", recording, kMapNotRead});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const TempFile configAgain(again.out, ".json");
    const char* first[] = {"korvane", config.Path().c_str()};
    const char* second[] = {"korvane", configAgain.Path().c_str()};
    // Both configurations go through the viewer's parser, so what is compared is what the viewer
    // would use and not the text of two files.
    const ArgsParser a(2, first), b(2, second);
    ASSERT_EQ(b.cameraCount, 2);
    EXPECT_EQ(b.imageWidth, a.imageWidth);
    EXPECT_EQ(b.imageHeight, a.imageHeight);
    for (int i = 0; i < 2; ++i) {
        // The folder name in the configuration is what ties a device to its camera in the drive,
        // so it has to survive the round trip together with the numbers.
        EXPECT_EQ(b.document["camera"]["devices"][i]["kitti_folder"],
                  a.document["camera"]["devices"][i]["kitti_folder"]);
        for (int j = 0; j < 9; ++j) {
            // R and t are near 1 in size and K's entries go up to 72, so K is given a wider
            // tolerance for what the way through text and float costs.
            EXPECT_NEAR(b.rotations[i][j], a.rotations[i][j], 1e-6) << i << " R " << j;
            EXPECT_NEAR(b.intrinsics[i][j], a.intrinsics[i][j], 1e-4) << i << " K " << j;
        }
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.translations[i][j], a.translations[i][j], 1e-6) << i << " t " << j;
    }
    // The names in this configuration were made fresh by --kitti-config, so no later run would
    // reuse or remove its objects and they would stay in shared memory.
    RunProcess({kFeed, "--clean", config.Path()});
}
