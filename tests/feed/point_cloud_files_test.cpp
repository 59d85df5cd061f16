// PCD and PLY scans of every encoding, read into LiDAR records and published by the feed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "shm/SHMManager.h"
#include "support/CompressedPcdData.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/scans/PointRecords.h"

namespace {

// Writes the five points of kPoints as PCD, PLY and raw records, and checks that LoadPointRecords
// gives back the same flat list of x, y, z and intensity floats, bit for bit. The builders share
// the points and the two header makers, so a change of field order or type in a header has to be
// matched in the bodies written under it. Some of the damaged files are cut from the same
// builders. The last tests run the feed as a child process and compare what it prints and puts
// into shared memory.
const std::string kFeed = FEED_BIN;

// Five points with awkward values; the real scan below covers size.
const std::vector<float> kPoints = {1.5f,   -2.25f, 0.125f, 0.75f, -1e-7f, 3e5f, -0.0f, 1.0f, 10.0f, 20.0f,
                                    -30.0f, 0.0f,   7.0f,   8.0f,  9.0f,   0.5f, -4.0f, 5.5f, 6.25f, 0.25f};

std::string Bytes(const void* data, size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

std::string AsciiValue(float value) {
    char text[32];
    // Nine significant digits are enough for any float to read back to the same bits; with fewer,
    // the ASCII files could fail the bitwise comparison.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// The number of points is not tied to the body that follows, so a test can promise more points
// than it writes.
std::string PcdHeader(const std::string& fields, const std::string& sizes, const std::string& types, size_t points,
                      const std::string& data) {
    // Each field needs a COUNT entry, and fields are counted by the blanks between them: "x y z
    // flag intensity" has four, which gives 1 1 1 1 1. A doubled blank would add an entry too
    // many.
    const size_t count = std::count(fields.begin(), fields.end(), ' ') + 1;
    std::string counts = "1";
    for (size_t i = 1; i < count; ++i) counts += " 1";
    return "# .PCD v0.7 - Point Cloud Data file format\nVERSION 0.7\nFIELDS " + fields + "\nSIZE " + sizes + "\nTYPE " +
           types + "\nCOUNT " + counts + "\nWIDTH " + std::to_string(points) +
           "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + std::to_string(points) + "\nDATA " + data + "\n";
}

// x y z as float, a padding byte field, intensity as double: sizes and types that differ.
std::string PcdAscii() {
    std::string text = PcdHeader("x y z flag intensity", "4 4 4 1 8", "F F F U F", 5, "ascii");
    for (size_t i = 0; i < 5; ++i) {
        text += AsciiValue(kPoints[i * 4]) + " " + AsciiValue(kPoints[i * 4 + 1]) + " " +
                AsciiValue(kPoints[i * 4 + 2]) + " 7 " + AsciiValue(kPoints[i * 4 + 3]) + "\n";
    }
    return text;
}

std::string PcdBinary() {
    std::string text = PcdHeader("x y z flag intensity", "4 4 4 1 8", "F F F U F", 5, "binary");
    for (size_t i = 0; i < 5; ++i) {
        // One record is 12 + 1 + 8 = 21 bytes with nothing between the fields, so the intensity
        // starts at byte 13, unaligned.
        text += Bytes(&kPoints[i * 4], 12);
        text += '\x07';
        const double intensity = kPoints[i * 4 + 3];
        text += Bytes(&intensity, 8);
    }
    return text;
}

// Field by field (all x, all y, ...), LZF-compressed, as PCL writes it.
std::string PcdCompressed() {
    std::string columns;
    // The field loop is the outer one, which puts all five x before the first y. The columns come
    // to 60 + 5 + 40 = 105 bytes, as many as the binary body.
    for (int field = 0; field < 3; ++field)
        for (size_t i = 0; i < 5; ++i) columns += Bytes(&kPoints[i * 4 + field], 4);
    for (size_t i = 0; i < 5; ++i) columns += '\x07';
    for (size_t i = 0; i < 5; ++i) {
        const double intensity = kPoints[i * 4 + 3];
        columns += Bytes(&intensity, 8);
    }
    const std::string data = CompressedPcdData(columns);
    // An EXPECT and not an ASSERT, as gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_GT(CompressedPcdSize(data), 0u);
    return PcdHeader("x y z flag intensity", "4 4 4 1 8", "F F F U F", 5, "binary_compressed") + data;
}

// A face element before the vertices, so that a reader must skip it; intensity as uchar
// would lose the fractions, so it is a double here too.
std::string PlyHeader(const std::string& format) {
    // A face is a uchar count and that many ints, so its size is known only by reading it. A
    // reader has to walk through both faces to find where the first vertex begins.
    return "ply\nformat " + format +
           " 1.0\ncomment written by the test\nelement face 2\nproperty list uchar int vertex_indices\n"
           "element vertex 5\nproperty float x\nproperty float y\nproperty float z\nproperty uchar flag\n"
           "property double intensity\nend_header\n";
}

std::string PlyAscii() {
    std::string text = PlyHeader("ascii") + "3 0 1 2\n4 1 2 3 4\n";
    for (size_t i = 0; i < 5; ++i) {
        text += AsciiValue(kPoints[i * 4]) + " " + AsciiValue(kPoints[i * 4 + 1]) + " " +
                AsciiValue(kPoints[i * 4 + 2]) + " 7 " + AsciiValue(kPoints[i * 4 + 3]) + "\n";
    }
    return text;
}

// Reverses the bytes in memory for big-endian, which takes a little-endian machine as given. T has
// to be the type named in the header, as its size decides how many bytes are written.
template <typename T>
std::string Ordered(T value, bool bigEndian) {
    std::string bytes = Bytes(&value, sizeof value);
    if (bigEndian) std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

std::string PlyBinary(bool bigEndian) {
    std::string text = PlyHeader(bigEndian ? "binary_big_endian" : "binary_little_endian");
    // A count byte and then its indices: 1 + 12 bytes here and 1 + 16 for the next face, 30 in all
    // before the first vertex.
    text += '\x03' + Ordered<int32_t>(0, bigEndian) + Ordered<int32_t>(1, bigEndian) + Ordered<int32_t>(2, bigEndian);
    text += '\x04';
    for (int32_t v : {1, 2, 3, 4}) text += Ordered<int32_t>(v, bigEndian);
    for (size_t i = 0; i < 5; ++i) {
        for (int f = 0; f < 3; ++f) text += Ordered<float>(kPoints[i * 4 + f], bigEndian);
        text += '\x07';
        text += Ordered<double>(kPoints[i * 4 + 3], bigEndian);
    }
    return text;
}

// Compared as memory and not with ==, which would take -0.0 for 0.0. The sizes come first, since
// memcmp reads as many bytes of b as a holds.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

TEST(PointCloudFiles, EveryEncodingGivesTheSamePoints) {
    const struct {
        const char* name;
        std::string contents;
        const char* suffix;
    } files[] = {
        {"pcd ascii", PcdAscii(), ".pcd"},
        {"pcd binary", PcdBinary(), ".pcd"},
        {"pcd binary_compressed", PcdCompressed(), ".pcd"},
        {"ply ascii", PlyAscii(), ".ply"},
        {"ply binary little-endian", PlyBinary(false), ".PLY"},
        {"ply binary big-endian", PlyBinary(true), ".ply"},
        {"kitti bin", Bytes(kPoints.data(), kPoints.size() * 4), ".bin"},
    };
    for (const auto& file : files) {
        const TempFile temp(file.contents, file.suffix);
        PointRecords records;
        ASSERT_NO_THROW(records = LoadPointRecords(temp.Path())) << file.name;
        EXPECT_TRUE(SameBits(records, kPoints)) << file.name;
    }
}

TEST(PointCloudFiles, WithoutIntensityTheFourthValueIsZeroAndHolesAreLeftOut) {
    // The PCD hole is NaN in all three coordinates, the PLY one only in x: a single NaN is enough
    // to drop the point. Three points go in and two come out, closed up, which makes eight floats.
    const std::string pcd = PcdHeader("x y z", "4 4 4", "F F F", 3, "ascii") + "1 2 3\nnan nan nan\n4 5 6\n";
    const std::string ply =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
        "end_header\n1 2 3\nnan 0 0\n4 5 6\n";
    const std::vector<float> expected = {1, 2, 3, 0, 4, 5, 6, 0};
    for (const auto& [contents, suffix] : {std::pair{pcd, ".pcd"}, std::pair{ply, ".ply"}}) {
        const TempFile temp(contents, suffix);
        EXPECT_EQ(LoadPointRecords(temp.Path()), expected) << suffix;
    }
}

// Every way of writing a number that the C library reads is read as it reads it, with
// any blanks between words and Windows line ends.
TEST(PointCloudFiles, AsciiPcdNumbersReadAsStrtodReadsThem) {
    const struct {
        const char* word;
        double value;
    } cases[] = {{"1.5", 1.5},    {"+1.5", 1.5},   {"-0.25", -0.25}, {"1e3", 1000.0},
                 {"1E-3", 0.001}, {".5", 0.5},     {"5.", 5.0},      {"0x10", 16.0},
                 {"-0", -0.0},    {"1e-400", 0.0}, {"007", 7.0},     {"3.40282e38", 3.40282e38}};
    for (const auto& c : cases) {
        // The word stands first and last on the line, as x and as intensity, so it is read once
        // after mixed blanks and once right before the carriage return.
        const std::string pcd = PcdHeader("x y z intensity", "4 4 4 4", "F F F F", 1, "ascii") + " \t" + c.word +
                                "\t2  3 \v" + c.word + "\r\n";
        const TempFile temp(pcd, ".pcd");
        const PointRecords records = LoadPointRecords(temp.Path());
        ASSERT_EQ(records.size(), 4u) << c.word;
        EXPECT_EQ(records[0], static_cast<float>(c.value)) << c.word;
        // -0.0 == 0.0 holds, so the sign of "-0" needs a check of its own.
        EXPECT_EQ(std::signbit(records[0]), std::signbit(c.value)) << c.word;
        EXPECT_EQ(records[3], static_cast<float>(c.value)) << c.word;
    }
    // Past the range of a double, a coordinate is infinite and the point is left out.
    const TempFile huge(PcdHeader("x y z", "4 4 4", "F F F", 2, "ascii") + "1e400 0 0\n1 2 3", ".pcd");
    // The last line has no newline, and its point must still be read.
    EXPECT_EQ(LoadPointRecords(huge.Path()), (std::vector<float>{1, 2, 3, 0}));
}

TEST(PointCloudFiles, ARealScanReadsWhole) {
    const PointRecords records = LoadPointRecords(TestDataPath("pointclouds/octomap_scan.pcd"));
    ASSERT_EQ(records.size(), 88206u * 4);
    EXPECT_FLOAT_EQ(records[0], -0.0434742f);
    EXPECT_FLOAT_EQ(records[1], -4.82982f);
    EXPECT_FLOAT_EQ(records[2], 0.499645f);
    EXPECT_EQ(records[3], 0.0f);
}

TEST(PointCloudFiles, TheRealScanCompressedReadsBackUnchanged) {
    // 88 206 real points give LZF long back-references to follow, unlike a handful.
    const PointRecords scan = LoadPointRecords(TestDataPath("pointclouds/octomap_scan.pcd"));
    const size_t points = scan.size() / 4;
    std::string columns;
    // Only x, y and z are written, 12 bytes a point. The comparison still covers the fourth
    // values: the reader fills in 0 for them, and the scan has to hold 0 there as well.
    for (int field = 0; field < 3; ++field)
        for (size_t i = 0; i < points; ++i) columns += Bytes(&scan[i * 4 + field], 4);
    const std::string data = CompressedPcdData(columns);
    ASSERT_GT(CompressedPcdSize(data), 0u);
    ASSERT_LT(CompressedPcdSize(data), columns.size());
    const TempFile file(PcdHeader("x y z", "4 4 4", "F F F", points, "binary_compressed") + data, ".pcd");
    EXPECT_TRUE(SameBits(LoadPointRecords(file.Path()), scan));
}

TEST(PointCloudFiles, BadFilesAreRefusedWithTheReason) {
    std::string corrupt = PcdCompressed();
    corrupt[corrupt.size() - 3] = '\xff';
    corrupt[corrupt.size() - 20] = '\xe0';
    // Some numbers behind the reasons: 5 bytes off a body of 105 leave 100, which is four whole
    // points of 21 and part of a fifth; 40 bytes are two and a half records of 16. The huge count
    // would take about 12 TB at 12 bytes a point, and it too has to end in a runtime_error, as a
    // bad_alloc is not caught below.
    const struct {
        const char* name;
        std::string contents;
        const char* suffix;
        const char* reason;
    } cases[] = {
        {"pcd without z", PcdHeader("x y intensity", "4 4 4", "F F F", 1, "ascii") + "1 2 3\n", ".pcd",
         "has no x, y and z fields (its fields: x y intensity)"},
        {"pcd cut short", PcdBinary().substr(0, PcdBinary().size() - 5), ".pcd", "holds 4 of its 5 points"},
        {"pcd ascii cut short", PcdHeader("x y z", "4 4 4", "F F F", 3, "ascii") + "1 2 3\n", ".pcd",
         "holds 1 of its 3 points"},
        {"pcd ascii word", PcdHeader("x y z", "4 4 4", "F F F", 1, "ascii") + "1 two 3\n", ".pcd",
         "\"two\" for y, not a number"},
        {"pcd corrupt lzf", corrupt, ".pcd", "compressed data"},
        {"pcd unknown data", PcdHeader("x y z", "4 4 4", "F F F", 1, "lzma"), ".pcd", "has DATA lzma"},
        {"pcd bad type", PcdHeader("x y z", "4 4 3", "F F F", 1, "binary"), ".pcd", "unknown type F of size 3"},
        {"pcd no data line", "VERSION 0.7\nFIELDS x y z\n", ".pcd", "no DATA line"},
        {"pcd huge count", PcdHeader("x y z", "4 4 4", "F F F", 999999999999, "binary"), ".pcd", "points"},
        {"ply without z",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n1 2\n", ".ply",
         "no x, y and z"},
        {"ply cut short", PlyBinary(false).substr(0, PlyBinary(false).size() - 4), ".ply", "fewer bytes"},
        {"ply unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n", ".ply", "binary_middle_endian"},
        {"not a ply", "solid cube\n", ".ply", "does not start with \"ply\""},
        {"bin torn", Bytes(kPoints.data(), 40), ".bin", "not a whole number of 16-byte"},
        {"missing", "", ".pcd", "cannot read"},
    };
    for (const auto& c : cases) {
        const TempFile temp(c.contents, c.suffix);
        const std::string path = std::string(c.name) == "missing" ? "/nonexistent/scan.pcd" : temp.Path();
        // Another type of exception would leave the loop and fail the whole test. ADD_FAILURE does
        // not throw, so the next case still runs.
        try {
            LoadPointRecords(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(path), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(FeedProgram, PublishesAFolderOfScansWithScaledIntensities) {
    TestConfig config;
    TempDir folder;
    folder.Write("a.pcd", PcdBinary());
    folder.Write("b.ply", PlyAscii());
    folder.Write("c.txt", "not a scan");
    folder.Write("d.pcd", "VERSION 0.7\n");  // unreadable: skipped with a line
    SHMManager lidar(config.lidar.flagName, config.lidar.bufferPairs, kLidarFrameBytes);
    // Two frames are asked for and two of the four files are readable; a.pcd has to come before
    // b.ply.
    ChildProcess feed(
        {kFeed, config.Path(), "--lidar", folder.Path(), "--intensity-scale", "2", "--rate", "2", "--frames", "2"});
    // The expected frame is made with the feed's own ScaleIntensities and FillLidarFrame, so this
    // test is about reading, order and publishing and not the arithmetic. The scale turns the
    // first intensity from 0.75 into 1.5.
    std::vector<float> expected = kPoints;
    ScaleIntensities(expected, 2.0f);
    std::vector<uint8_t> expectedFrame(kLidarFrameBytes);
    FillLidarFrame(expected, expectedFrame.data());
    for (const char* file : {"a.pcd", "b.ply"}) {
        std::string line;
        ASSERT_TRUE(feed.ReadLine(line)) << feed.Err();
        EXPECT_NE(line.find(std::string("lidar ") + file + " (5 points)"), std::string::npos) << line;
        ASSERT_TRUE(lidar.FlagChanged()) << file;
        std::vector<uint8_t> frame(kLidarFrameBytes);
        lidar.ReadBuffer(frame.data(), 0);
        EXPECT_TRUE(frame == expectedFrame) << file;
    }
    EXPECT_EQ(feed.Wait(), 0) << feed.Err();
    EXPECT_NE(feed.Err().find("skipped: PCD file \"" + folder.Path() + "/d.pcd\""), std::string::npos) << feed.Err();
}

TEST(FeedProgram, AScanWithAnExtensionNobodyReadsIsRefusedNamingTheExtensionsRead) {
    TestConfig config;
    TempDir folder;
    // Read as KITTI records, these 64 bytes of a JPEG would be four points.
    folder.Write("photo.jpg", std::string("\xff\xd8\xff\xe0") + std::string(60, 'j'));
    const ProcessResult result =
        RunProcess({kFeed, config.Path(), "--lidar", folder.Path() + "/photo.jpg", "--frames", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("scan file \"" + folder.Path() +
                              "/photo.jpg\" is not read: the extensions read are "
                              ".bin, .pcd or .ply"),
              std::string::npos)
        << result.err;
    // Other output is allowed, but a published scan prints its number of points, as in "(5
    // points)", and none may show here.
    EXPECT_EQ(result.out.find("points"), std::string::npos) << result.out;
}

TEST(FeedProgram, AFolderWithoutAReadableScanPublishesNothing) {
    TestConfig config;
    TempDir folder;
    // The extension is right but the vertex has only x, so the file is tried and refused, and the
    // folder has nothing left to publish.
    folder.Write("broken.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n1\n");
    const ProcessResult result = RunProcess({kFeed, config.Path(), "--lidar", folder.Path(), "--frames", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("holds no readable .bin, .pcd or .ply file"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}
