/*
 * Turns a PointCloud2 message into a flat list of x, y, z, intensity values. The fields are looked
 * up by name and made into FieldReaders, which know the offset, type, byte order and divisor of
 * their value. The layout is checked in full before the first point is read, so the loop over the
 * points needs no bounds checks of its own. That rests on three facts together: a field ends
 * within its point, the points fit in a row, and the rows fit in the data.
 */
#include "tools/feed/sources/ros2/PointCloud2Decoder.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Gives 0 for a code outside the enum, which MakeReader turns into an error.
size_t TypeBytes(uint8_t datatype) {
    switch (static_cast<PointFieldType>(datatype)) {
        case PointFieldType::Int8:
        case PointFieldType::Uint8:
            return 1;
        case PointFieldType::Int16:
        case PointFieldType::Uint16:
            return 2;
        case PointFieldType::Int32:
        case PointFieldType::Uint32:
        case PointFieldType::Float32:
            return 4;
        case PointFieldType::Float64:
            return 8;
    }
    return 0;
}

// One field to read: where it sits in a point and how to turn it into a float.
struct FieldReader {
    uint32_t offset = 0;
    PointFieldType type = PointFieldType::Float32;
    bool swap = false;
    double divisor = 1;  // integer intensities: their type's largest value

    template <typename T>
    T Load(const uint8_t* point) const {
        // Copied byte by byte because a field may lie at any offset, and reading a T through an
        // unaligned pointer is undefined.
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, point + offset, sizeof(T));
        if (swap) {
            // Mirrors the bytes around the middle: of four, 0 trades with 3 and 1 with 2.
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        }
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // A double holds 32-bit integers exactly, so nothing is lost before the division. Floating
    // types skip the divisor. Signed values can fall just below -1: -128 / 127 is about -1.008.
    double Read(const uint8_t* point) const {
        switch (type) {
            case PointFieldType::Int8:
                return Load<int8_t>(point) / divisor;
            case PointFieldType::Uint8:
                return Load<uint8_t>(point) / divisor;
            case PointFieldType::Int16:
                return Load<int16_t>(point) / divisor;
            case PointFieldType::Uint16:
                return Load<uint16_t>(point) / divisor;
            case PointFieldType::Int32:
                return Load<int32_t>(point) / divisor;
            case PointFieldType::Uint32:
                return Load<uint32_t>(point) / divisor;
            case PointFieldType::Float32:
                return Load<float>(point);
            case PointFieldType::Float64:
                return Load<double>(point);
        }
        return 0;
    }
};

template <typename T>
double LargestOf() {
    return static_cast<double>(std::numeric_limits<T>::max());
}

// Floating types get 1, as their values are taken unscaled.
double IntegerDivisor(PointFieldType type) {
    switch (type) {
        case PointFieldType::Int8:
            return LargestOf<int8_t>();
        case PointFieldType::Uint8:
            return LargestOf<uint8_t>();
        case PointFieldType::Int16:
            return LargestOf<int16_t>();
        case PointFieldType::Uint16:
            return LargestOf<uint16_t>();
        case PointFieldType::Int32:
            return LargestOf<int32_t>();
        case PointFieldType::Uint32:
            return LargestOf<uint32_t>();
        default:
            return 1;
    }
}

