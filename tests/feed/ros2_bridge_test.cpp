// korvane-feed --ros2: ROS 2 messages published by a small DDS writer in the test, on
// the loopback interface, and what reaches the viewer's shared memory, read through SHMManager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <thread>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "geometry_msgs.h"
#include "sensor_msgs.h"
#include "shm/SHMManager.h"
#include "support/PointCloudMessage.h"
#include "support/Ros2Bridge.h"
#include "support/ShmFrames.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/ros2/Ros2Stamp.h"

namespace {

// Each test starts the feed as a child process through Ros2Bridge, publishes ROS 2 messages on its
// topics and reads the resulting frames from shared memory. LidarBridge and MetadataBridge tie one
// feed to the writers and the device of one kind of data; Records works out the frame a cloud
// should become, and ExpectFrame compares it slot by slot. Discovery and delivery take time, so
// the tests wait on NextFrame, WaitForReaders or the feed's own output before they look. Where the
// complete output matters, the feed is first sent SIGTERM and waited for.
const std::string kFeed = FEED_BIN;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

constexpr auto F32 = PointFieldType::Float32;
constexpr auto F64 = PointFieldType::Float64;
constexpr auto U16 = PointFieldType::Uint16;
constexpr auto U8 = PointFieldType::Uint8;

const std::vector<PointValues> kThree = {{1.5, -2.25, 0.125, 0.5}, {10, 20, -3, 0.75}, {-4.5, 0.5, 1, 0}};

// A feed on a configuration of fresh names, and the test's PointCloud2 writer.
struct LidarBridge {
    // Members are built in the order of their declaration, bridge first, as the writer needs its
    // topic and the shared memory its configured names. Moving bridge below them would use it
    // before it exists.
    LidarBridge()
        : bridge(NoMap()),
          writer(bridge.Writer(bridge.LidarTopic(), &sensor_msgs_msg_dds__PointCloud2__desc)),
          lidar(bridge.config.lidar.flagName, bridge.config.lidar.bufferPairs, kLidarFrameBytes) {}
    // Static, as it is called before any member exists.
    static TestConfigOptions NoMap() {
        TestConfigOptions options;
        options.mapPath = kMapNotRead;
        return options;
    }
    // Publishes a cloud and returns the frame it became; empty when none came.
    std::vector<LidarRecord> Publish(CloudMessage&& cloud) {
        dds_write(writer.Get(), &cloud.Get());
        // An empty result means that no frame came, not that the cloud was empty: a frame that
        // came has kLidarPointCount records whatever the number of points.
        if (!NextFrame(lidar)) return {};
        std::vector<LidarRecord> frame(kLidarPointCount);
        lidar.ReadBuffer(frame.data(), 0);
        return frame;
    }

    Ros2Bridge bridge;
    DdsEntity writer;
    SHMManager lidar;
};

// The feed, a test's writers of the metadata's three topics and the device they end in.
struct MetadataBridge {
    // One feed joins the samples of all three writers into records on the single map device. As in
    // LidarBridge, bridge has to stay the first member.
    MetadataBridge()
        : bridge(LidarBridge::NoMap()),
          velocity(bridge.Writer(bridge.VelocityTopic(), &geometry_msgs_msg_dds__TwistStamped__desc)),
          heading(bridge.Writer(bridge.HeadingTopic(), &sensor_msgs_msg_dds__Imu__desc)),
          navSat(bridge.Writer(bridge.NavSatTopic(), &sensor_msgs_msg_dds__NavSatFix__desc)),
          map(bridge.config.map.flagName, bridge.config.map.bufferPairs, kVehicleMetadataBytes) {}

