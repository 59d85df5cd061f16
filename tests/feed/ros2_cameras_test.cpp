// korvane-feed --ros2 with Image and CompressedImage topics: every encoding, the resize,
// and four cameras grouped into one publish by their stamps.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "formats/CameraImageFormat.h"
#include "sensor_msgs.h"
#include "support/Ros2Bridge.h"
#include "support/ShmFrames.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/ros2/Ros2Stamp.h"

namespace {

// The configured image size for every test here. At 3 bytes a pixel a BGR row is 48 bytes, the
// number that the padded steps below build on.
constexpr int kWidth = 16, kHeight = 12;
// Stamps are in nanoseconds, so an offset of 100000000 is 100 ms and 1000000 is 1 ms.
const int64_t kStart = 1700000000000000000;

TestConfigOptions Cameras(int count) {
    TestConfigOptions options;
    options.cameras = count;
    options.width = kWidth;
    options.height = kHeight;
    options.mapPath = kMapNotRead;
    return options;
}

// The noise comes from OpenCV's shared random generator, which moves on with each call, so two
// calls with one seed give different images. Take the expected payload from the Mat that was
// published, never from a second call. The filled rectangle depends on the seed alone: Pattern(40)
// at width 16 starts at column 40 % 16 = 8 and covers rows 0 to 6. Keep seeds within 0 to 255,
// since both seed and 255 - seed are colour values.
cv::Mat Pattern(int seed, int width = kWidth, int height = kHeight) {
    cv::Mat bgr(height, width, CV_8UC3);
    cv::randu(bgr, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::rectangle(bgr, {seed % width, 0}, {width - 1, height / 2}, cv::Scalar(seed, 255 - seed, 40), -1);
    return bgr;
}

// An Image message over bytes the caller keeps.
sensor_msgs_msg_dds__Image_ ImageMessage(const cv::Mat& pixels, const char* encoding, int64_t stamp, bool bigEndian,
                                         uint32_t step) {
    sensor_msgs_msg_dds__Image_ message{};
    message.header = {StampOf(stamp), const_cast<char*>("camera")};
    message.height = static_cast<uint32_t>(pixels.rows);
    // This counts matrix columns. For a matrix from Padded those are bytes rather than pixels, so
    // its caller has to set the width again.
    message.width = static_cast<uint32_t>(pixels.cols);
    message.encoding = const_cast<char*>(encoding);
    message.is_bigendian = bigEndian;
    message.step = step;
    // The size follows the step, not the width: 12 rows of 53 bytes are 636, padding included. The
    // pixels must lie in one continuous block of that size.
    const uint32_t bytes = step * static_cast<uint32_t>(pixels.rows);
    // Maximum and length are equal, and the final false marks the buffer as not owned by the
    // sequence. The Mat must therefore outlive each write of this message.
    message.data = {bytes, bytes, pixels.data, false};
    return message;
}

// The rows of `pixels` with `padding` bytes after each.
cv::Mat Padded(const cv::Mat& pixels, int padding) {
    // A 16-pixel BGR row holds 48 bytes, so a padding of 5 gives rows of 53. The padding holds
    // 0xAB, so a receiver that ignored the step would take those bytes for pixels and fail the
    // comparison.
    const int rowBytes = pixels.cols * static_cast<int>(pixels.elemSize());
    cv::Mat rows(pixels.rows, rowBytes + padding, CV_8UC1, cv::Scalar(0xAB));
    for (int y = 0; y < pixels.rows; ++y) std::memcpy(rows.ptr(y), pixels.ptr(y), static_cast<size_t>(rowBytes));
    return rows;
}

// Reads the whole buffer of one camera, `pair` being the camera's index, then cuts it to the
// payload length of a 16 x 12 image. That length comes from encoding a matrix of which only the
// size matters. Without the cut, the unused tail would make every comparison with
// EncodeCameraPayload fail.
std::vector<uint8_t> ReadCamera(SHMManager& camera, int pair) {
    std::vector<uint8_t> buffer(kCameraBufferBytes);
    camera.ReadBuffer(buffer.data(), pair);
    buffer.resize(EncodeCameraPayload(cv::Mat(kHeight, kWidth, CV_8UC3)).size());
    return buffer;
}

}  // namespace

TEST(Ros2Cameras, ImageEncodingsArriveAsTheConfiguredBgrImage) {
    const cv::Mat bgr = Pattern(3);
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    cv::Mat grayAsBgr;
    cv::cvtColor(gray, grayAsBgr, cv::COLOR_GRAY2BGR);
    // mono16 carries 256 x the 8-bit value plus a low byte that must not round it up.
    cv::Mat wide;
    // A gray of 200 becomes 200 * 256 + 77 = 51277, whose high byte is 200 again. Even 255 gives
    // 65357, which still fits 16 bits, so nothing saturates.
    gray.convertTo(wide, CV_16UC1, 256, 77);
    cv::Mat wideBigEndian = wide.clone();
    for (int y = 0; y < wide.rows; ++y) {
        for (int x = 0; x < wide.cols; ++x) {
            const uint16_t v = wide.at<uint16_t>(y, x);
            // Swaps the two bytes: 0xC84D (51277) becomes 0x4DC8. The shift is done in int, and
            // the cast drops the bits above 16.
            wideBigEndian.at<uint16_t>(y, x) = static_cast<uint16_t>(v << 8 | v >> 8);
        }
    }
    // Each call returns a Mat with its own pixels, so the three images made from it don't
    // overwrite one another.
    auto converted = [&bgr](int code) {
        cv::Mat out;
        cv::cvtColor(bgr, out, code);
        return out;
    };
    const cv::Mat rgb = converted(cv::COLOR_BGR2RGB), bgra = converted(cv::COLOR_BGR2BGRA),
                  rgba = converted(cv::COLOR_BGR2RGBA);
    const cv::Mat paddedRows = Padded(bgr, 5);
    // Rows are 33 bytes, so row 1 starts at byte 33 and its 16-bit values lie at odd offsets.
    const cv::Mat oddStep = Padded(wide, 1);  // not a whole number of 16-bit values
    // Each case points at matrices declared above, which must live until the loop ends. Colour
    // encodings must come back as `bgr`, the gray ones as `grayAsBgr`.
    const struct {
        const char* encoding;
        const cv::Mat* pixels;
        bool bigEndian;
        uint32_t step;
        const cv::Mat* expected;
    } cases[] = {
        {"bgr8", &bgr, false, kWidth * 3, &bgr},
        {"rgb8", &rgb, false, kWidth * 3, &bgr},
        {"bgra8", &bgra, false, kWidth * 4, &bgr},
        {"rgba8", &rgba, false, kWidth * 4, &bgr},
        {"mono8", &gray, false, kWidth, &grayAsBgr},
        {"mono16", &wide, false, kWidth * 2, &grayAsBgr},
        {"mono16", &wideBigEndian, true, kWidth * 2, &grayAsBgr},
        {"bgr8", &paddedRows, false, kWidth * 3 + 5, &bgr},
        {"mono16", &oddStep, false, kWidth * 2 + 1, &grayAsBgr},
    };
    Ros2Bridge bridge(Cameras(1));
    DdsEntity writer = bridge.Writer(bridge.CameraTopic(0), &sensor_msgs_msg_dds__Image__desc);
    SHMManager camera(bridge.config.camera.flagName, bridge.config.camera.bufferPairs, kCameraBufferBytes);
    int64_t stamp = kStart;
    for (const auto& c : cases) {
        // Copying a Mat copies its header only, so the message points at the same pixels as the
        // case.
        cv::Mat pixels = *c.pixels;
        // The stamp grows by 100 ms before each message, so all cases share one writer with
        // strictly rising times, the first at kStart + 100 ms.
        sensor_msgs_msg_dds__Image_ message = ImageMessage(pixels, c.encoding, stamp += 100000000, c.bigEndian, c.step);
        message.width = kWidth;  // the padded rows' matrix is wider than the image
        dds_write(writer.Get(), &message);
        // The next case is written only after this frame has arrived. A missing frame stops the
        // test, because the later cases would be compared against the wrong image.
        ASSERT_TRUE(NextFrame(camera)) << c.encoding << " step " << c.step;
        EXPECT_EQ(ReadCamera(camera, 0), EncodeCameraPayload(*c.expected)) << c.encoding << " step " << c.step;
    }
    EXPECT_EQ(bridge.feed.Err(), "");
}

TEST(Ros2Cameras, CompressedImagesAndOtherSizesAreDecodedAndResized) {
    const cv::Mat bgr = Pattern(40);
    std::vector<uint8_t> png, jpeg;
    ASSERT_TRUE(cv::imencode(".png", bgr, png));
    // 64 x 48, four times the configured size in each direction, so that both the raw and the JPEG
    // path have to shrink it.
    const cv::Mat large = Pattern(9, kWidth * 4, kHeight * 4);
    ASSERT_TRUE(cv::imencode(".jpg", large, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95}));

