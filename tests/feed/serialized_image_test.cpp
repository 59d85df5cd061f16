// A sensor_msgs/msg/Image read in place from its serialized form, in either byte order,
// and serialized forms that end too soon.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/feed/sources/ros2/SerializedImage.h"

namespace {

// Plain CDR as a writer of either byte order lays it out.
class CdrBytes {
public:
    // The four-byte encapsulation header. Its second byte is 1 for little endian and 0 for big
    // endian.
    explicit CdrBytes(bool bigEndian) : bigEndian(bigEndian), bytes{0, static_cast<uint8_t>(bigEndian ? 0 : 1), 0, 0} {}

    // Alignment counts from the end of the header, hence the minus 4. In Image the flag byte ends
    // 34 bytes after the header, so two 0xEE bytes come before the step. They are not zero, so a
    // reader that takes padding for data gets a visibly wrong number.
    CdrBytes& U32(uint32_t value) {
        while ((bytes.size() - 4) % 4 != 0) bytes.push_back(0xEE);
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }
    CdrBytes& U8(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    CdrBytes& String(const std::string& text) {
        // The length counts the closing zero: "cam" is written as 4 and then four bytes, and an
        // empty text as 1 and a single zero.
        U32(static_cast<uint32_t>(text.size() + 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    CdrBytes& Sequence(const std::vector<uint8_t>& data) {
        U32(static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    bool bigEndian;
    std::vector<uint8_t> bytes;
};

const std::vector<uint8_t> kPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A 2 x 2 rgb8 image with a frame id of odd length, so that the fields after it are padded.
CdrBytes Image(bool bigEndian) {
    CdrBytes cdr(bigEndian);
    // Byte offsets: stamp 4 to 12, frame id to 20, height to 24, width to 28, encoding to 37, flag
    // to 38, padding to 40, step to 44, pixel length to 48, pixels to 60. The cut lengths in the
    // truncation test come from this layout and must change with it.
    cdr.U32(1700000000).U32(250).String("cam").U32(2).U32(2).String("rgb8").U8(1).U32(6).Sequence(kPixels);
    return cdr;
}

}  // namespace

TEST(SerializedImage, EitherByteOrderGivesTheFieldsAndThePixelsWhereTheyAre) {
    for (bool bigEndian : {false, true}) {
        const std::vector<uint8_t> bytes = Image(bigEndian).Bytes();
        const SerializedImage message = ReadSerializedImage(bytes.data(), bytes.size());
        EXPECT_EQ(message.stampNs, 1700000000LL * 1000000000 + 250) << bigEndian;
        EXPECT_EQ(message.image.height, 2u);
        EXPECT_EQ(message.image.width, 2u);
        EXPECT_EQ(message.image.encoding, "rgb8");
        EXPECT_TRUE(message.image.bigEndian);
        EXPECT_EQ(message.image.step, 6u);
        ASSERT_EQ(message.image.size, kPixels.size());
        // The pointer must lead to the last twelve bytes of the input itself, so the pixels are
        // not copied and bytes has to outlive message.
        EXPECT_EQ(message.image.data, bytes.data() + bytes.size() - kPixels.size());
        EXPECT_EQ(std::vector<uint8_t>(message.image.data, message.image.data + message.image.size), kPixels);
    }
}

TEST(SerializedImage, BytesThatEndInsideAFieldNameItAndOtherEncapsulationsAreRefused) {
    const std::vector<uint8_t> whole = Image(false).Bytes();
    const struct {
        size_t length;
        const char* field;
    } cut[] = {
        {6, "header.stamp.sec"},
        {10, "header.stamp.nanosec"},
        {14, "header.frame_id"},
        {18, "header.frame_id"},
        {22, "height"},
        {26, "width"},
        {34, "encoding"},
        {37, "is_bigendian"},
        {39, "step"},
        {43, "step"},
        {47, "data"},
        {whole.size() - 1, "data"},
    };
    // A cut inside padding counts for the field after it: 39 bytes end between the flag and the
    // step, and the step is named.
    for (const auto& c : cut) {
        try {
            ReadSerializedImage(whole.data(), c.length);
            ADD_FAILURE() << c.length << " bytes were read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "the message of " + std::to_string(c.length) + " bytes ends inside its " + c.field);
        }
    }
    // A length that claims more than the message holds.
    CdrBytes lying(false);
    // Claims 2147483648 pixel bytes and supplies none.
    lying.U32(0).U32(0).String("").U32(1).U32(1).String("bgr8").U8(0).U32(3).U32(1u << 31);
    EXPECT_THROW(ReadSerializedImage(lying.Bytes().data(), lying.Bytes().size()), std::runtime_error);

    std::vector<uint8_t> parameterList = whole;
    parameterList[1] = 3;  // PL_CDR_LE
    EXPECT_THROW(ReadSerializedImage(parameterList.data(), parameterList.size()), std::runtime_error);
    // Three bytes cannot even hold the four-byte header.
    EXPECT_THROW(ReadSerializedImage(whole.data(), 3), std::runtime_error);
}
