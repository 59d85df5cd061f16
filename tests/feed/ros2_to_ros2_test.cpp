// korvane-feed --kitti ... --to-ros2 seen by DDS readers of the test's own on the
// loopback interface: every stream on its topic, stamped with the recorded times, a
// frame_id per stream, the payloads as the replay writes them into shared memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "geometry_msgs.h"
#include "sensor_msgs.h"
#include "support/DdsLoopback.h"
#include "support/KittiDriveFixture.h"
#include "support/Process.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/ros2/Ros2Participant.h"
#include "tools/feed/ros2/Ros2Stamp.h"
#include "tools/feed/ros2/TakeSamples.h"
#include "tools/feed/sources/kitti/KittiTimestamps.h"
#include "tools/feed/sources/kitti/OxtsRecord.h"

namespace {

const std::string kFeed = FEED_BIN;
const char* const kFieldNames[] = {"x", "y", "z", "intensity"};

// Reads timestamps with the program's own loader; whatever it puts into `notes` is dropped.
std::vector<KittiTime> Times(const std::string& path) {
    std::vector<std::string> notes;
    return LoadKittiTimestamps(path, notes);
}

// Four floats per point in the order of kFieldNames. Points(100, 1) ends with x = 100, y = -1, z =
// 0.99 and intensity 0.5.
std::vector<float> Points(int count, float seed) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.insert(values.end(), {seed + i, -seed, 0.01f * i, 0.5f});
    return values;
}

// Builds a record of 30 values: latitude is value 0, yaw value 5 and speed value 8, and the loop
// adds 21 zeros for values 9 to 29. std::to_string writes six decimals, so inputs with more digits
// would be rounded.
std::string OxtsLine(double latitude, double yaw, double speed) {
    std::string line =
        std::to_string(latitude) + " 8.434 112.5 0 0 " + std::to_string(yaw) + " 0 0 " + std::to_string(speed);
    for (int i = 9; i < 30; ++i) line += " 0";
    return line;
}

// What a reader of one topic took: stamps and frame ids in order, and the last message's data.
struct Taken {
    // Entry i here and in `frameIds` comes from the same message.
    std::vector<int64_t> stamps;
    std::vector<std::string> frameIds;
};

template <typename T>
void Take(const DdsEntity& reader, Taken& taken, const std::function<void(const T&)>& more = {}) {
    // Appends to what earlier calls took, so the function can be called repeatedly while polling.
    // `more` may be left empty; it is tested before it is called.
    TakeSamples<T>(reader.Get(), [&](const T& message) {
        taken.stamps.push_back(StampNanoseconds(message.header.stamp));
        taken.frameIds.push_back(message.header.frame_id);
        if (more) more(message);
    });
}

}  // namespace