    // One flag per camera: camera 0 takes CompressedImage and camera 1 plain Image, matching the
    // types of the two writers below.
    Ros2Bridge bridge(Cameras(2), {true, false});
    DdsEntity compressed = bridge.Writer(bridge.CameraTopic(0), &sensor_msgs_msg_dds__CompressedImage__desc);
    DdsEntity raw = bridge.Writer(bridge.CameraTopic(1), &sensor_msgs_msg_dds__Image__desc);
    SHMManager camera(bridge.config.camera.flagName, bridge.config.camera.bufferPairs, kCameraBufferBytes);

    // The message borrows `bytes`, so the encoded vectors stay in the test's scope.
    auto publishCompressed = [&](std::vector<uint8_t>& bytes, const char* format, int64_t stamp) {
        sensor_msgs_msg_dds__CompressedImage_ message{};
        message.header = {StampOf(stamp), const_cast<char*>("camera_0")};
        message.format = const_cast<char*>(format);
        message.data = {static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()), bytes.data(), false};
        dds_write(compressed.Get(), &message);
    };
    // PNG at the configured size, beside a raw image 4 x larger: both cameras in one set.
    publishCompressed(png, "png", kStart);
    // Stamped 1 ms after the PNG so that the two are grouped. The step is 64 * 3 = 192 bytes.
    sensor_msgs_msg_dds__Image_ message = ImageMessage(large, "bgr8", kStart + 1000000, false, kWidth * 4 * 3);
    dds_write(raw.Get(), &message);
    ASSERT_TRUE(NextFrame(camera));
    EXPECT_EQ(ReadCamera(camera, 0), EncodeCameraPayload(bgr));
    cv::Mat shrunk;
    // INTER_AREA averages each 4 x 4 block into one pixel. The comparison is exact, so it holds
    // only while the feed's own resize gives the same values.
    cv::resize(large, shrunk, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
    EXPECT_EQ(ReadCamera(camera, 1), EncodeCameraPayload(shrunk));
    EXPECT_TRUE(bridge.WaitForLine("images of 64 x 48 are resized to the configured 16 x 12"));

    // JPEG, 4 x larger, shrunk like the raw one; lossy, so compared by its mean error.
    publishCompressed(jpeg, "bgr8; jpeg compressed bgr8", kStart + 100000000);
    // Only the stamp changes; the message still points at `large`. At 101 ms it lies 1 ms after
    // the JPEG and completes the second set.
    message.header.stamp = StampOf(kStart + 101000000);
    dds_write(raw.Get(), &message);
    ASSERT_TRUE(NextFrame(camera));
    const std::vector<uint8_t> got = ReadCamera(camera, 0);
    const cv::Mat image = DecodeCameraPayload(got.data(), kWidth, kHeight);
    // The L1 norm sums the differences over 16 * 12 pixels and 3 channels, 576 values, so a mean
    // below 6 means a sum below 3456. `shrunk` serves as reference because the JPEG was made from
    // the same large image.
    EXPECT_LT(cv::norm(image, shrunk, cv::NORM_L1) / image.total() / 3, 6.0);
}

