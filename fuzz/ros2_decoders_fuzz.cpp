// The decoders of ROS 2 PointCloud2 and Image messages on arbitrary messages. The first
// byte chooses the decoder (modulo 3: a cloud, an image, a serialized image); for the
// first two the next bytes are the message's sizes, fields or encoding and the rest its
// data, for the third the rest is the serialized Image, read in place and decoded. Each
// must end with its own std::runtime_error or a result that keeps its promises, never
// with a crash, a sanitizer report or another exception.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/feed/sources/ros2/ImageDecoder.h"
#include "tools/feed/sources/ros2/PointCloud2Decoder.h"
#include "tools/feed/sources/ros2/SerializedImage.h"

namespace {

// Takes little-endian integers off the front of the input; zeros once it is used up.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    template <typename T>
    T Take() {
        T value = 0;
        for (size_t i = 0; i < sizeof(T) && at < size; ++i, ++at) value |= static_cast<T>(T(data[at]) << (8 * i));
        return value;
    }
    const uint8_t* Rest() const { return data + at; }
    size_t RestSize() const { return size - at; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

void FuzzCloud(Reader& in) {
    static const char* const kNames[] = {"x", "y", "z", "intensity", "ring", "x"};
    PointCloudView cloud;
    cloud.width = in.Take<uint16_t>();
    cloud.height = in.Take<uint8_t>();
    cloud.pointStep = in.Take<uint8_t>();
    cloud.rowStep = in.Take<uint32_t>();
    cloud.bigEndian = in.Take<uint8_t>() & 1;
    const int fields = in.Take<uint8_t>() % 7;
    for (int i = 0; i < fields; ++i) {
        PointFieldView field;
        field.name = kNames[in.Take<uint8_t>() % 6];
        field.offset = in.Take<uint8_t>();
        field.datatype = in.Take<uint8_t>() % 10;
        cloud.fields.push_back(field);
    }
    cloud.data = in.Rest();
    cloud.size = in.RestSize();
    try {
        const PointRecords records = DecodePointCloud2(cloud, 1.0f);
        if (records.size() % 4 != 0 || records.size() / 4 > static_cast<size_t>(cloud.width) * cloud.height) abort();
        for (size_t i = 0; i < records.size(); i += 4) {
            if (!std::isfinite(records[i]) || !std::isfinite(records[i + 1]) || !std::isfinite(records[i + 2])) abort();
        }
    } catch (const std::runtime_error&) {
    }
}

void FuzzImage(Reader& in) {
    static const char* const kEncodings[] = {"rgb8", "bgr8", "rgba8", "bgra8", "mono8", "mono16", "yuv422", ""};
    ImageView image;
    image.encoding = kEncodings[in.Take<uint8_t>() % 8];
    image.width = in.Take<uint16_t>() % 512;
    image.height = in.Take<uint8_t>();
    image.step = in.Take<uint16_t>();
    image.bigEndian = in.Take<uint8_t>() & 1;
    image.data = in.Rest();
    image.size = in.RestSize();
    try {
        const cv::Mat bgr = DecodeImage(image);
        if (bgr.type() != CV_8UC3 || bgr.cols != static_cast<int>(image.width) ||
            bgr.rows != static_cast<int>(image.height)) {
            abort();
        }
    } catch (const std::runtime_error&) {
    }
}

void FuzzSerializedImage(Reader& in) {
    const uint8_t* bytes = in.Rest();
    const size_t size = in.RestSize();
    try {
        const SerializedImage message = ReadSerializedImage(bytes, size);
        const ImageView& image = message.image;
        if (image.data < bytes || image.size > size || image.data + image.size > bytes + size) abort();
        const cv::Mat bgr = DecodeImage(image);
        if (bgr.type() != CV_8UC3) abort();
    } catch (const std::runtime_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    switch (in.Take<uint8_t>() % 3) {
        case 0:
            FuzzCloud(in);
            break;
        case 1:
            FuzzImage(in);
            break;
        default:
            FuzzSerializedImage(in);
    }
    return 0;
}