TEST(Ros2ToRos2, AReplayIsPublishedWithItsRecordedStampsAndAFrameIdPerStream) {
    KittiDriveFixture drive;
    const std::vector<std::vector<float>> frames = {Points(100, 1), Points(20000, 2)};
    drive.AddLidar({0.0, 0.4}, frames);
    // The recorded pictures are 40 x 30, while the messages are checked for 64 x 48, so the replay
    // has to resize them.
    const cv::Mat picture(30, 40, CV_8UC3, cv::Scalar(20, 200, 90));
    drive.AddImages(0, {0.1, 0.5}, {picture, picture});
    // Camera 1 is later than camera 0 in both frames, 0.12 against 0.1 and 0.51 against 0.5, which
    // is why its times are the ones expected for both cameras below.
    drive.AddImages(1, {0.12, 0.51}, {picture, picture});
    drive.AddOxts({0.2, 0.6}, {OxtsLine(49.015, 1.25, 8.5), OxtsLine(49.0151, -0.5, 9)});
    const std::string root = drive.Path();

    DdsLoopback dds;
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    TestConfig config(options);
    // The participant and all six readers exist before the feed is started, so its first messages
    // find a reader.
    Ros2Participant participant(dds.Domain());
    DdsEntity lidar = participant.Reader(dds.LidarTopic(), &sensor_msgs_msg_dds__PointCloud2__desc, 8);
    DdsEntity camera0 = participant.Reader(dds.CameraTopic(0), &sensor_msgs_msg_dds__Image__desc, 8);
    DdsEntity camera1 = participant.Reader(dds.CameraTopic(1), &sensor_msgs_msg_dds__Image__desc, 8);
    DdsEntity navSat = participant.Reader(dds.NavSatTopic(), &sensor_msgs_msg_dds__NavSatFix__desc, 8);
    DdsEntity heading = participant.Reader(dds.HeadingTopic(), &sensor_msgs_msg_dds__Imu__desc, 8);
    DdsEntity velocity = participant.Reader(dds.VelocityTopic(), &geometry_msgs_msg_dds__TwistStamped__desc, 8);

    std::vector<std::string> command = {kFeed, "--kitti", root, config.Path(), "--to-ros2"};
    const std::vector<std::string> topics = dds.FeedArguments(2);
    command.insert(command.end(), topics.begin(), topics.end());
    ChildProcess feed(command);

    Taken clouds, images0, images1, fixes, imus, twists;
    std::vector<uint32_t> widths;
    std::vector<std::vector<uint8_t>> cloudBytes;
    std::vector<double> latitudes, yaws, speeds;
    // The deadline keeps a silent feed from hanging the test. Normally the loop ends as soon as
    // the streams it checks have two messages each.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until &&
           (clouds.stamps.size() < 2 || images1.stamps.size() < 2 || fixes.stamps.size() < 2)) {
        Take<sensor_msgs_msg_dds__PointCloud2_>(lidar, clouds, [&](const sensor_msgs_msg_dds__PointCloud2_& m) {
            widths.push_back(m.width);
            // The bytes are copied out of the message, because they are compared only after the
            // loop.
            cloudBytes.emplace_back(m.data._buffer, m.data._buffer + m.data._length);
            // Asserted before the loop over the fields, which would otherwise index past a shorter
            // sequence.
            ASSERT_EQ(m.fields._length, 4u);
            for (uint32_t i = 0; i < 4; ++i) {
                EXPECT_STREQ(m.fields._buffer[i].name, kFieldNames[i]);
                // Four packed floats give the offsets 0, 4, 8 and 12; datatype 7 is FLOAT32 in
                // sensor_msgs/PointField.
                EXPECT_EQ(m.fields._buffer[i].offset, 4 * i);
                EXPECT_EQ(m.fields._buffer[i].datatype, 7);
            }
        });
        Take<sensor_msgs_msg_dds__Image_>(camera0, images0);
        Take<sensor_msgs_msg_dds__Image_>(camera1, images1, [&](const sensor_msgs_msg_dds__Image_& m) {
            EXPECT_STREQ(m.encoding, "bgr8");
            EXPECT_EQ(m.width, 64u);
            EXPECT_EQ(m.height, 48u);
        });
        Take<sensor_msgs_msg_dds__NavSatFix_>(navSat, fixes, [&](const auto& m) { latitudes.push_back(m.latitude); });
        // For a turn about z alone, z = sin(yaw / 2) and w = cos(yaw / 2), so twice their atan2 is
        // the yaw. A yaw of -0.5 gives z = -0.247 and w = 0.969, and from these -0.5 again.
        Take<sensor_msgs_msg_dds__Imu_>(
            heading, imus, [&](const auto& m) { yaws.push_back(2 * std::atan2(m.orientation.z, m.orientation.w)); });
        Take<geometry_msgs_msg_dds__TwistStamped_>(velocity, twists,
                                                   [&](const auto& m) { speeds.push_back(m.twist.linear.x); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(feed.Wait(), 0) << feed.Err();

    const std::vector<KittiTime> lidarTimes = Times(root + "/velodyne_points/timestamps.txt");
    const std::vector<KittiTime> camera1Times = Times(root + "/image_01/timestamps.txt");
    const std::vector<KittiTime> oxtsTimes = Times(root + "/oxts/timestamps.txt");
    EXPECT_EQ(clouds.stamps, (std::vector<int64_t>(lidarTimes.begin(), lidarTimes.end())));
    // A camera frame is one event at the latest of the cameras' times.
    EXPECT_EQ(images0.stamps, (std::vector<int64_t>(camera1Times.begin(), camera1Times.end())));
    EXPECT_EQ(images1.stamps, images0.stamps);
    EXPECT_EQ(fixes.stamps, (std::vector<int64_t>(oxtsTimes.begin(), oxtsTimes.end())));
    // Each OXTS record yields a fix, a heading and a velocity, all carrying the stamp of that
    // record.
    EXPECT_EQ(imus.stamps, fixes.stamps);
    EXPECT_EQ(twists.stamps, fixes.stamps);
    EXPECT_EQ(clouds.frameIds, (std::vector<std::string>{"lidar", "lidar"}));
    EXPECT_EQ(images0.frameIds, (std::vector<std::string>{"camera_0", "camera_0"}));
    EXPECT_EQ(images1.frameIds, (std::vector<std::string>{"camera_1", "camera_1"}));
    EXPECT_EQ(fixes.frameIds, (std::vector<std::string>{"gps", "gps"}));
    EXPECT_EQ(imus.frameIds, (std::vector<std::string>{"base_link", "base_link"}));

    // The points the replay writes into its frame, up to the last one: 100, then 20000 thinned.
    EXPECT_EQ(widths, (std::vector<uint32_t>{100, static_cast<uint32_t>(kLidarPointCount)}));
    // Bounded by both sizes, because the width check above does not stop the test when the number
    // of clouds is wrong.
    for (size_t i = 0; i < cloudBytes.size() && i < frames.size(); ++i) {
        std::vector<uint8_t> frame(kLidarFrameBytes);
        FillLidarFrame(frames[i], frame.data());
        // The shared memory frame has a fixed size, while a cloud ends at its last point. Cutting
        // the frame to the cloud's length compares just the points sent.
        frame.resize(cloudBytes[i].size());
        EXPECT_TRUE(cloudBytes[i] == frame) << i;
    }
    ASSERT_EQ(latitudes.size(), 2u);
    // The expected value is a float literal on purpose: 49.015f is about 49.0149994, so comparing
    // with the double 49.015 would fail. The speed 8.5 is exact in both types.
    EXPECT_EQ(latitudes[0], 49.015f);
    // The yaw went through a quaternion and back, so it is compared with a tolerance.
    EXPECT_NEAR(yaws[1], -0.5, 1e-6);
    EXPECT_EQ(speeds[0], 8.5f);
}