TEST(Ros2Cameras, FourCamerasAreGroupedByTheirStamps) {
    Ros2Bridge bridge(Cameras(4));
    std::vector<DdsEntity> writers;
    for (size_t i = 0; i < 4; ++i)
        writers.push_back(bridge.Writer(bridge.CameraTopic(i), &sensor_msgs_msg_dds__Image__desc));
    SHMManager camera(bridge.config.camera.flagName, bridge.config.camera.bufferPairs, kCameraBufferBytes);

    // When the vector grows, only the Mat headers move; the pixel data stays where it is.
    std::vector<cv::Mat> images;  // kept: the messages point into them
    // Sends one camera's image and returns the payload expected for it in shared memory, so a
    // caller that drops the result expects that image nowhere.
    auto publish = [&](size_t cam, int set, int64_t stamp) {
        // The seeds differ for every camera and set used here, up to 3 * 40 + 3 * 9 = 147, so a
        // frame put in the wrong slot or set shows up as a mismatch.
        images.push_back(Pattern(set * 40 + static_cast<int>(cam) * 9));
        sensor_msgs_msg_dds__Image_ message = ImageMessage(images.back(), "bgr8", stamp, false, kWidth * 3);
        dds_write(writers[cam].Get(), &message);
        return EncodeCameraPayload(images.back());
    };
    // Waits for one publish and compares all four cameras in it. The ASSERT leaves only this
    // lambda, so the calls after it in the test still run.
    auto expectSet = [&](const std::vector<std::vector<uint8_t>>& expected, const char* what) {
        ASSERT_TRUE(NextFrame(camera)) << what;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadCamera(camera, i), expected[i]) << what << ", camera " << i;
    };
    const int64_t ms = 1000000;
    // Stamps a few milliseconds apart, published in any order.
    std::vector<std::vector<uint8_t>> a(4), b(4), d(4);
    // The spread within this set is 3 ms, against 100 ms between sets, and the arrival order
    // differs from the stamp order.
    a[0] = publish(0, 0, kStart);
    a[1] = publish(1, 0, kStart + 3 * ms);
    a[2] = publish(2, 0, kStart + 1 * ms);
    a[3] = publish(3, 0, kStart + 2 * ms);
    expectSet(a, "set at 0 ms");
    b[3] = publish(3, 1, kStart + 100 * ms);
    b[1] = publish(1, 1, kStart + 102 * ms);
    b[0] = publish(0, 1, kStart + 101 * ms);
    b[2] = publish(2, 1, kStart + 100 * ms);
    expectSet(b, "set at 100 ms");
    // A stray frame of camera 2 between sets joins none; the next set takes its own.
    publish(2, 2, kStart + 150 * ms);
    d[0] = publish(0, 3, kStart + 200 * ms);
    d[1] = publish(1, 3, kStart + 201 * ms);
    d[3] = publish(3, 3, kStart + 200 * ms);
    // Camera 2 now has two images since the last set, at 150 and 202 ms. Only the later one is
    // within a few milliseconds of the others, and d[2] expects exactly that one.
    d[2] = publish(2, 3, kStart + 202 * ms);
    expectSet(d, "set at 200 ms");
    EXPECT_EQ(bridge.feed.Err(), "");
}

