/*
 * Builds a PointCloud2 message from a layout: a marker byte fills the data block, each point's
 * fields are written over it in the type and byte order asked for, and the message is then pointed
 * at the vectors the object holds. The message borrows that storage, so the object must outlive
 * its use.
 */
#include "support/PointCloudMessage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tools/feed/ros2/Ros2Stamp.h"

namespace {

// A field reaching past the point (a layout the test means to be refused) is not written:
// its bytes would land in the next point or beyond the data.
template <typename T>
void Put(uint8_t* at, size_t room, double value, bool bigEndian) {
    if (sizeof(T) > room) return;
    // Integer types drop the fraction, so 0.5 becomes 0. The value must fit the range of T, as the
    // conversion is undefined otherwise.
    const T typed = static_cast<T>(value);
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &typed, sizeof(T));
    if (bigEndian) std::reverse(bytes, bytes + sizeof(T));
    // Copied as bytes because a field's offset need not be aligned for T.
    std::memcpy(at, bytes, sizeof(T));
}

void Write(uint8_t* point, uint32_t pointStep, const FieldLayout& field, const PointValues& v, bool bigEndian) {
    uint8_t* at = point + field.offset;
    // An offset past the point gets no room, where the unsigned subtraction would wrap to a huge
    // one. With a step of 16, a Float32 at 12 has 4 bytes and fits; at 14 it has 2 and is left
    // out.
    const size_t room = field.offset < pointStep ? pointStep - field.offset : 0;
    const std::string name = field.name;
    const double value = name == "x"           ? v.x
                         : name == "y"         ? v.y
                         : name == "z"         ? v.z
                         : name == "intensity" ? v.intensity
                                               : 7;
    switch (field.type) {
        case PointFieldType::Int8:
            return Put<int8_t>(at, room, value, bigEndian);
        case PointFieldType::Uint8:
            return Put<uint8_t>(at, room, value, bigEndian);
        case PointFieldType::Int16:
            return Put<int16_t>(at, room, value, bigEndian);
        case PointFieldType::Uint16:
            return Put<uint16_t>(at, room, value, bigEndian);
        case PointFieldType::Int32:
            return Put<int32_t>(at, room, value, bigEndian);
        case PointFieldType::Uint32:
            return Put<uint32_t>(at, room, value, bigEndian);
        case PointFieldType::Float32:
            return Put<float>(at, room, value, bigEndian);
        case PointFieldType::Float64:
            return Put<double>(at, room, value, bigEndian);
    }
}

}  // namespace

CloudMessage::CloudMessage(const CloudLayout& layout) {
    const uint32_t rowStep = layout.width * layout.pointStep + layout.rowPadding;
    data.assign(static_cast<size_t>(rowStep) * layout.height, 0xAB);
    for (uint32_t p = 0; p < layout.points.size(); ++p) {
        // With a width of 3, a step of 16 and 8 bytes of padding, a row takes 56 bytes and point 4
        // starts at 56 + 16 = 72. The layout must not list more points than width x height.
        uint8_t* point = data.data() + (p / layout.width) * rowStep + (p % layout.width) * layout.pointStep;
        for (const FieldLayout& field : layout.fields)
            Write(point, layout.pointStep, field, layout.points[p], layout.bigEndian);
    }
    for (const FieldLayout& field : layout.fields) {
        fields.push_back({const_cast<char*>(field.name), field.offset, static_cast<uint8_t>(field.type), 1});
    }
    message.header = {StampOf(1700000000000000000), const_cast<char*>("lidar")};
    message.height = layout.height;
    message.width = layout.width;
    // The pointer is taken once the vector is full, as a later push_back could move its storage.
    message.fields = {static_cast<uint32_t>(fields.size()), static_cast<uint32_t>(fields.size()), fields.data(), false};
    message.is_bigendian = layout.bigEndian;
    message.point_step = layout.pointStep;
    message.row_step = rowStep;
    message.data = {static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size()), data.data(), false};
}
