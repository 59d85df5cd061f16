#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/feed/sources/scans/PointRecords.h"

// The datatype codes of sensor_msgs/msg/PointField.
enum class PointFieldType : uint8_t { Int8 = 1, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };

struct PointFieldView {
    std::string name;
    uint32_t offset = 0;
    uint8_t datatype = 0;
    uint32_t count = 1;
};

// What a sensor_msgs/msg/PointCloud2 holds, apart from its header.
struct PointCloudView {
    uint32_t height = 0;
    uint32_t width = 0;
    std::vector<PointFieldView> fields;
    bool bigEndian = false;
    uint32_t pointStep = 0;
    uint32_t rowStep = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The points of a cloud as x, y, z, intensity records, in row order. Fields are found by
// name: x, y and z must be FLOAT32 or FLOAT64; intensity may be any numeric type (0 when
// the cloud has none): floating values are taken as they are, integer ones divided by
// their type's largest value (uint8 255, uint16 65535, int16 32767, ...), so either
// lands in the viewer's 0-1 span when the sensor does; then multiplied by
// `intensityScale`. Points with a non-finite coordinate are dropped. Throws
// std::runtime_error saying what is wrong (a missing or mistyped field, a field beyond
// point_step, row_step or height x row_step beyond the data) and decodes nothing then.
PointRecords DecodePointCloud2(const PointCloudView& cloud, float intensityScale);