TEST(Ros2Cameras, ACameraPublisherThatGoesAndComesBackIsReportedAndItsImagesFlowAgain) {
    Ros2Bridge bridge(Cameras(1));
    DdsEntity writer = bridge.Writer(bridge.CameraTopic(0), &sensor_msgs_msg_dds__Image__desc);
    SHMManager camera(bridge.config.camera.flagName, bridge.config.camera.bufferPairs, kCameraBufferBytes);
    const cv::Mat before = Pattern(5), after = Pattern(60);
    sensor_msgs_msg_dds__Image_ message = ImageMessage(before, "bgr8", kStart, false, kWidth * 3);
    dds_write(writer.Get(), &message);
    ASSERT_TRUE(NextFrame(camera));
    EXPECT_EQ(ReadCamera(camera, 0), EncodeCameraPayload(before));
    // The writer's going away reaches the reader as a sample without data.
    writer = DdsEntity();
    // Both reports begin with this text; only the ending differs.
    const std::string topic = "korvane-feed: ROS 2 rt" + bridge.CameraTopic(0) + ": publisher ";
    EXPECT_TRUE(bridge.WaitForLine(topic + "gone; the viewer keeps the last frame"));
    // The new writer is made only after the loss was reported, so that going and coming back are
    // seen as two separate events.
    writer = bridge.Writer(bridge.CameraTopic(0), &sensor_msgs_msg_dds__Image__desc);
    EXPECT_TRUE(bridge.WaitForLine(topic + "back"));
    // `after` is stamped 100 ms later than `before`, so time keeps rising across the change of
    // writer.
    message = ImageMessage(after, "bgr8", kStart + 100000000, false, kWidth * 3);
    dds_write(writer.Get(), &message);
    ASSERT_TRUE(NextFrame(camera));
    EXPECT_EQ(ReadCamera(camera, 0), EncodeCameraPayload(after));
    EXPECT_EQ(bridge.feed.Err(), "");
}
