// The producer library and the korvane-feed program, read back through SHMManager.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "shm/SHMManager.h"
#include "support/Process.h"
#include "support/ShmObjects.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "support/UniqueName.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/ThinningNotice.h"
#include "tools/feed/sources/positions/Positions.h"

namespace {

// First argument of every process these tests start. FEED_BIN is a macro that has to expand to a
// string literal or another value a std::string can be built from.
const std::string kFeed = FEED_BIN;
std::string Image() {
    return TestDataPath("images/aero1.jpg");
}

// A KITTI .bin of `count` points; point i is (i, 2i, 3i + offset, 0.5).
std::string KittiBytes(size_t count, float offset = 0) {
    std::vector<float> values;
    for (size_t i = 0; i < count; ++i) {
        // Coordinates start at 1, so point 0 is (1, 2, 3 + offset, 0.5). No generated point can
        // then be mistaken for an all-zero empty slot.
        const float x = static_cast<float>(i) + 1;
        values.insert(values.end(), {x, 2 * x, 3 * x + offset, 0.5f});
    }
    // Four floats make 16 bytes a point in the machine's own byte order, so three points give 48
    // bytes.
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

// Builds the reference with FillLidarFrame itself. The program tests that compare against it
// therefore check what arrives through shared memory, while the rules for thinning and padding are
// checked by the LidarFrame tests.
std::vector<uint8_t> ExpectedLidarFrame(const std::string& bytes) {
    // The length must be a multiple of 4: the division rounds down, and the copy below moves every
    // byte.
    std::vector<float> records(bytes.size() / 4);
    std::memcpy(records.data(), bytes.data(), bytes.size());
    std::vector<uint8_t> frame(kLidarFrameBytes);
    FillLidarFrame(records, frame.data());
    return frame;
}

// The offset counts bytes, not floats: field f of LiDAR point i is at 16 * i + 4 * f. The copy
// avoids reading a float through a pointer that may not be aligned for it.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    float value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Takes the arguments by value, so putting the program name in front as argv[0] leaves the
// caller's table unchanged. Unlike the argv of main, this array has no null pointer at its end, so
// parsing has to go by the count.
bool Parse(std::vector<const char*> args, FeedOptions& options, std::string& error) {
    args.insert(args.begin(), "korvane-feed");
    return ParseFeedOptions(static_cast<int>(args.size()), args.data(), options, error);
}

}  // namespace

TEST(FeedOptions, CommandLines) {
    FeedOptions options;
    std::string error;
    // The repeated options are interleaved on purpose: each list must keep its own command-line
    // order, because that order later decides which frame or camera a file feeds.
    ASSERT_TRUE(Parse({"c.json", "--lidar", "a.bin", "--camera", "0.png", "--lidar", "b.bin", "--camera", "1.png",
                       "--positions", "p.txt", "--rate", "2.5", "--frames", "7"},
                      options, error))
        << error;
    EXPECT_EQ(options.configPath, "c.json");
    EXPECT_EQ(options.lidarFiles, (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(options.cameraImages, (std::vector<std::string>{"0.png", "1.png"}));
    EXPECT_EQ(options.positionsFile, "p.txt");
    EXPECT_DOUBLE_EQ(options.rateHz, 2.5);
    EXPECT_EQ(options.frames, 7u);

    // A separate object for each parse, so that values left by the previous command line cannot
    // satisfy these checks.
    FeedOptions ros2;
    ASSERT_TRUE(Parse({"c.json", "--ros2", "--domain", "42", "--ros2-lidar", "/velodyne_points", "--ros2-camera",
                       "/left/image_raw", "--ros2-camera", "/right/compressed", "--ros2-navsat", "/gps/fix"},
                      ros2, error))
        << error;
    EXPECT_TRUE(ros2.ros2);
    EXPECT_EQ(ros2.domain, 42u);
    EXPECT_EQ(ros2.ros2Lidar, "/velodyne_points");
    EXPECT_EQ(ros2.ros2Cameras, (std::vector<std::string>{"/left/image_raw", "/right/compressed"}));
    EXPECT_EQ(ros2.ros2NavSat, "/gps/fix");

    FeedOptions defaults;
    // The option stands before the path here, so the configuration file is recognised wherever it
    // appears among the arguments.
    ASSERT_TRUE(Parse({"--clean", "c.json"}, defaults, error));
    EXPECT_TRUE(defaults.clean);
    EXPECT_DOUBLE_EQ(defaults.rateHz, 10);
    // Zero can only mean that --frames was absent, since an explicit --frames 0 is refused below.
    EXPECT_EQ(defaults.frames, 0u);

    // Each message is only a fragment that the error must contain, so the wording around it may
    // change. The values sit at the edges: inf is readable as a floating-point number yet refused
    // as a rate, and 233 is one above the highest domain.
    const struct {
        std::vector<const char*> args;
        const char* message;
    } bad[] = {
        {{}, "no configuration file"},
        {{"c.json", "--rate", "0"}, "--rate"},
        {{"c.json", "--rate", "fast"}, "--rate"},
        {{"c.json", "--rate", "inf"}, "--rate"},
        {{"c.json", "--frames", "-3"}, "--frames"},
        {{"c.json", "--frames", "0"}, "--frames"},
        {{"c.json", "--lidar"}, "--lidar needs a value"},
        {{"c.json", "--bogus"}, "unknown option --bogus"},
        {{"c.json", "d.json"}, "more than one configuration"},
        {{"c.json", "--ros2", "--domain", "233"}, "--domain needs a whole number from 0 to 232"},
        {{"c.json", "--ros2", "--domain", "1.5"}, "--domain needs a whole number from 0 to 232"},
        {{"c.json", "--ros2", "--lidar", "a.bin"}, "exclude each other"},
        {{"--ros2-from-shm", "c.json", "--kitti", "drive"}, "exclude each other"},
        {{"c.json", "--ros2", "--to-ros2"}, "--to-ros2 publishes what the feed plays"},
    };
    for (const auto& c : bad) {
        FeedOptions rejected;
        std::string message;
        EXPECT_FALSE(Parse(c.args, rejected, message)) << c.message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(FeedProgram, HelpDocumentsEveryOption) {
    const ProcessResult result = RunProcess({kFeed, "--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* option : {"--lidar", "--camera", "--positions", "--rate", "--frames", "--clean"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

TEST(FeedProgram, VersionIsOneLineAndNeedsNoConfiguration) {
    const ProcessResult result = RunProcess({kFeed, "--version"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Compared as a whole, newline included, so this literal has to change together with the
    // program's version.
    EXPECT_EQ(result.out, "korvane-feed 0.1.0\n");
    EXPECT_EQ(result.err, "");
}

TEST(LidarFrame, ThinsEvenlyAndPadsWithEmptySlots) {
    // Twice as many points as fit: every second point, starting with the first.
    const std::string many = KittiBytes(2 * kLidarPointCount);
    // Slot i must hold source point 2i, whose x is 2i + 1. Slot 7000, for example, takes point
    // 14000 and reads 14001. Floats hold whole numbers of this size exactly, so equality is a fair
    // test.
    const std::vector<uint8_t> thinned = ExpectedLidarFrame(many);
    for (size_t i : {size_t{0}, size_t{1}, size_t{7000}, kLidarPointCount - 1}) {
        EXPECT_EQ(FloatAt(thinned, 16 * i), static_cast<float>(2 * i + 1)) << i;
        EXPECT_EQ(FloatAt(thinned, 16 * i + 12), 0.5f) << i;
    }
    // Fewer points: copied as they are, the rest all zero.
    const std::vector<uint8_t> padded = ExpectedLidarFrame(KittiBytes(3));
    EXPECT_EQ(std::memcmp(padded.data(), KittiBytes(3).data(), 48), 0);
    // Starts right after the three 16-byte points. ASSERT ends the test at the first wrong float
    // instead of reporting thousands of them.
    for (size_t offset = 48; offset < kLidarFrameBytes; offset += 4) ASSERT_EQ(FloatAt(padded, offset), 0.0f);
}

TEST(LidarFrame, FillsAConfiguredFrameSizeAndSaysHowManyWentIn) {
    const std::string bytes = KittiBytes(30000);
    std::vector<float> records(bytes.size() / 4);
    std::memcpy(records.data(), bytes.data(), bytes.size());
    // Filled with 0xAB beforehand, so zeros at the end prove that FillLidarFrame cleared the
    // unused slots itself. The 30000 points leave 10000 of the 40000 slots empty.
    std::vector<uint8_t> whole(LidarFrameBytes(40000), 0xAB);
    EXPECT_EQ(FillLidarFrame(records, whole.data(), 40000), 30000u);
    EXPECT_EQ(std::memcmp(whole.data(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(FloatAt(whole, LidarFrameBytes(40000) - 4), 0.0f) << "the rest are empty slots";
    std::vector<uint8_t> thinned(LidarFrameBytes(20000));
    EXPECT_EQ(FillLidarFrame(records, thinned.data(), 20000), 20000u);
    // With a ratio that is not whole, the source index is rounded down: 19999 * 30000 / 20000 is
    // 29998 in integer arithmetic, and point 29998 has x = 29999. The product, 599970000, still
    // fits an int.
    EXPECT_EQ(FloatAt(thinned, 16 * 19999), static_cast<float>(19999 * 30000 / 20000 + 1));
}

TEST(ThinningNotice, SaysOncePerSourceAndOnlyWhenPointsWereLeftOut) {
    std::ostringstream out;
    ThinningNotice notice("velodyne", out);
    // A frame that fits prints nothing and must not use up the one notice. The next frame triggers
    // it, and the third stays silent although its count is different.
    notice.Frame(100, 100);
    EXPECT_EQ(out.str(), "");
    notice.Frame(22591, 14976);
    notice.Frame(30000, 14976);
    EXPECT_EQ(out.str(), "korvane-feed: velodyne: thinned from 22591 to 14976 points\n");
}

TEST(LidarFrame, RejectsFilesThatAreNotWholePoints) {
    // 40 bytes are two whole points and half of a third.
    const TempFile torn(KittiBytes(3).substr(0, 40), ".bin");
    EXPECT_THROW(LoadKittiPoints(torn.Path()), std::runtime_error);
    EXPECT_THROW(LoadKittiPoints("/nonexistent/frame.bin"), std::runtime_error);
    const TempFile empty("", ".bin");
    // An empty file is valid and means zero points; only a missing file or a partial point is an
    // error.
    EXPECT_TRUE(LoadKittiPoints(empty.Path()).empty());
}

TEST(CameraPayload, IsABottomUpBmpWithPaddedRows) {
    // Width 5: 15 bytes of pixels, one fill byte per row.
    cv::Mat image(3, 5, CV_8UC3);
    // Each channel carries its own information: blue is ten times the row, green is the column and
    // red is constant. A swapped axis or channel therefore shows up in the byte checks below.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) image.at<cv::Vec3b>(y, x) = cv::Vec3b(10 * y, x, 200);
    }
    const std::vector<uint8_t> payload = EncodeCameraPayload(image);
    // 54 bytes of headers, then three rows of 16 bytes, 102 in all.
    ASSERT_EQ(payload.size(), 54u + 16 * 3);
    EXPECT_EQ(payload[0], 'B');
    EXPECT_EQ(payload[1], 'M');
    // The first row in the buffer is the bottom row of the picture, blue first.
    EXPECT_EQ(payload[54], 20);
    // Green of the last pixel in the first stored row, whose value is its column, 4.
    EXPECT_EQ(payload[54 + 3 * 4 + 1], 4);
    EXPECT_EQ(payload[54 + 2], 200);
    // Blue of the second stored row, which is picture row 1. It is found here only if the fill
    // byte after the 15 pixel bytes was counted.
    EXPECT_EQ(payload[54 + 16], 10);
    // Any BMP reader agrees.
    const cv::Mat decoded = cv::imdecode(payload, cv::IMREAD_COLOR);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(cv::norm(decoded, image, cv::NORM_INF), 0);
}

TEST(CameraPayload, WrittenInPlaceItIsTheSameBytesPaddingIncludedAndNothingBeyond) {
    cv::Mat image(3, 5, CV_8UC3);
    // The upper bound of randu is exclusive, so 256 lets every byte value from 0 to 255 occur.
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
    const std::vector<uint8_t> payload = EncodeCameraPayload(image);
    // Takes width before height, whereas the cv::Mat constructor above takes rows before columns.
    ASSERT_EQ(CameraPayloadBytes(5, 3), payload.size());
    // A buffer that held something else: the header's unused bytes and the row padding are zeroed.
    std::vector<uint8_t> buffer(payload.size() + 8, 0xAB);
    EncodeCameraPayload(image, buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(payload.size())),
              payload);
    // The eight extra bytes are a guard: they must keep their 0xAB, or the encoder wrote past the
    // payload size.
    EXPECT_EQ(std::vector<uint8_t>(buffer.end() - 8, buffer.end()), std::vector<uint8_t>(8, 0xAB));
}

TEST(CameraPayload, LoadResizesToTheConfiguredSize) {
    // Width comes before height, so 64 by 48 must come back as 64 columns and 48 rows.
    const cv::Mat image = LoadCameraImage(Image(), 64, 48);
    EXPECT_EQ(image.cols, 64);
    EXPECT_EQ(image.rows, 48);
    EXPECT_EQ(image.type(), CV_8UC3);
    EXPECT_THROW(LoadCameraImage("/nonexistent.png", 64, 48), std::runtime_error);
}

TEST(Positions, ReadsPairsAndNamesTheBadLine) {
    // Two positions among everything the reader has to skip: a comment, an empty line, leading and
    // trailing blanks, a tab between the values and a Windows line ending.
    const TempFile good("# drive\n47.14 9.52\n\n  47.15\t9.53  \r\n", ".txt");
    const std::vector<Position> positions = LoadPositions(good.Path());
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_DOUBLE_EQ(positions[1].latitude, 47.15);
    EXPECT_DOUBLE_EQ(positions[1].longitude, 9.53);

    for (const char* text : {"47.1 9.5\n47.2\n", "47.1 9.5\n47.2 9.6 3\n", "47.1 9.5\n91 9\n", "1 2\nnan 2\n"}) {
        const TempFile bad(text, ".txt");
        try {
            LoadPositions(bad.Path());
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
    const TempFile empty("# nothing\n", ".txt");
    // Unlike an empty LiDAR file, a positions file without a single position is an error.
    EXPECT_THROW(LoadPositions(empty.Path()), std::runtime_error);
}

TEST(Positions, RecordHoldsLatitudeAndLongitudeAndIsNeverAllZero) {
    const VehicleMetadata record = VehicleMetadataRecord({0.0, 0.0}, 1);
    std::vector<uint8_t> bytes(sizeof record);
    // Copying the record into bytes tests its memory layout, not its member names: latitude at
    // byte 4, longitude at byte 8, zeros at 12 and 16. A reader in another process depends on
    // these offsets.
    std::memcpy(bytes.data(), &record, sizeof record);
    // The first float is nonzero even at latitude 0 and longitude 0, which keeps that valid
    // position from looking like an empty record.
    EXPECT_EQ(FloatAt(bytes, 0), 1.0f);
    const VehicleMetadata placed = VehicleMetadataRecord({47.25, -9.5}, 3);
    std::vector<uint8_t> fields(sizeof placed);
    std::memcpy(fields.data(), &placed, sizeof placed);
    // 47.25 and -9.5 are exact in binary, so narrowing them to float loses nothing and equality
    // holds.
    EXPECT_EQ(FloatAt(fields, 4), 47.25f);
    EXPECT_EQ(FloatAt(fields, 8), -9.5f);
    EXPECT_EQ(FloatAt(fields, 12), 0.0f);
    EXPECT_EQ(FloatAt(fields, 16), 0.0f);
}

// One buffer of one pair written, then the flip; a request that does not fit writes nothing.
TEST(ProducerGroup, PublishOneWritesOneBufferAndFlipsOrRefusesWhatDoesNotFit) {
    ShmObjects objects;
    ProducerGroup producer(objects.Device("one", 2), 64);
    ASSERT_TRUE(producer.Ready());
    const std::vector<uint8_t> bytes(64, 0x42);
    // The flag starts at 0, so side 1 is idle and receives the 16 bytes; the flip then makes it
    // current. The other 48 bytes of the buffer stay zero.
    ASSERT_TRUE(producer.PublishOne(1, bytes.data(), 16));
    EXPECT_EQ(producer.LoadFlag(), 1);
    EXPECT_EQ(std::vector<uint8_t>(producer.Buffer(1, 1), producer.Buffer(1, 1) + 64), [] {
        std::vector<uint8_t> expected(64, 0);
        std::fill(expected.begin(), expected.begin() + 16, 0x42);
        return expected;
    }());
    // One flag serves both pairs, so the flip also switches pair 0 to side 1, although nothing was
    // written there.
    EXPECT_EQ(std::vector<uint8_t>(producer.Buffer(0, 1), producer.Buffer(0, 1) + 64), std::vector<uint8_t>(64, 0));

    struct Refused {
        size_t pair;
        uint64_t count;
    };
    // Each request is just past a limit: pairs are numbered 0 and 1, and a buffer holds 64 bytes.
    for (const Refused c : {Refused{2, 16}, Refused{0, 65}}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(producer.PublishOne(c.pair, bytes.data(), c.count));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(
            err.find("cannot publish " + std::to_string(c.count) + " bytes into buffer pair " + std::to_string(c.pair)),
            std::string::npos)
            << err;
        // A refused request must not flip either, or the viewer would switch to a side that
        // received no new data.
        EXPECT_EQ(producer.LoadFlag(), 1);
        for (int side = 0; side < 2; ++side)
            EXPECT_EQ(std::vector<uint8_t>(producer.Buffer(0, side), producer.Buffer(0, side) + 64),
                      std::vector<uint8_t>(64, 0));
    }
}

// Payload i into the idle buffer of pair i, flipped only by PublishAll; payloads that do
// not fit write nothing.
TEST(ProducerGroup, PublishAllWritesEveryPairsIdleBufferThenFlipsOrRefusesWhatDoesNotFit) {
    ShmObjects objects;
    ProducerGroup producer(objects.Device("all", 2), 64);
    ASSERT_TRUE(producer.Ready());
    const auto contents = [&](size_t pair, int side) {
        return std::vector<uint8_t>(producer.Buffer(pair, side), producer.Buffer(pair, side) + 64);
    };
    const auto filled = [](size_t count, uint8_t value) {
        std::vector<uint8_t> expected(64, 0);
        std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(count), value);
        return expected;
    };
    // Fewer payloads than pairs are accepted: only pair 0 is written. The flag stays at 0, so a
    // viewer does not see the change yet.
    ASSERT_TRUE(producer.WriteIdle({std::vector<uint8_t>(8, 0x11)}));
    EXPECT_EQ(producer.LoadFlag(), 0);
    EXPECT_EQ(contents(0, 1), filled(8, 0x11));
    EXPECT_EQ(contents(1, 1), filled(0, 0));

    // No flip has happened since WriteIdle, so side 1 is still idle and is written again; the 16
    // new bytes cover the 8 old ones. The 64-byte payload fills its buffer exactly.
    ASSERT_TRUE(producer.PublishAll({std::vector<uint8_t>(16, 0x42), std::vector<uint8_t>(64, 0x43)}));
    EXPECT_EQ(producer.LoadFlag(), 1);
    EXPECT_EQ(contents(0, 1), filled(16, 0x42));
    EXPECT_EQ(contents(1, 1), filled(64, 0x43));

    const std::vector<std::vector<uint8_t>> tooMany(3, std::vector<uint8_t>(4, 0x55));
    // The first payload would fit and only the second is one byte too long. Pair 0 must stay
    // untouched all the same, so every size has to be checked before the first copy.
    const std::vector<std::vector<uint8_t>> tooLarge = {std::vector<uint8_t>(4, 0x55), std::vector<uint8_t>(65, 0x55)};
    for (const auto& payloads : {tooMany, tooLarge}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(producer.PublishAll(payloads));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("cannot write " + std::to_string(payloads.size()) + " payloads into 2 buffer pairs"),
                  std::string::npos)
            << err;
        EXPECT_EQ(producer.LoadFlag(), 1);
        // After the flip to 1, side 0 is the idle one, the side a partial write would have
        // changed.
        for (size_t pair = 0; pair < 2; ++pair) EXPECT_EQ(contents(pair, 0), filled(0, 0));
    }
}

// A producer restarted while the viewer runs continues from the flag it finds.
TEST(ProducerGroup, ContinuesFromTheExistingFlagAndGrowsShortObjects) {
    ShmObjects objects;
    const DeviceConfig device = objects.Device("restart");
    {
        // The scope ends this producer before the next one starts. Its shared-memory objects have
        // to outlive it, with both the flag and the contents intact.
        ProducerGroup small(device, 100);
        ASSERT_TRUE(small.Ready());
        EXPECT_EQ(small.LoadFlag(), 0);
        EXPECT_EQ(small.IdleBuffer(0), small.Buffer(0, 1));
        std::memset(small.IdleBuffer(0), 0x33, 100);
        small.Flip();
        EXPECT_EQ(small.LoadFlag(), 1);
    }
    // Same names, larger size: the objects must grow from 100 to 4096 bytes. Because the flag is
    // still 1, side 0 becomes idle and the frame on side 1 stays readable.
    ProducerGroup again(device, 4096);
    ASSERT_TRUE(again.Ready());
    EXPECT_EQ(ShmSize(device.bufferPairs[0].first), 4096);
    EXPECT_EQ(again.LoadFlag(), 1);
    EXPECT_EQ(again.IdleBuffer(0), again.Buffer(0, 0));
    // Byte 99 is the last one the first producer wrote, so growing kept the old contents up to
    // their end.
    EXPECT_EQ(again.Buffer(0, 1)[99], 0x33);
    EXPECT_EQ(again.Buffer(0, 1)[100], 0);  // grown space is zero-filled
    again.Flip();
    EXPECT_EQ(again.LoadFlag(), 0);
}

// The viewer starts first; the feed then publishes through the objects the viewer made.
TEST(FeedProgram, PublishesEveryDeviceTheViewerReads) {
    const std::string image = Image();
    TestConfig config;
    // The first frame has more points than fit and must be thinned; the second is short and must
    // be padded. The offset of 1000 also gives its points a different z, so the frames cannot be
    // confused.
    const std::string frameA = KittiBytes(20000), frameB = KittiBytes(100, 1000);
    const TempFile binA(frameA, ".bin"), binB(frameB, ".bin");
    const TempFile positions("47.14 9.52\n47.15 9.53\n", ".txt");
    SHMManager lidar(config.lidar.flagName, config.lidar.bufferPairs, kLidarFrameBytes);
    SHMManager camera(config.camera.flagName, config.camera.bufferPairs, kCameraBufferBytes);
    SHMManager map(config.map.flagName, config.map.bufferPairs, kVehicleMetadataBytes);

    // One tick a second leaves time to check all three devices after each line before the next
    // tick starts overwriting idle buffers.
    ChildProcess feed({kFeed, config.Path(), "--lidar", binA.Path(), "--lidar", binB.Path(), "--camera", image,
                       "--positions", positions.Path(), "--rate", "1", "--frames", "2"});
    const std::vector<uint8_t> expectedFrames[] = {ExpectedLidarFrame(frameA), ExpectedLidarFrame(frameB)};
    const std::vector<uint8_t> expectedImage = EncodeCameraPayload(LoadCameraImage(image, 64, 48));
    // Only one image is passed, so the configuration's second camera must receive a valid black
    // picture of the same size.
    const std::vector<uint8_t> black = EncodeCameraPayload(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(0)));
    const float latitudes[] = {47.14f, 47.15f};
    for (int tick = 0; tick < 2; ++tick) {
        std::string line;
        // Waiting for the line keeps the test in step with the feed: the line has to be printed
        // after the flips, or the checks below could run too early.
        ASSERT_TRUE(feed.ReadLine(line)) << feed.Err();
        EXPECT_EQ(line.rfind("tick " + std::to_string(tick + 1) + ": lidar", 0), 0u) << line;

        ASSERT_TRUE(lidar.FlagChanged()) << tick;
        std::vector<uint8_t> points(kLidarFrameBytes);
        lidar.ReadBuffer(points.data(), 0);
        EXPECT_TRUE(points == expectedFrames[tick]) << tick;

        ASSERT_TRUE(camera.FlagChanged()) << tick;
        std::vector<uint8_t> image(kCameraBufferBytes);
        camera.ReadBuffer(image.data(), 0);
        // Only the encoded part is compared, because the shared buffer has a fixed size that does
        // not depend on the picture.
        EXPECT_EQ(std::memcmp(image.data(), expectedImage.data(), expectedImage.size()), 0) << tick;
        camera.ReadBuffer(image.data(), 1);
        EXPECT_EQ(std::memcmp(image.data(), black.data(), black.size()), 0) << tick;

        ASSERT_TRUE(map.FlagChanged()) << tick;
        std::vector<uint8_t> record(kVehicleMetadataBytes);
        map.ReadBuffer(record.data(), 0);
        EXPECT_EQ(FloatAt(record, 4), latitudes[tick]) << tick;
    }
    EXPECT_EQ(feed.Wait(), 0) << feed.Err();
    // The whole error output must be this one notice: the first frame was thinned, while the
    // second, of 100 points, fits.
    EXPECT_EQ(feed.Err(), "korvane-feed: LiDAR files: thinned from 20000 to 14976 points\n");
}

TEST(FeedProgram, PublishesAsManyPointsAsTheConfigurationHoldsAndSaysOnceWhenItThins) {
    // A VLP-16 revolution's returns, and a 64-beam frame's.
    const std::string vlp16 = KittiBytes(22591), hdl64 = KittiBytes(120000, 7);
    const TempFile small(vlp16, ".bin"), large(hdl64, ".bin");
    // The capacities lie around the two file sizes. At 30000 only the second file is thinned, at
    // 120000 both fit and the error output stays empty, and at 10000 both are thinned but only the
    // first is reported.
    const struct {
        size_t points;
        const char* firstNote;
        const char* secondNote;
        std::string err;
    } cases[] = {
        {30000, "(22591 points)", "(30000 of 120000 points)",
         "korvane-feed: LiDAR files: thinned from 120000 to 30000 points\n"},
        {120000, "(22591 points)", "(120000 points)", ""},
        {10000, "(10000 of 22591 points)", "(10000 of 120000 points)",
         "korvane-feed: LiDAR files: thinned from 22591 to 10000 points\n"},
    };
    for (const auto& c : cases) {
        TestConfigOptions options;
        options.mapPath = kMapNotRead;
        options.lidarPoints = c.points;
        TestConfig config(options);
        SHMManager lidar(config.lidar.flagName, config.lidar.bufferPairs, LidarFrameBytes(c.points));
        ChildProcess feed(
            {kFeed, config.Path(), "--lidar", small.Path(), "--lidar", large.Path(), "--rate", "2", "--frames", "2"});
        // Follows the order of the --lidar arguments, one tick per file. The pairs hold pointers,
        // so the large byte strings are not copied.
        for (const auto& [note, bytes] : {std::pair{c.firstNote, &vlp16}, std::pair{c.secondNote, &hdl64}}) {
            std::string line;
            ASSERT_TRUE(feed.ReadLine(line)) << feed.Err();
            EXPECT_NE(line.find(note), std::string::npos) << c.points << ": " << line;
            ASSERT_TRUE(lidar.FlagChanged()) << c.points;
            std::vector<float> records(bytes->size() / 4);
            std::memcpy(records.data(), bytes->data(), bytes->size());
            std::vector<uint8_t> expected(LidarFrameBytes(c.points));
            FillLidarFrame(records, expected.data(), c.points);
            std::vector<uint8_t> frame(LidarFrameBytes(c.points));
            lidar.ReadBuffer(frame.data(), 0);
            EXPECT_TRUE(frame == expected) << c.points << ": " << note;
        }
        EXPECT_EQ(feed.Wait(), 0) << feed.Err();
        EXPECT_EQ(feed.Err(), c.err) << c.points;
    }
}

TEST(FeedProgram, ViewerRestartedWhileTheFeedRunsReceivesItsFramesAgain) {
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    TestConfig config(options);
    const TempFile bin(KittiBytes(10), ".bin");
    // Started without --frames, so the feed keeps publishing until it is told to stop at the end
    // of the test.
    ChildProcess feed({kFeed, config.Path(), "--lidar", bin.Path(), "--rate", "100"});
    ASSERT_TRUE(feed.WaitFor("tick 1:")) << feed.Err();
    const std::vector<uint8_t> expected = ExpectedLidarFrame(KittiBytes(10));
    // Each pass creates a new viewer and destroys it at the end of the pass, while the same feed
    // process keeps running.
    for (int run = 0; run < 2; ++run) {
        SHMManager viewer(config.lidar.flagName, config.lidar.bufferPairs, kLidarFrameBytes);
        int frames = 0;
        std::string line;
        // Gives up after 50 lines, so a viewer that never sees a frame fails the test instead of
        // hanging it.
        for (int tick = 0; tick < 50 && frames < 2 && feed.ReadLine(line); ++tick) {
            // A line may have been printed before this viewer existed, so a line without a flag
            // change is skipped and not counted as an error.
            if (!viewer.FlagChanged()) continue;
            std::vector<uint8_t> points(kLidarFrameBytes);
            viewer.ReadBuffer(points.data(), 0);
            EXPECT_TRUE(points == expected);
            ++frames;
        }
        EXPECT_EQ(frames, 2) << "run " << run;
    }
    feed.Signal(SIGTERM);
    // An exit code of 0 shows that the feed handled SIGTERM and ended in order, not that the
    // signal killed it.
    EXPECT_EQ(feed.Wait(), 0) << feed.Err();
}

TEST(FeedProgram, CleanRemovesEveryObjectOfTheConfiguration) {
    const std::string image = Image();
    // Three cameras of 64 by 48 pixels.
    TestConfig config({3, 64, 48});
    const TempFile bin(KittiBytes(10), ".bin");
    const TempFile positions("47.14 9.52\n", ".txt");
    {
        // The viewer creates every pair, also those the feed is not asked to fill.
        SHMManager camera(config.camera.flagName, config.camera.bufferPairs, kCameraBufferBytes);
    }
    const ProcessResult run = RunProcess({kFeed, config.Path(), "--lidar", bin.Path(), "--camera", image, "--positions",
                                          positions.Path(), "--frames", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& name : config.AllNames()) EXPECT_TRUE(ShmExists(name));  // outlive both processes

    const ProcessResult clean = RunProcess({kFeed, "--clean", config.Path()});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    // Each device has one flag and two buffers per pair: 3 objects for the LiDAR, 7 for the three
    // cameras and 3 for the map make 13.
    EXPECT_NE(clean.out.find("removed 13 shared-memory objects"), std::string::npos) << clean.out;
    for (const auto& name : config.AllNames()) EXPECT_FALSE(ShmExists(name));
    // Cleaning twice is not an error; the second run finds nothing and still succeeds.
    const ProcessResult again = RunProcess({kFeed, "--clean", config.Path()});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("removed 0 shared-memory objects"), std::string::npos) << again.out;
}

// Names are bytes of the user's file: a control byte in one must not reach the terminal raw.
TEST(FeedProgram, CleanPrintsNamesWithControlBytesEscaped) {
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    TestConfig config(options);
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // b and e of "bell" are hex digits.
    const std::string bell = UniqueName(
        "ring\x07"
        "bell\x1B[2J");
    nlohmann::json document;
    // Only the flag name is changed, in a copy of the configuration. Writing it with dump turns
    // the control bytes into JSON escapes, so the document stays valid.
    std::ifstream(config.Path()) >> document;
    document["lidar"]["flag_name"] = bell;
    const TempFile edited(document.dump(), ".json");
    // Widens one char at a time, which is correct only while the name is plain ASCII.
    const std::wstring wideBell(bell.begin(), bell.end());
    { SHMManager lidar(wideBell, config.lidar.bufferPairs, kLidarFrameBytes); }
    ASSERT_TRUE(ShmExists(wideBell));

    const ProcessResult clean = RunProcess({kFeed, "--clean", edited.Path()});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_FALSE(ShmExists(wideBell));
    // The doubled backslashes make this search for the visible characters of the escape; the next
    // check makes sure that neither raw byte appears anywhere in the output.
    EXPECT_NE(clean.out.find("ring\\x07bell\\x1B[2J"), std::string::npos) << clean.out;
    EXPECT_EQ(clean.out.find_first_of("\x07\x1B"), std::string::npos) << clean.out;
    shm::Remove(wideBell);  // in case the feed did not
}

// Input that cannot be used stops the feed before it publishes: a frame already in
// shared memory stays current.
TEST(FeedProgram, BadInputIsReportedAndPublishesNothing) {
    const std::string image = Image();
    TestConfig config;
    const TempFile bin(KittiBytes(10), ".bin");
    // 20 bytes are one whole point and a quarter of the next.
    const TempFile torn(KittiBytes(2).substr(0, 20), ".bin");
    const TempFile badPositions("47.1 9.5\nforty-seven 9.5\n", ".txt");
    {
        // Publishes a marker frame of 0x5A bytes through a producer that is gone before the feed
        // runs, so the frame survives only in shared memory.
        ProducerGroup producer(config.lidar, kLidarFrameBytes);
        std::memset(producer.IdleBuffer(0), 0x5A, kLidarFrameBytes);
        producer.Flip();
    }
    // Exit code 2 is for a command line that cannot be parsed, 1 for input that turns out to be
    // unusable later.
    const struct {
        std::vector<std::string> args;
        const char* message;
        int exitCode;
    } cases[] = {
        {{"--lidar", torn.Path()}, "not a whole number of 16-byte", 1},
        {{"--lidar", bin.Path(), "--positions", badPositions.Path()}, "line 2", 1},
        {{"--lidar", bin.Path(), "--camera", "/nonexistent.png"}, "cannot read image \"/nonexistent.png\"", 1},
        {{"--lidar", bin.Path(), "--camera", image, "--camera", image, "--camera", image}, "3 camera images", 1},
        {{}, "nothing to publish", 1},
        {{"--lidar", bin.Path(), "--rate", "-1"}, "--rate", 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {kFeed, config.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult result = RunProcess(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // No tick line may appear, even where the LiDAR file is good and only another input is
        // bad: all inputs have to be checked before the first tick.
        EXPECT_EQ(result.out, "") << c.message;
    }
    SHMManager viewer(config.lidar.flagName, config.lidar.bufferPairs, kLidarFrameBytes);
    // The flag still announces the marker frame. Its first and last bytes are checked below to
    // show that the current buffer was not overwritten by any of the runs.
    ASSERT_TRUE(viewer.FlagChanged());
    std::vector<uint8_t> points(kLidarFrameBytes);
    viewer.ReadBuffer(points.data(), 0);
    EXPECT_EQ(points.front(), 0x5A);
    EXPECT_EQ(points.back(), 0x5A);

    const TempFile broken("{ not json", ".json");
    const ProcessResult result = RunProcess({kFeed, broken.Path(), "--lidar", bin.Path()});
    // A configuration that cannot be parsed counts as bad input, code 1, and not as a command-line
    // error.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Could not open JSON!"), std::string::npos) << result.err;
}
