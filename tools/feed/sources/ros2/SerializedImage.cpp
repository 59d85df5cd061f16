/*
 * Reads a serialized Image by walking its bytes once, front to back. ReadSerializedImage picks the
 * byte order from the header, then asks a CdrReader for the fields in the order the message stores
 * them. Each read checks the remaining length first and throws with the field's name when it is
 * too short.
 */
#include "tools/feed/sources/ros2/SerializedImage.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Plain CDR: each value aligned to its size from the start of the message (after the
// encapsulation header); a string is its length with the final NUL, then its bytes; a
// sequence of bytes its length, then the bytes.
class CdrReader {
public:
    CdrReader(const uint8_t* data, size_t size, bool swap) : data(data), size(size), swap(swap) {}

    uint32_t U32(const char* field) {
        Align(4, field);
        Need(4, field);
        uint32_t value;
        std::memcpy(&value, data + at, 4);
        at += 4;
        return swap ? __builtin_bswap32(value) : value;
    }
    uint8_t U8(const char* field) {
        Need(1, field);
        return data[at++];
    }
    // The length counts the final NUL and strnlen drops it: "bgr8" arrives with length 5 and gives
    // four characters. A length of 0 gives an empty string.
    std::string String(const char* field) {
        const uint32_t length = U32(field);
        Need(length, field);
        const char* chars = reinterpret_cast<const char*>(data + at);
        at += length;
        return std::string(chars, strnlen(chars, length));
    }
    const uint8_t* Bytes(size_t count, const char* field) {
        Need(count, field);
        const uint8_t* bytes = data + at;
        at += count;
        return bytes;
    }

private:
    void Align(size_t alignment, const char* field) {
        // At offset 5 with alignment 4 this is 3; at offset 8 the outer modulo turns 4 into 0.
        const size_t padding = (alignment - at % alignment) % alignment;
        Need(padding, field);
        at += padding;
    }
    void Need(size_t count, const char* field) const {
        // `at` never passes `size`, so the subtraction cannot wrap, whereas `at + count` might for
        // a huge count. The 4 added in the message is the header the reader was not given.
        if (count > size - at) {
            throw std::runtime_error("the message of " + std::to_string(size + 4) + " bytes ends inside its " + field);
        }
    }

    const uint8_t* data;
    size_t size;
    bool swap;
    size_t at = 0;
};

}  // namespace

SerializedImage ReadSerializedImage(const uint8_t* bytes, size_t size) {
    if (size < 4) throw std::runtime_error("a message of " + std::to_string(size) + " bytes has no CDR header");
    // The encapsulation identifier is big-endian: 0 plain CDR big-endian, 1 little-endian.
    const unsigned identifier = static_cast<unsigned>(bytes[0]) << 8 | bytes[1];
    if (identifier > 1) throw std::runtime_error("encapsulation " + std::to_string(identifier) + " is not plain CDR");
    const bool littleEndian = identifier == 1;
    const uint16_t probe = 1;
    const bool hostLittleEndian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    // Starting after the header makes offset 0 the point that alignment is counted from.
    CdrReader cdr(bytes + 4, size - 4, littleEndian != hostLittleEndian);

    SerializedImage message;
    const int32_t seconds = static_cast<int32_t>(cdr.U32("header.stamp.sec"));
    const uint32_t nanoseconds = cdr.U32("header.stamp.nanosec");
    // Widened before multiplying, since a present-day second count times 1000000000 does not fit
    // 32 bits.
    message.stampNs = static_cast<int64_t>(seconds) * 1000000000 + nanoseconds;
    // Its value is not needed, but reading it moves the position on to `height`.
    cdr.String("header.frame_id");
    ImageView& image = message.image;
    image.height = cdr.U32("height");
    image.width = cdr.U32("width");
    image.encoding = cdr.String("encoding");
    image.bigEndian = cdr.U8("is_bigendian") != 0;
    image.step = cdr.U32("step");
    image.size = cdr.U32("data");
    image.data = cdr.Bytes(image.size, "data");
    return message;
}
