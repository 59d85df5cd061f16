// Files made to break the feed's readers: headers whose sizes overflow or lie, clouds
// without a point, FIFOs, devices and folders where files belong, years out of range and
// control bytes in what gets echoed. Each is refused at once with one clear line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "shm/SHMManager.h"
#include "shm/SharedMemory.h"
#include "support/KittiDriveFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/sources/kitti/KittiTimestamps.h"
#include "tools/feed/sources/positions/Positions.h"
#include "tools/feed/sources/scans/PointRecords.h"

namespace {

const std::string kFeed = FEED_BIN;

// Counts from an arbitrary starting point, so a single value means nothing and only the difference
// of two calls is used. The steady clock keeps those differences right even when the system time
// is set during a test.
double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The message of what `read` throws; fails the test when it throws nothing.
template <typename Read>
std::string Refusal(Read read, const std::string& what) {
    // Only std::runtime_error and what derives from it counts as a refusal. A std::bad_alloc or
    // std::length_error, which a reader would raise by trusting a huge count and allocating for
    // it, passes through here and fails the test as an unexpected exception.
    try {
        read();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // Reached when `read` came back normally. The empty string returned next makes a caller's
    // search for the reason fail as well, without stopping the remaining cases.
    ADD_FAILURE() << what << " was read";
    return "";
}

// As many fields of 8 bytes and a 12-digit count as it takes for their sum to pass 2^64
// and wrap to a small size: the header that once sent the reader 8 * 10^12 bytes astray.
std::string PcdWithWrappingFields() {
    // One field claims 8 * 999999999999 = 7999999999992 bytes. That goes 2305843 whole times into
    // 2^64 - 1, so 2305844 fields are the fewest whose sum passes it; the sum then wraps to
    // roughly 7.9 * 10^12.
    const size_t extra = std::numeric_limits<size_t>::max() / (8 * size_t{999999999999}) + 1;
    std::string fields = "FIELDS x y z", sizes = "SIZE 4 4 4", types = "TYPE F F F", counts = "COUNT 1 1 1";
    // Each round adds one entry to all four lists, as the header must stay consistent: a list of
    // another length could be refused for that, and the size sum would never be reached.
    for (size_t i = 0; i < extra; ++i) {
        fields += " p";
        sizes += " 8";
        types += " F";
        counts += " 999999999999";
    }
    // WIDTH and POINTS are 1, so the record size alone is at fault. The 64 zero bytes give the
    // reader some real data behind the header, far less than the wrapped size.
    return fields + "\n" + sizes + "\n" + types + "\n" + counts + "\nWIDTH 1\nPOINTS 1\nDATA binary\n" +
           std::string(64, '\0');
}

}  // namespace

TEST(HostileScans, HeadersWhoseSizesOverflowOrLieAreRefusedAtOnce) {
    // The first 12 characters are exactly "FIELDS x y z", which the second case cuts out to append
    // a fourth field. The other pcd cases use the string whole and add their own counts.
    const std::string xyz = "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\n";
    // Each case isolates one check. A record of 12 + 8 * 99999999 bytes with POINTS 0 has a total
    // of 0, so the record itself must be measured. 2^32 times 2^32 wraps to 0. 357913941 points of
    // 12 bytes are 4294967292, the same number as the unpacked size in the block's second four
    // bytes, so comparing these two finds nothing wrong. An element without properties takes no
    // data per item, so no data size could bound its loop. Two vertices fill the 24 bytes.
    const struct {
        const char* name;
        std::string contents;
        const char* suffix;
        const char* reason;
    } cases[] = {
        {"pcd fields wrapping the record size", PcdWithWrappingFields(), ".pcd", "overflow"},
        {"pcd record wider than the file",
         xyz.substr(0, 12) + " big\nSIZE 4 4 4 8\nTYPE F F F F\nCOUNT 1 1 1 "
                             "99999999\nPOINTS 0\nDATA binary\n",
         ".pcd", "more than the"},
        {"pcd width times height wrapping to 0", xyz + "WIDTH 4294967296\nHEIGHT 4294967296\nDATA binary\n", ".pcd",
         "WIDTH 4294967296 times HEIGHT 4294967296 overflows"},
        {"pcd compressed claiming 4 GB from 9 bytes",
         xyz + "POINTS 357913941\nDATA binary_compressed\n" + std::string("\x01\x00\x00\x00\xfc\xff\xff\xff\x00", 9),
         ".pcd", "cannot unpack to 4294967292"},
        {"ply element without properties", "ply\nformat ascii 1.0\nelement junk 999999999999\nend_header\n", ".ply",
         "element \"junk\" has no properties"},
        {"ply binary count past the data",
         "ply\nformat binary_little_endian 1.0\nelement vertex 999999999999\nproperty float x\nproperty float "
         "y\nproperty float z\nend_header\n" +
             std::string(24, '\0'),
         ".ply", "element \"vertex\" claims 999999999999 items, more than its 24 bytes of data hold"},
        {"ply ascii count past the data",
         "ply\nformat ascii 1.0\nelement face 99999999\nproperty list uchar int v\nelement vertex 1\nproperty float "
         "x\nproperty float y\nproperty float z\nend_header\n1 2 3\n",
         ".ply", "element \"face\" claims 99999999 items"},
    };
    for (const auto& c : cases) {
        // The file lives for one round of the loop and has to outlast the message checks, which
        // look for its path.
        const TempFile file(c.contents, c.suffix);
        // Taken after the file is written, so that writing the large first case does not count
        // towards the limit.
        const double start = Seconds();
        // The loaded records are dropped on purpose: being able to load them at all is the
        // failure, which Refusal reports under the case's name.
        const std::string message = Refusal([&] { LoadPointRecords(file.Path()); }, c.name);
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
        // The path has to be in the message because a user who feeds a whole folder of scans must
        // learn which one was refused.
        EXPECT_NE(message.find(file.Path()), std::string::npos) << c.name << ": " << message;
        // Refused by the header, not after reading (or spinning over) what it claims; the
        // 44 MB header of the first case takes a few seconds to split into words under load.
        EXPECT_LT(Seconds() - start, 60.0) << c.name;
    }
}

// An empty cloud is valid input, unlike the broken headers above: the loader must not throw, and
// the frame made from it must be blank. In the pcd case each point has a single NaN, once in x and
// once in y, so one bad coordinate is enough to drop a point.
TEST(HostileScans, ACloudWithoutAFinitePointGivesAnEmptyFrame) {
    const struct {
        const char* name;
        std::string contents;
        const char* suffix;
    } cases[] = {
        {"empty bin", "", ".bin"},
        {"all-NaN pcd", "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nPOINTS 2\nDATA ascii\nnan 0 0\n0 nan 0\n", ".pcd"},
        {"all-NaN ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float "
         "z\nend_header\nnan nan nan\n",
         ".ply"},
    };
    for (const auto& c : cases) {
        const TempFile file(c.contents, c.suffix);
        // Declared outside the assertion because ASSERT_NO_THROW runs its statement in a block of
        // its own, and the checks below still need the result.
        PointRecords records;
        ASSERT_NO_THROW(records = LoadPointRecords(file.Path())) << c.name;
        EXPECT_TRUE(records.empty()) << c.name;
        // Filled with 0xAB rather than zeros so that the comparison proves FillLidarFrame
        // overwrites the whole frame. With a zeroed buffer, a version that returned early on no
        // points would pass, and would leave the previous scan's points in a reused buffer.
        std::vector<uint8_t> frame(kLidarFrameBytes, 0xAB);
        FillLidarFrame(records, frame.data());
        EXPECT_EQ(frame, std::vector<uint8_t>(kLidarFrameBytes, 0)) << c.name;
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never reaches
// an end, so the kind of file has to be known before any ordinary read. Each of the five readers
// is tried on each of the three places, 15 combinations.
TEST(HostileFiles, FifosDevicesAndFoldersAreRefusedWithoutWaiting) {
    TempDir folder;
    const std::string fifo = folder.Path() + "/pipe";
    // Nobody ever opens this pipe for writing, so a reader that simply opened it would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const struct {
        const char* name;
        std::string path;
        const char* kind;
    } places[] = {{"FIFO", fifo, "it is a FIFO"},
                  {"device", "/dev/zero", "it is a device"},
                  {"folder", folder.Path(), "it is a folder"}};
    // Lambdas without captures convert to plain function pointers, which lets readers with
    // different results and parameters share one table. Their return values are ignored.
    const struct {
        const char* reader;
        void (*read)(const std::string&);
    } readers[] = {
        {"scan", [](const std::string& path) { LoadPointRecords(path); }},
        {"KITTI bin", [](const std::string& path) { LoadKittiPoints(path); }},
        {"timestamps",
         [](const std::string& path) {
             // Thrown away unseen: a path that is no regular file must raise an exception, not
             // merely add an entry to the list of problems.
             std::vector<std::string> problems;
             LoadKittiTimestamps(path, problems);
         }},
        {"positions", [](const std::string& path) { LoadPositions(path); }},
        {"image", [](const std::string& path) { ReadImage(path); }},
    };
    for (const auto& place : places) {
        for (const auto& reader : readers) {
            const double start = Seconds();
            const std::string message = Refusal([&] { reader.read(place.path); }, place.name);
            // The message must say what was found at the path, as "cannot read" alone would leave
            // the user looking for a damaged file.
            EXPECT_NE(message.find(place.kind), std::string::npos) << reader.reader << ": " << message;
            EXPECT_NE(message.find(place.path), std::string::npos) << reader.reader << ": " << message;
            EXPECT_LT(Seconds() - start, 5.0) << reader.reader << " " << place.name;
        }
    }
}

// 1969 and 2201 lie one year outside either end. 2263 is the first whole year that a signed 64-bit
// count of nanoseconds since 1970 cannot hold, where a missing check would show up as a wrapped
// time. 9999 is the largest year of four digits.
TEST(KittiTimestamps, AYearOutsideTheRangeIsRefusedWithLineAndFile) {
    for (const char* year : {"1969", "2201", "2263", "9999"}) {
        // The good first line is needed: a file without one usable time is refused with an
        // exception, and the entry in `problems` could not be looked at.
        const TempFile file("2011-09-26 13:02:25.9\n" + std::string(year) + "-01-01 00:00:00.0\n");
        std::vector<std::string> problems;
        const std::vector<KittiTime> times = LoadKittiTimestamps(file.Path(), problems);
        ASSERT_EQ(times.size(), 2u);
        // The bad line keeps its place in the list, as a time's index is also its frame number.
        EXPECT_EQ(times[1], kNoKittiTime);
        ASSERT_EQ(problems.size(), 1u) << year;
        EXPECT_NE(problems[0].find("line 2: the year " + std::string(year) + " lies outside 1970 to 2200"),
                  std::string::npos)
            << problems[0];
        EXPECT_NE(problems[0].find(file.Path()), std::string::npos) << problems[0];
    }
    // The two ends of the range, the last nanosecond of 2200 and the first second of 1970, must be
    // accepted. They stand in falling order, which the loader may mention in `problems`; that list
    // is not checked here.
    const TempFile last("2200-12-31 23:59:59.999999999\n1970-01-01 00:00:00\n");
    std::vector<std::string> problems;
    const std::vector<KittiTime> times = LoadKittiTimestamps(last.Path(), problems);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(FormatKittiTime(times[0]), "2200-12-31 23:59:59.999999999");
    // 0 is a real time, the start of 1970, so code that looks for a frame without a time has to
    // compare with kNoKittiTime and not with 0.
    EXPECT_EQ(times[1], 0);
}

// Sequences starting with the escape byte drive a terminal: the ones here set its window title,
// clear the screen and turn the text red. Printed raw in an error message, a file's contents would
// act on the user's terminal.
TEST(HostileFiles, ControlBytesOfAFileAreEchoedEscaped) {
    const TempFile positions("47.1 9.5\n\x1b]0;owned\x07 \x1b[2J\n");
    const std::string message = Refusal([&] { LoadPositions(positions.Path()); }, "positions");
    // A control byte becomes a backslash, an x and two upper-case hex digits, while the printable
    // characters around it stay as they are: byte 0x1b followed by "[2J" reads \x1B[2J.
    EXPECT_NE(message.find("\\x1B]0;owned\\x07 \\x1B[2J"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    // The second line is a good time with an escape sequence behind it. That makes it a bad line
    // of a usable file, so its text comes back through `problems` instead of an exception.
    const TempFile times("2011-09-26 13:02:25.9\n2011-09-26 13:02:26.0\x1b[31m\n");
    std::vector<std::string> problems;
    LoadKittiTimestamps(times.Path(), problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\\x1B[31m"), std::string::npos) << problems[0];
    const TempFile pcd("FIELDS x y z\x1b[2J\nSIZE 4 4 4\n", ".pcd");
    const std::string pcdMessage = Refusal([&] { LoadPointRecords(pcd.Path()); }, "pcd");
    // This checks just that no raw escape byte gets through. An empty message would satisfy it
    // too, but then Refusal has already failed the test.
    EXPECT_EQ(pcdMessage.find('\x1b'), std::string::npos) << pcdMessage;
}

TEST(KittiReplay, AFifoAmongTheFramesIsSkippedAndSigtermEndsTheReplay) {
    TestConfig config;
    KittiDriveFixture drive;
    const std::vector<float> points = {1, 2, 3, 0.5f};
    // Three times but two scans: frame 2 has a time and no file, and the FIFO made below takes
    // that free name.
    drive.AddLidar({0.0, 0.05, 0.1}, {points, points});
    const std::string fifo = drive.Path() + "/velodyne_points/data/" + KittiFrameName(2, ".bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // With --loop the replay does not end by itself, so an exit before the signal is an error and
    // the exit after it is the signal's doing.
    ChildProcess feed({kFeed, "--kitti", drive.Path(), config.Path(), "--loop"});
    const std::string skipped = "LiDAR frame 2 skipped: cannot read LiDAR file \"" + fifo + "\": it is a FIFO";
    // The loop has no step of its own. ExitsWithin does the waiting, 0.05 s a round, and at the
    // same time notices a feed that died before it reported the frame; the deadline ends the wait
    // after 20 s.
    for (const double deadline = Seconds() + 20; feed.Err().find(skipped) == std::string::npos;) {
        ASSERT_LT(Seconds(), deadline) << feed.Err();
        ASSERT_FALSE(feed.ExitsWithin(0.05)) << feed.Err();
    }
    feed.Signal(SIGTERM);
    ASSERT_TRUE(feed.ExitsWithin(5)) << feed.Err();
    // A replay stopped by SIGTERM counts as a normal end: the feed must handle the signal and
    // return 0, not be killed by it.
    EXPECT_EQ(feed.Wait(), 0) << feed.Err();
}

// Five frames from three files of which one is bad play as a, c, a, c, a. The skipped file uses up
// no tick, which is why c.bin appears at tick 2.
TEST(FeedProgram, AFolderReadAheadSkipsAFileThatBreaksLaterAndCountsItAtTheEnd) {
    TestConfig config;
    TempDir folder;
    const std::vector<float> point = {1, 2, 3, 0.5f};
    const std::string good(reinterpret_cast<const char*>(point.data()), point.size() * sizeof(float));
    folder.Write("a.bin", good);
    folder.Write("b.bin", std::string(5, '\1'));  // found when the reader reaches it, not up front
    folder.Write("c.bin", good);
    const ProcessResult result =
        RunProcess({kFeed, config.Path(), "--lidar", folder.Path(), "--rate", "100", "--frames", "5"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const char* tick : {"tick 1: lidar a.bin", "tick 2: lidar c.bin", "tick 3: lidar a.bin"}) {
        EXPECT_NE(result.out.find(tick), std::string::npos) << result.out;
    }
    const std::string skipped = "skipped: LiDAR file \"" + folder.Path() + "/b.bin\" holds 5 bytes";
    // The folder is gone through again between ticks 3 and 4, so the reader comes past b.bin a
    // second time. The second search starts one character behind the first hit and must find
    // nothing.
    const size_t first = result.err.find(skipped);
    EXPECT_NE(first, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(skipped, first + 1), std::string::npos) << "reported once\n" << result.err;
    EXPECT_NE(result.err.find("lidar: 1 of 3 scan files could not be read and were skipped"), std::string::npos)
        << result.err;
}

// --clean as another user (who may not remove this user's objects in the sticky
// /dev/shm) and with a folder at a name: every object left is named with why, exit 1.
TEST(FeedProgram, CleanNamesEveryObjectItCouldNotRemoveAndExitsOne) {
    // Both setpriv's change of user and the ownership in the expected messages (owner uid 0) need
    // root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run --clean as another user and to plant a folder";
    TestConfig config;
    { SHMManager lidar(config.lidar.flagName, config.lidar.bufferPairs, kLidarFrameBytes); }
    // The second user must be able to read the configuration, or --clean would fail on that before
    // it came to any object.
    ASSERT_EQ(chmod(config.Path().c_str(), 0644), 0);
    // The LiDAR objects made in the closed scope above are still there after their manager is
    // gone; the second run below removes three of them, the flag and one pair of buffers.
    const std::string flag = shm::ObjectName(config.lidar.flagName).value();
    // ObjectName's result is appended straight to /dev/shm, so it must begin with the slash. A
    // folder at this name cannot be unlinked even by its owner.
    const std::string folder = "/dev/shm" + shm::ObjectName(config.map.flagName).value();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);

    // Runs --clean as uid and gid 65534 with the extra groups dropped, so that nothing of root's
    // rights is left to it.
    const ProcessResult other = RunProcess(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kFeed, "--clean", config.Path()});
    EXPECT_EQ(other.exitCode, 1) << other.err;
    EXPECT_NE(other.err.find("cannot remove \"" + flag +
                             "\": Permission denied (an object, owner uid 0, mode "
                             "0600; this user is uid 65534)"),
              std::string::npos)
        << other.err;
    // Three LiDAR objects and the folder make 4. The folder counts as remaining although the feed
    // did not create it, since it occupies a name the configuration needs.
    EXPECT_NE(other.err.find("korvane-feed: 4 objects of the configuration remain"), std::string::npos) << other.err;
    EXPECT_NE(other.out.find("removed 0 shared-memory objects"), std::string::npos) << other.out;

    const ProcessResult owner = RunProcess({kFeed, "--clean", config.Path()});
    // Removed right after the run and before the checks: the last --clean below must find the name
    // free, and nothing may stay in /dev/shm after the test.
    rmdir(folder.c_str());
    EXPECT_EQ(owner.exitCode, 1) << owner.err;
    EXPECT_NE(owner.out.find("removed 3 shared-memory objects"), std::string::npos) << owner.out;
    EXPECT_NE(owner.err.find("cannot remove \"" + shm::ObjectName(config.map.flagName).value() +
                             "\": Is a directory (a directory"),
              std::string::npos)
        << owner.err;
    EXPECT_NE(owner.err.find("1 objects of the configuration remain"), std::string::npos) << owner.err;
    // With all names free there is nothing to remove, and that is success: objects that do not
    // exist are no error.
    const ProcessResult again = RunProcess({kFeed, "--clean", config.Path()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
}