    Ros2Bridge bridge;
    DdsEntity velocity;
    DdsEntity heading;
    DdsEntity navSat;
    SHMManager map;
};

// The expected points have to sit at the front without gaps and the slots after them have to be
// zero, so leftovers of an earlier, longer frame are caught. With more than kLidarPointCount
// expected records, the first loop would read past the frame.
void ExpectFrame(const std::vector<LidarRecord>& frame, const std::vector<LidarRecord>& expected,
                 const std::string& what) {
    ASSERT_EQ(frame.size(), kLidarPointCount) << what << ": no frame arrived";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(frame[i].x, expected[i].x) << what << " point " << i;
        EXPECT_EQ(frame[i].y, expected[i].y) << what << " point " << i;
        EXPECT_EQ(frame[i].z, expected[i].z) << what << " point " << i;
        // Coordinates are only converted and match exactly; an intensity may have been divided, so
        // its last bits may differ.
        EXPECT_FLOAT_EQ(frame[i].intensity, expected[i].intensity) << what << " point " << i;
    }
    for (size_t i = expected.size(); i < kLidarPointCount; ++i) {
        // Stops at the first slot that is not empty, which spares thousands of failures when a
        // frame is wrong throughout.
        ASSERT_TRUE(frame[i].x == 0 && frame[i].y == 0 && frame[i].z == 0 && frame[i].intensity == 0)
            << what << ": slot " << i << " is not empty";
    }
}

// A model of the conversion under test: a point with a coordinate that is not finite vanishes, and
// the rest close up. For integer intensities the divisor is the largest value of their type, so
// 32768 as uint16 becomes 32768 / 65535, about 0.500008; for floats it stays 1.
std::vector<LidarRecord> Records(const std::vector<PointValues>& points, double intensityDivisor = 1) {
    std::vector<LidarRecord> records;
    for (const PointValues& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        records.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                           static_cast<float>(p.intensity / intensityDivisor)});
    }
    return records;
}

}  // namespace

TEST(Ros2Bridge, PointCloud2LayoutsAreDecodedToTheirPoints) {
    // Two of the six points are holes, one with NaN throughout and one with NaN only in y; the
    // other four have to end up in slots 0 to 3.
    const std::vector<PointValues> organised = {{1, 2, 3, 0.25},   {kNaN, kNaN, kNaN, 0}, {4, 5, 6, 0.5},
                                                {7, kNaN, 9, 0.1}, {-1, -2, -3, 1},       {8, 8, 8, 0.3}};
    const std::vector<PointValues> raw16 = {{1.5, -2.25, 0.125, 65535}, {10, 20, -3, 32768}, {-4.5, 0.5, 1, 0}};
    // A layout gives its fields with byte offset and type, then width, height, point_step, padding
    // bytes after each row, big-endian or not, and the points. With steps of 13, 14 and 26 bytes
    // the second point's fields start at offsets that do not suit their type, so they cannot be
    // read through an aligned pointer. In the organised cloud, row_step is 3 x 16 + 8 = 56.
    struct Case {
        const char* what;
        CloudLayout cloud;
        std::vector<LidarRecord> expected;
    } cases[] = {
        {"x y z intensity as float32",
         {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, F32}}, 3, 1, 16, 0, false, kThree},
         Records(kThree)},
        {"fields in shuffled order",
         {{{"intensity", 0, F32}, {"z", 4, F32}, {"x", 8, F32}, {"y", 12, F32}}, 3, 1, 16, 0, false, kThree},
         Records(kThree)},
        {"float64 coordinates",
         {{{"x", 0, F64}, {"y", 8, F64}, {"z", 16, F64}, {"intensity", 24, F32}}, 3, 1, 28, 0, false, kThree},
         Records(kThree)},
        {"uint16 intensity divided by 65535",
         {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, U16}}, 3, 1, 14, 0, false, raw16},
         Records(raw16, 65535)},
        {"extra fields ring and time",
         {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"ring", 12, U16}, {"intensity", 16, F32}, {"time", 20, F32}},
          3,
          1,
          24,
          0,
          false,
          kThree},
         Records(kThree)},
        {"padding in point_step",
         {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 16, F32}}, 3, 1, 32, 0, false, kThree},
         Records(kThree)},
        {"organised 3 x 2 with NaN holes and padded rows",
         {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, F32}}, 3, 2, 16, 8, false, organised},
         Records(organised)},
        {"big-endian float64 and uint16",
         {{{"x", 0, F64}, {"y", 8, F64}, {"z", 16, F64}, {"intensity", 24, U16}}, 3, 1, 26, 0, true, raw16},
         Records(raw16, 65535)},
        {"no intensity field",
         {{{"z", 8, F32}, {"y", 4, F32}, {"x", 0, F32}}, 3, 1, 12, 0, false, kThree},
         Records({{1.5, -2.25, 0.125, 0}, {10, 20, -3, 0}, {-4.5, 0.5, 1, 0}})},
        {"uint8 intensity divided by 255",
         {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, U8}},
          3,
          1,
          13,
          0,
          false,
          {{1, 1, 1, 255}, {2, 2, 2, 51}, {3, 3, 3, 0}}},
         Records({{1, 1, 1, 255}, {2, 2, 2, 51}, {3, 3, 3, 0}}, 255)},
    };
    LidarBridge lidar;
    // One feed takes all the clouds in turn, so nothing it worked out for one layout may carry
    // over to the next.
    for (const Case& c : cases) ExpectFrame(lidar.Publish(CloudMessage(c.cloud)), c.expected, c.what);
    lidar.bridge.feed.Signal(SIGTERM);
    EXPECT_EQ(lidar.bridge.feed.Wait(), 0);
    EXPECT_EQ(lidar.bridge.feed.Err(), "");
}

