#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/feed/sources/ros2/ImageDecoder.h"

// A sensor_msgs/msg/Image read in place from its serialized form (XCDR1 in either byte
// order, the 4-byte encapsulation header first): the pixels are not copied, `image.data`
// points into the bytes.
struct SerializedImage {
    int64_t stampNs = 0;
    ImageView image;
};

// Throws std::runtime_error naming the field the bytes end inside, or the encapsulation
// when it is not plain CDR.
SerializedImage ReadSerializedImage(const uint8_t* bytes, size_t size);
