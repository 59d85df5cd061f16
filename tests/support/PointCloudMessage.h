#pragma once
#include <cstdint>
#include <vector>

#include "sensor_msgs.h"
#include "tools/feed/sources/ros2/PointCloud2Decoder.h"

// sensor_msgs/msg/PointCloud2 messages of any layout, for tests that publish them.
struct FieldLayout {
    const char* name;
    uint32_t offset;
    PointFieldType type;
};

// One point's values of the fields x, y, z and intensity.
struct PointValues {
    double x, y, z, intensity;
};

// The layout and points of a PointCloud2 the test publishes.
struct CloudLayout {
    std::vector<FieldLayout> fields;
    uint32_t width = 0, height = 1, pointStep = 16, rowPadding = 0;
    bool bigEndian = false;
    std::vector<PointValues> points;  // width x height, row by row
};

// The message of a layout, with the storage it points into. Bytes of a point that no
// field covers, and the padding after a row, hold 0xAB; fields other than x, y, z and
// intensity hold 7. A field that reaches past point_step is declared but not written.
class CloudMessage {
public:
    explicit CloudMessage(const CloudLayout& layout);
    CloudMessage(const CloudMessage&) = delete;
    CloudMessage& operator=(const CloudMessage&) = delete;
    sensor_msgs_msg_dds__PointCloud2_& Get() { return message; }

private:
    std::vector<uint8_t> data;
    std::vector<sensor_msgs_msg_dds__PointField_> fields;
    sensor_msgs_msg_dds__PointCloud2_ message{};
};