TEST(Ros2Bridge, NavSatFixWithHeadingAndSpeedBecomesTheMetadataRecord) {
    MetadataBridge metadata;
    DdsEntity &velocity = metadata.velocity, &heading = metadata.heading, &navSat = metadata.navSat;
    SHMManager& map = metadata.map;
    // A negative status marks a sample without a fix. The cast is there because the generated C
    // struct holds a char*; dds_write is done with the sample when it returns, so a local one will
    // do.
    auto fix = [&](int8_t status, double latitude, double longitude, double altitude) {
        sensor_msgs_msg_dds__NavSatFix_ message{};
        message.header = {StampOf(1700000000000000000), const_cast<char*>("gps")};
        message.status = {status, 1};
        message.latitude = latitude;
        message.longitude = longitude;
        message.altitude = altitude;
        dds_write(navSat.Get(), &message);
    };
    auto read = [&map] {
        VehicleMetadata record;
        map.ReadBuffer(&record, 0);
        return record;
    };

    // No stamp is set here or on the orientation below, so both are zero and lie before the fix's
    // 1700000000 s, which lets the fix use them.
    geometry_msgs_msg_dds__TwistStamped_ twist{};
    twist.header.frame_id = const_cast<char*>("base_link");
    twist.twist.linear.x = 8.5;
    dds_write(velocity.Get(), &twist);
    sensor_msgs_msg_dds__Imu_ imu{};
    imu.header.frame_id = const_cast<char*>("imu");
    const double yaw = 0.7;  // radians counter-clockwise from east
    // A turn about z alone as a quaternion: 0.7 rad gives z = sin 0.35, about 0.343, and w = cos
    // 0.35, about 0.939. The feed has to turn this back into 0.7.
    imu.orientation = {0, 0, std::sin(yaw / 2), std::cos(yaw / 2)};
    dds_write(heading.Get(), &imu);
    // Heading and speed are read on threads of their own, so a fix may come in before them:
    // the fix is sent again until its record carries both. A fix sent before the feed's
    // best-effort reader knows the writer is lost, and is sent again too.
    ASSERT_TRUE(WaitForReaders(navSat.Get()));
    VehicleMetadata record;
    bool arrived = false;
    for (int attempt = 0; attempt < 50; ++attempt) {
        fix(0, 47.4979, 19.0402, 112.5);
        if (NextFrame(map, 0.5)) {
            arrived = true;
            record = read();
            // Zero is taken to mean that the value has not come yet, so the yaw and speed sent
            // above must not be zero, or the loop would run through all its attempts.
            if (record.unused1 != 0.0f && record.unused2 != 0.0f) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(arrived) << "no fix reached the metadata device";
    // In this record unused0 carries the altitude, unused1 the heading in radians and unused2 the
    // forward speed. Values that are only narrowed to float compare exactly; the heading went
    // through sine and cosine and gets a tolerance.
    EXPECT_EQ(record.unused0, 112.5f);
    EXPECT_EQ(record.latitude, 47.4979f);
    EXPECT_EQ(record.longitude, 19.0402f);
    EXPECT_FLOAT_EQ(record.unused1, 0.7f);
    EXPECT_EQ(record.unused2, 8.5f);

    // A sample without a fix is skipped: the next record is the fix after it.
    fix(-1, 10, 10, 10);
    // Sent right behind the sample without a fix: had that one been published, the next frame
    // would carry a latitude of 10.
    fix(0, 47.5, 19.05, 110);
    ASSERT_TRUE(NextFrame(map));
    record = read();
    EXPECT_EQ(record.latitude, 47.5f);
    EXPECT_EQ(record.longitude, 19.05f);
}

TEST(Ros2Bridge, AFixTakesTheHeadingAndSpeedLatestAtItsStamp) {
    MetadataBridge metadata;
    DdsEntity &velocity = metadata.velocity, &heading = metadata.heading, &navSat = metadata.navSat;
    SHMManager& map = metadata.map;
    for (dds_entity_t writer : {velocity.Get(), heading.Get(), navSat.Get()}) ASSERT_TRUE(WaitForReaders(writer));
    const int64_t first = 1700000000000000000, next = first + 100000000;
    // Heading and speed share a stamp, so each instant has its own pair of values to be told by:
    // 0.3 and 4.0 for first, 0.9 and 6.0 for next, 100 ms later.
    auto motion = [&](int64_t stampNs, double yaw, double speed) {
        geometry_msgs_msg_dds__TwistStamped_ twist{};
        twist.header = {StampOf(stampNs), const_cast<char*>("base_link")};
        twist.twist.linear.x = speed;
        dds_write(velocity.Get(), &twist);
        sensor_msgs_msg_dds__Imu_ imu{};
        imu.header = {StampOf(stampNs), const_cast<char*>("imu")};
        imu.orientation = {0, 0, std::sin(yaw / 2), std::cos(yaw / 2)};
        dds_write(heading.Get(), &imu);
    };
    auto fixAt = [&](int64_t stampNs) {
        sensor_msgs_msg_dds__NavSatFix_ message{};
        message.header = {StampOf(stampNs), const_cast<char*>("gps")};
        message.status = {0, 1};
        message.latitude = 47.5;
        message.longitude = 19.05;
        dds_write(navSat.Get(), &message);
    };
    auto read = [&map] {
        VehicleMetadata record;
        map.ReadBuffer(&record, 0);
        return record;
    };

    // Sent again until the readers know the writers (discovery runs both ways).
    VehicleMetadata record;
    for (int attempt = 0; attempt < 50; ++attempt) {
        motion(first, 0.3, 4.0);
        fixAt(first);
        ASSERT_TRUE(NextFrame(map));
        record = read();
        if (record.unused1 != 0.0f && record.unused2 != 0.0f) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The heading and speed of the next instant are already there when another fix of
    // the first comes: it takes those of its own stamp.
    motion(next, 0.9, 6.0);
    fixAt(first);
    ASSERT_TRUE(NextFrame(map));
    record = read();
    EXPECT_FLOAT_EQ(record.unused1, 0.3f);
    EXPECT_EQ(record.unused2, 4.0f);
    // The motion of next is not sent again: the feed must have held it while it served the older
    // fix, and a fix with that stamp now picks it up.
    fixAt(next);
    ASSERT_TRUE(NextFrame(map));
    record = read();
    EXPECT_FLOAT_EQ(record.unused1, 0.9f);
    EXPECT_EQ(record.unused2, 6.0f);
}

TEST(Ros2Bridge, BadMessagesAreRefusedWithOneSummarisedLineEachAndPublishNothing) {
    const std::vector<FieldLayout> xyzi = {{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, F32}};
    // rowStep and height overwrite the header after the message is built, while its data stays at
    // 3 x 16 = 48 bytes. That is how a height of 5 comes to claim 5 x 48 = 240 bytes against 48.
    const struct {
        const char* what;
        CloudLayout cloud;
        uint32_t rowStep;  // 0: as the layout gives it
        uint32_t height;   // 0: as the layout gives it
        const char* line;
    } clouds[] = {
        {"no y", {{{"x", 0, F32}, {"z", 8, F32}}, 3, 1, 16, 0, false, kThree}, 0, 0, "no field \"y\""},
        {"integer x",
         {{{"x", 0, U16}, {"y", 4, F32}, {"z", 8, F32}}, 3, 1, 16, 0, false, kThree},
         0,
         0,
         "field \"x\" is datatype 4, expected FLOAT32 (7) or FLOAT64 (8)"},
        {"unknown datatype",
         {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, PointFieldType(9)}},
          3,
          1,
          16,
          0,
          false,
          kThree},
         0,
         0,
         "field \"intensity\" has unknown datatype 9"},
        {"point_step smaller than the fields",
         {xyzi, 3, 1, 12, 0, false, kThree},
         0,
         0,
         "field \"intensity\" at offset 12 of 4 bytes lies beyond point_step 12"},
        {"height beyond the data",
         {xyzi, 3, 1, 16, 0, false, kThree},
         0,
         5,
         "height 5 x row_step 48 = 240 bytes, but the data holds 48"},
        {"row_step beyond the data",
         {xyzi, 3, 1, 16, 0, false, kThree},
         4000,
         0,
         "height 1 x row_step 4000 = 4000 bytes, but the data holds 48"},
        {"row_step shorter than a row",
         {xyzi, 3, 1, 16, 0, false, kThree},
         20,
         0,
         "row_step 20 is less than width 3 x point_step 16"},
    };
    TestConfigOptions options = LidarBridge::NoMap();
    options.cameras = 1;
    options.width = 4;
    options.height = 2;
    Ros2Bridge bridge(options, {});
    DdsEntity lidarWriter = bridge.Writer(bridge.LidarTopic(), &sensor_msgs_msg_dds__PointCloud2__desc);
    DdsEntity imageWriter = bridge.Writer(bridge.CameraTopic(0), &sensor_msgs_msg_dds__Image__desc);
    SHMManager lidar(bridge.config.lidar.flagName, bridge.config.lidar.bufferPairs, kLidarFrameBytes);
    SHMManager camera(bridge.config.camera.flagName, bridge.config.camera.bufferPairs, kCameraBufferBytes);

    // Standard error as it grows: the feed's lines about each message, waited for in turn
    // since the readers keep only the newest two samples.
    auto waitForErr = [&bridge](const std::string& text) {
        // Polls 5000 times with 2 ms between, so for at least 10 s before giving up. The search
        // covers all the output from the start, so the text has to be unique to its case, or an
        // earlier line would satisfy it.
        for (int i = 0; i < 5000; ++i) {
            if (bridge.feed.Err().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    CloudMessage good({xyzi, 3, 1, 16, 0, false, kThree});
    const std::string lidarLine = "korvane-feed: ROS 2 rt" + bridge.LidarTopic() + ": PointCloud2 refused: ";
    for (const auto& c : clouds) {
        CloudMessage message(c.cloud);
        if (c.rowStep) message.Get().row_step = c.rowStep;
        if (c.height) message.Get().height = c.height;
        dds_write(lidarWriter.Get(), &message.Get());
        // The line break is part of the search, as the summary of repeats begins with the same
        // text and goes on with " (repeated".
        EXPECT_TRUE(waitForErr(lidarLine + c.line + "\n")) << c.what << "\n" << bridge.feed.Err();
        // Again, then a good cloud: the repeat is counted, not printed, and the first
        // frame to arrive is the good one.
        dds_write(lidarWriter.Get(), &message.Get());
        // The repeat and the good cloud are two samples, as many as the readers keep; a third in
        // the same burst could push out the repeat before it is counted.
        dds_write(lidarWriter.Get(), &good.Get());
        ASSERT_TRUE(NextFrame(lidar)) << c.what;
        std::vector<LidarRecord> frame(kLidarPointCount);
        lidar.ReadBuffer(frame.data(), 0);
        ExpectFrame(frame, Records(kThree), std::string("the good cloud after ") + c.what);
    }
    uint8_t pixels[4 * 2 * 4] = {};
    auto image = [&](const char* encoding, uint32_t width, uint32_t height, uint32_t step) {
        sensor_msgs_msg_dds__Image_ message{};
        message.header.frame_id = const_cast<char*>("camera_0");
        message.width = width;
        message.height = height;
        message.encoding = const_cast<char*>(encoding);
        message.step = step;
        // Maximum, length, buffer and release flag; false keeps DDS from freeing an array on the
        // stack. Every image carries the same 32 bytes, whatever its header claims.
        message.data = {sizeof pixels, sizeof pixels, pixels, false};
        dds_write(imageWriter.Get(), &message);
    };
    const std::string imageLine = "korvane-feed: ROS 2 rt" + bridge.CameraTopic(0) + ": Image refused: ";
    const struct {
        const char* encoding;
        uint32_t width, height, step;
        const char* line;
    } images[] = {
        {"yuv422", 4, 2, 8, "unknown encoding \"yuv422\""},
        {"bgr8", 4, 2, 8, "step 8 is shorter than a row of 12 bytes"},
        {"rgba8", 4, 3, 16, "height 3 x step 16 = 48 bytes, but the data holds 32"},
        {"bgr8", 0, 2, 12, "image of 0 x 2 pixels"},
    };
    for (const auto& c : images) {
        image(c.encoding, c.width, c.height, c.step);
        EXPECT_TRUE(waitForErr(imageLine + c.line + "\n")) << c.line << "\n" << bridge.feed.Err();
    }
    // This image uses 2 x 12 = 24 of the 32 bytes, so data beyond the last row is accepted, and
    // the camera still publishes after four refusals.
    image("bgr8", 4, 2, 12);
    ASSERT_TRUE(NextFrame(camera));

    bridge.feed.Signal(SIGTERM);
    ASSERT_EQ(bridge.feed.Wait(), 0);
    const std::string err = bridge.feed.Err();
    for (const auto& c : clouds) {
        const std::string line = lidarLine + c.line + "\n";
        // The second search starts one past the first hit. Without a first hit, npos + 1 wraps to
        // 0 and nothing is found either, so this check alone does not prove that the line was
        // printed; waitForErr did that above.
        EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << c.what << ": printed twice\n" << err;
        EXPECT_NE(err.find(lidarLine + c.line + " (repeated 1 time"), std::string::npos) << c.what << "\n" << err;
    }
}

TEST(Ros2Bridge, APublisherThatGoesAndComesBackIsReportedAndItsFramesFlowAgain) {
    LidarBridge lidar;
    CloudMessage cloud({{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}}, 3, 1, 12, 0, false, kThree});
    ExpectFrame(lidar.Publish(std::move(cloud)), Records({{1.5, -2.25, 0.125, 0}, {10, 20, -3, 0}, {-4.5, 0.5, 1, 0}}),
                "before");
    // Assigning an empty DdsEntity lets go of the test's only writer on the topic, which the feed
    // sees as its publisher leaving.
    lidar.writer = DdsEntity();
    EXPECT_TRUE(lidar.bridge.WaitForLine("rt" + lidar.bridge.LidarTopic() +
                                         ": publisher gone; the viewer keeps the last frame"));
    lidar.writer = lidar.bridge.participant.Writer(lidar.bridge.LidarTopic(), &sensor_msgs_msg_dds__PointCloud2__desc);
    // A cloud sent before the feed's reader is matched with the new writer could be lost, and
    // Publish sends it only once.
    ASSERT_TRUE(WaitForReaders(lidar.writer.Get()));
    EXPECT_TRUE(lidar.bridge.WaitForLine("rt" + lidar.bridge.LidarTopic() + ": publisher back"));
    // This layout has intensities, so its frame differs from the one before and cannot be mistaken
    // for the last frame still in memory.
    CloudMessage again(
        {{{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, F32}}, 3, 1, 16, 0, false, kThree});
    ExpectFrame(lidar.Publish(std::move(again)), Records(kThree), "after");
}

TEST(Ros2Bridge, CloudsLargerThanTheFrameAreThinnedWithOneLineUnlessTheFrameHoldsThemAll) {
    std::vector<PointValues> many;
    // Each point has an x of its own, so a frame shows which points were kept. The values run up
    // to 20000, which a float holds exactly.
    for (int i = 0; i < 20000; ++i) many.push_back({1.0 + i, -0.5 * (i % 100), 0.25, 0.001 * (i % 1000)});
    const std::vector<FieldLayout> xyzi = {{"x", 0, F32}, {"y", 4, F32}, {"z", 8, F32}, {"intensity", 12, F32}};
    const std::vector<LidarRecord> all = Records(many);
    std::vector<float> values;
    for (const LidarRecord& r : all) values.insert(values.end(), {r.x, r.y, r.z, r.intensity});

    // One frame smaller than the cloud, one that just holds it and one with 5000 slots to spare.
    // The size goes into the options, the shared memory and the buffers, and these have to agree.
    for (size_t points : {kLidarPointCount, size_t{20000}, size_t{25000}}) {
        TestConfigOptions options = LidarBridge::NoMap();
        options.lidarPoints = points;
        Ros2Bridge bridge(options);
        DdsEntity writer = bridge.Writer(bridge.LidarTopic(), &sensor_msgs_msg_dds__PointCloud2__desc);
        SHMManager lidar(bridge.config.lidar.flagName, bridge.config.lidar.bufferPairs, LidarFrameBytes(points));
        std::vector<uint8_t> expected(LidarFrameBytes(points));
        // FillLidarFrame decides which points survive, so the test holds the bridge to that
        // function's choice and does not judge the choice itself.
        FillLidarFrame(values, expected.data(), points);
        // The same cloud goes out twice, since the line about thinning must come once for the run
        // and not once for each cloud.
        for (int twice = 0; twice < 2; ++twice) {
            CloudMessage cloud({xyzi, 20000, 1, 16, 0, false, many});
            dds_write(writer.Get(), &cloud.Get());
            ASSERT_TRUE(NextFrame(lidar)) << points;
            std::vector<uint8_t> frame(LidarFrameBytes(points));
            lidar.ReadBuffer(frame.data(), 0);
            EXPECT_TRUE(frame == expected) << points;
        }
        bridge.feed.Signal(SIGTERM);
        ASSERT_EQ(bridge.feed.Wait(), 0);
        const std::string line = "clouds of 20000 points are thinned evenly to the frame's 14976\n";
        const size_t at = bridge.feed.Out().find(line);
        if (points < 20000) {
            EXPECT_NE(at, std::string::npos) << bridge.feed.Out();
            EXPECT_EQ(bridge.feed.Out().find(line, at + 1), std::string::npos) << "once\n" << bridge.feed.Out();
        } else {
            EXPECT_EQ(bridge.feed.Out().find("thinned"), std::string::npos) << points << "\n" << bridge.feed.Out();
        }
    }
}
