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

#include "formats/LidarFrameFormat.h"
#include "sensor_msgs.h"
#include "shm/SHMManager.h"
#include "support/DdsLoopback.h"
#include "support/Process.h"
#include "support/TestConfig.h"
#include "tools/feed/ros2/Ros2Participant.h"
#include "tools/feed/ros2/Ros2Stamp.h"
#include "tools/feed/sources/ros2/PointCloud2Decoder.h"

namespace {

const std::string kFeed = FEED_BIN;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Waits for the next flip of a device's flag; false after the timeout.
bool NextFrame(SHMManager& device, double timeoutSeconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!device.FlagChanged()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct FieldSpec {
    const char* name;
    uint32_t offset;
    PointFieldType type;
};

// One point's values by field name; fields the spec does not name are written as 0.
struct PointValues {
    double x, y, z, intensity;
};

// The layout and points of a PointCloud2 the test publishes.
struct CloudLayout {
    std::vector<FieldSpec> specs;
    uint32_t width = 0, height = 1, pointStep = 16, rowPadding = 0;
    bool bigEndian = false;
    std::vector<PointValues> points;  // width x height, row by row
};

// The message of a layout, with the storage it points into.
class CloudMessage {
public:
    explicit CloudMessage(const CloudLayout& layout) : layout(layout) {
        const uint32_t rowStep = layout.width * layout.pointStep + layout.rowPadding;
        data.assign(static_cast<size_t>(rowStep) * layout.height, 0xAB);  // padding holds garbage
        for (uint32_t p = 0; p < layout.points.size(); ++p) {
            uint8_t* point = data.data() + (p / layout.width) * rowStep + (p % layout.width) * layout.pointStep;
            for (const FieldSpec& spec : layout.specs) Write(point + spec.offset, spec, layout.points[p]);
        }
        for (const FieldSpec& spec : layout.specs) {
            fields.push_back({const_cast<char*>(spec.name), spec.offset, static_cast<uint8_t>(spec.type), 1});
        }
        message.header = {StampOf(1700000000000000000), const_cast<char*>("lidar")};
        message.height = layout.height;
        message.width = layout.width;
        message.fields = {static_cast<uint32_t>(fields.size()), static_cast<uint32_t>(fields.size()), fields.data(),
                          false};
        message.is_bigendian = layout.bigEndian;
        message.point_step = layout.pointStep;
        message.row_step = rowStep;
        message.data = {static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size()), data.data(), false};
    }
    CloudMessage(const CloudMessage&) = delete;
    CloudMessage& operator=(const CloudMessage&) = delete;
    sensor_msgs_msg_dds__PointCloud2_& Get() { return message; }

private:
    template <typename T>
    void Put(uint8_t* at, double value) const {
        const T typed = static_cast<T>(value);
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &typed, sizeof(T));
        if (layout.bigEndian) std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(at, bytes, sizeof(T));
    }
    // Fields other than x, y, z and intensity get 7.
    void Write(uint8_t* at, const FieldSpec& spec, const PointValues& v) const {
        const std::string name = spec.name;
        const double value = name == "x"           ? v.x
                             : name == "y"         ? v.y
                             : name == "z"         ? v.z
                             : name == "intensity" ? v.intensity
                                                   : 7;
        switch (spec.type) {
            case PointFieldType::Int8:
                return Put<int8_t>(at, value);
            case PointFieldType::Uint8:
                return Put<uint8_t>(at, value);
            case PointFieldType::Int16:
                return Put<int16_t>(at, value);
            case PointFieldType::Uint16:
                return Put<uint16_t>(at, value);
            case PointFieldType::Int32:
                return Put<int32_t>(at, value);
            case PointFieldType::Uint32:
                return Put<uint32_t>(at, value);
            case PointFieldType::Float32:
                return Put<float>(at, value);
            case PointFieldType::Float64:
                return Put<double>(at, value);
        }
    }

    CloudLayout layout;
    std::vector<uint8_t> data;
    std::vector<sensor_msgs_msg_dds__PointField_> fields;
    sensor_msgs_msg_dds__PointCloud2_ message{};
};

constexpr auto F32 = PointFieldType::Float32;
constexpr auto F64 = PointFieldType::Float64;
constexpr auto U16 = PointFieldType::Uint16;
constexpr auto U8 = PointFieldType::Uint8;

const std::vector<PointValues> kThree = {{1.5, -2.25, 0.125, 0.5}, {10, 20, -3, 0.75}, {-4.5, 0.5, 1, 0}};

// A feed subscribed to one LiDAR topic, and the test's writer on it, matched both ways.
struct LidarBridge {
    LidarBridge()
        : topic(dds.Topic("/points")),
          feed({kFeed, config.Path(), "--ros2", "--domain", dds.DomainArgument(), "--ros2-lidar", topic}),
          participant(dds.Domain()),
          writer(participant.Writer(topic, &sensor_msgs_msg_dds__PointCloud2__desc)),
          lidar(config.lidar.flagName, config.lidar.bufferPairs, kLidarFrameBytes) {
        EXPECT_TRUE(WaitForReaders(writer.Get()));
        EXPECT_TRUE(feed.WaitFor("rt" + topic + ": publisher found")) << feed.Out() << feed.Err();
    }
    // Publishes a cloud and returns the frame it became; empty when none came.
    std::vector<LidarRecord> Publish(CloudMessage&& cloud) {
        dds_write(writer.Get(), &cloud.Get());
        if (!NextFrame(lidar)) return {};
        std::vector<LidarRecord> frame(kLidarPointCount);
        lidar.ReadBuffer(frame.data(), 0);
        return frame;
    }

    DdsLoopback dds;
    TestConfig config{[] {
        TestConfigOptions options;
        options.mapPath = kMapNotRead;
        return options;
    }()};
    std::string topic;
    ChildProcess feed;
    Ros2Participant participant;
    DdsEntity writer;
    SHMManager lidar;
};

void ExpectFrame(const std::vector<LidarRecord>& frame, const std::vector<LidarRecord>& expected,
                 const std::string& what) {
    ASSERT_EQ(frame.size(), kLidarPointCount) << what << ": no frame arrived";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(frame[i].x, expected[i].x) << what << " point " << i;
        EXPECT_EQ(frame[i].y, expected[i].y) << what << " point " << i;
        EXPECT_EQ(frame[i].z, expected[i].z) << what << " point " << i;
        EXPECT_FLOAT_EQ(frame[i].intensity, expected[i].intensity) << what << " point " << i;
    }
    for (size_t i = expected.size(); i < kLidarPointCount; ++i) {
        ASSERT_TRUE(frame[i].x == 0 && frame[i].y == 0 && frame[i].z == 0 && frame[i].intensity == 0)
            << what << ": slot " << i << " is not empty";
    }
}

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
    const std::vector<PointValues> organised = {{1, 2, 3, 0.25},   {kNaN, kNaN, kNaN, 0}, {4, 5, 6, 0.5},
                                                {7, kNaN, 9, 0.1}, {-1, -2, -3, 1},       {8, 8, 8, 0.3}};
    const std::vector<PointValues> raw16 = {{1.5, -2.25, 0.125, 65535}, {10, 20, -3, 32768}, {-4.5, 0.5, 1, 0}};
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
    LidarBridge bridge;
    for (const Case& c : cases) ExpectFrame(bridge.Publish(CloudMessage(c.cloud)), c.expected, c.what);
    bridge.feed.Signal(SIGTERM);
    EXPECT_EQ(bridge.feed.Wait(), 0);
    EXPECT_EQ(bridge.feed.Err(), "");
}