// The first field of that exact name wins. The pointer refers into the cloud's own list and is
// valid as long as that is unchanged; null means there is no such field.
const PointFieldView* FindField(const PointCloudView& cloud, const char* name) {
    for (const PointFieldView& field : cloud.fields) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

FieldReader MakeReader(const PointCloudView& cloud, const PointFieldView& field, bool coordinate) {
    const size_t bytes = TypeBytes(field.datatype);
    if (bytes == 0) {
        throw std::runtime_error("field \"" + field.name + "\" has unknown datatype " + std::to_string(field.datatype));
    }
    const auto type = static_cast<PointFieldType>(field.datatype);
    // Coordinates are lengths, so integer types, which Read would scale by their largest value,
    // are not accepted for them.
    if (coordinate && type != PointFieldType::Float32 && type != PointFieldType::Float64) {
        throw std::runtime_error("field \"" + field.name + "\" is datatype " + std::to_string(field.datatype) +
                                 ", expected FLOAT32 (7) or FLOAT64 (8)");
    }
    // Added in 64 bits, so that a huge offset cannot wrap around. With a point_step of 16, a
    // 4-byte field fits at offset 12 but not at 13.
    if (static_cast<uint64_t>(field.offset) + bytes > cloud.pointStep) {
        throw std::runtime_error("field \"" + field.name + "\" at offset " + std::to_string(field.offset) + " of " +
                                 std::to_string(bytes) + " bytes lies beyond point_step " +
                                 std::to_string(cloud.pointStep));
    }
    FieldReader reader;
    reader.offset = field.offset;
    reader.type = type;
    reader.swap = cloud.bigEndian && bytes > 1;
    reader.divisor = IntegerDivisor(type);
    return reader;
}

}  // namespace

PointRecords DecodePointCloud2(const PointCloudView& cloud, float intensityScale) {
    FieldReader axes[3];
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const PointFieldView* field = FindField(cloud, names[i]);
        if (!field) throw std::runtime_error(std::string("no field \"") + names[i] + "\"");
        axes[i] = MakeReader(cloud, *field, true);
    }
    const PointFieldView* intensityField = FindField(cloud, "intensity");
    const bool hasIntensity = intensityField != nullptr;
    // Without an intensity field the default reader is just a placeholder; the loop checks
    // hasIntensity before using it.
    const FieldReader intensity = hasIntensity ? MakeReader(cloud, *intensityField, false) : FieldReader{};

    // A row may be longer than its points, as padding, but not shorter: 1024 points of 16 bytes
    // need a row_step of at least 16384.
    const uint64_t rowPoints = static_cast<uint64_t>(cloud.width) * cloud.pointStep;
    if (cloud.rowStep < rowPoints) {
        throw std::runtime_error("row_step " + std::to_string(cloud.rowStep) + " is less than width " +
                                 std::to_string(cloud.width) + " x point_step " + std::to_string(cloud.pointStep));
    }
    const uint64_t needed = static_cast<uint64_t>(cloud.height) * cloud.rowStep;
    if (needed > cloud.size) {
        throw std::runtime_error("height " + std::to_string(cloud.height) + " x row_step " +
                                 std::to_string(cloud.rowStep) + " = " + std::to_string(needed) +
                                 " bytes, but the data holds " + std::to_string(cloud.size));
    }

    PointRecords records;
    // Room for the case that no point is dropped, four floats for each.
    records.reserve(static_cast<size_t>(cloud.height) * cloud.width * 4);
    for (uint32_t row = 0; row < cloud.height; ++row) {
        // Rows are stepped by row_step, not by width x point_step, so that padding at their ends
        // is passed over.
        const uint8_t* rowStart = cloud.data + static_cast<size_t>(row) * cloud.rowStep;
        for (uint32_t column = 0; column < cloud.width; ++column) {
            const uint8_t* point = rowStart + static_cast<size_t>(column) * cloud.pointStep;
            const float x = static_cast<float>(axes[0].Read(point));
            const float y = static_cast<float>(axes[1].Read(point));
            const float z = static_cast<float>(axes[2].Read(point));
            // Tested after the narrowing to float, so a FLOAT64 coordinate too large for a float
            // is dropped as well. Because points can go missing, the position in the result does
            // not tell row and column. The intensity is not tested.
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) continue;
            const float value = hasIntensity ? static_cast<float>(intensity.Read(point)) : 0.0f;
            // A uint8 intensity of 51 reads as 0.2, and with a scale of 2 is stored as 0.4.
            records.insert(records.end(), {x, y, z, intensityScale == 1.0f ? value : value * intensityScale});
        }
    }
    return records;
}
