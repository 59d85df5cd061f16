// The recorder at its limits: encoders that cannot keep up and a disk that fills. Each
// stops only the stream it hits, says so with the stream and the frame, and leaves a
// folder whose files and times agree: no file cut short, none without its time.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/record/RecordingWriter.h"

namespace fs = std::filesystem;

namespace {

const std::string kFeed = FEED_BIN;
const std::string kUnshare = "/usr/bin/unshare";

size_t TimeLines(const fs::path& stream) {
    std::ifstream times(stream / "timestamps.txt");
    size_t lines = 0;
    for (std::string line; std::getline(times, line);) ++lines;
    return lines;
}

// The frame files of a stream folder: 0 to frames - 1 without a gap, each `bytes` long
// when given, a time for each, and nothing written aside left behind.
void ExpectWholeFrames(const fs::path& stream, const std::string& extension, size_t frames, uintmax_t bytes = 0) {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(stream / "data")) {
        ++files;
        EXPECT_EQ(entry.path().extension(), extension) << entry.path();
        if (bytes > 0) {
            EXPECT_EQ(entry.file_size(), bytes) << entry.path();
        }
    }
    EXPECT_EQ(files, frames) << stream;
    EXPECT_EQ(TimeLines(stream), frames) << stream;
    char name[32];
    for (size_t k = 0; k < frames; ++k) {
        std::snprintf(name, sizeof name, "%010zu", k);
        EXPECT_TRUE(fs::exists(stream / "data" / (name + extension))) << stream << " " << k;
    }
}

}  // namespace

TEST(RecordingWriter, FramesWrittenOutOfOrderByThePoolCommitInOrder) {
    TempDir folder;
    std::vector<std::string> lines;
    {
        RecordingWriter writer(folder.Path(), 8, 8, {}, 4, uint64_t{1} << 30,
                               [&lines](const std::string& line) { lines.push_back(line); });
        for (int k = 0; k < 200; ++k) {
            RecordedFrame frame{RecordedDevice::Lidar, 1000000000LL * (1 + k), {std::vector<uint8_t>(4096, k & 0xFF)}};
            writer.Add(std::move(frame));
        }
        EXPECT_TRUE(writer.Finish().empty());
        EXPECT_EQ(writer.Count(RecordedDevice::Lidar), 200u);
    }
    EXPECT_TRUE(lines.empty());
    ExpectWholeFrames(folder.Path() + "/velodyne_points", ".bin", 200, 4096);
    std::ifstream times(folder.Path() + "/velodyne_points/timestamps.txt");
    std::string first, second;
    std::getline(times, first);
    std::getline(times, second);
    EXPECT_EQ(first, "1970-01-01 00:00:01.000000000");
    EXPECT_EQ(second, "1970-01-01 00:00:02.000000000");
    std::ifstream last(folder.Path() + "/velodyne_points/data/0000000199.bin", std::ios::binary);
    EXPECT_EQ(last.get(), 199);
}

TEST(RecordingWriter, ACameraThatCannotKeepUpStopsAtOnceWithItsFrame) {
    TempDir folder;
    std::vector<std::string> lines;
    const int width = 640, height = 480;
    const std::vector<uint8_t> payload = EncodeCameraPayload(cv::Mat(height, width, CV_8UC3, cv::Scalar(10, 200, 30)));
    std::vector<std::string> failures;
    size_t recorded = 0;
    {
        // Room for two images per stream: a third waiting means the one encoder fell behind.
        RecordingWriter writer(folder.Path(), width, height, {0}, 1, 2 * payload.size(),
                               [&lines](const std::string& line) { lines.push_back(line); });
        for (int k = 0; k < 20; ++k) writer.Add({RecordedDevice::Camera, 1000000000LL * (1 + k), {payload}});
        writer.Add({RecordedDevice::Map, 1, {std::vector<uint8_t>(kVehicleMetadataBytes, 0)}});
        failures = writer.Finish();
        recorded = writer.Count(RecordedDevice::Camera);
        EXPECT_EQ(writer.Count(RecordedDevice::Map), 1u) << "the other streams go on";
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("image_00 stopped at frame "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the encoders cannot keep up"), std::string::npos) << lines[0];
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_LT(recorded, 20u);
    EXPECT_GE(recorded, 1u);
    ExpectWholeFrames(folder.Path() + "/image_00", ".png", recorded);
}

// A 1 MiB tmpfs of the recorder's own, in a mount namespace it shares with no one,
// fills after a few LiDAR frames; what it held is copied out for the test to see.
TEST(KittiRecording, AFullDiskStopsTheStreamItFillsAndExitsOne) {
    if (RunProcess({kUnshare, "-Urm", "/bin/true"}).exitCode != 0) GTEST_SKIP() << "no mount namespaces here";
    TestConfig config;
    TempDir folder;
    const std::string full = folder.Path() + "/full", kept = folder.Path() + "/kept";
    fs::create_directories(full);
    const std::string script =
        "mount -t tmpfs -o size=1m none \"$1\" || exit 99; \"$2\" --record \"$1/rec\" \"$3\""
        " --frames 12; code=$?; cp -a \"$1/rec\" \"$4\"; exit $code";
    ChildProcess recorder({kUnshare, "-Urm", "/bin/sh", "-c", script, "sh", full, kFeed, config.Path(), kept});
    ASSERT_TRUE(recorder.WaitFor("recording into")) << recorder.Err();
    const ProcessResult producer =
        RunProcess({kFeed, config.Path(), "--lidar-scene", "--rate", "40", "--frames", "14"});
    ASSERT_EQ(producer.exitCode, 0) << producer.err;
    if (!recorder.ExitsWithin(10)) recorder.Signal(SIGINT);
    EXPECT_EQ(recorder.Wait(), 1) << recorder.Err();
    const std::string err = recorder.Err();
    const size_t stopped = err.find("velodyne_points stopped at frame ");
    ASSERT_NE(stopped, std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device", stopped), std::string::npos) << err;
    EXPECT_NE(err.find("recording incomplete: velodyne_points stopped at frame "), std::string::npos) << err;
    const size_t frames = std::stoul(err.substr(stopped + 33));
    EXPECT_GE(frames, 1u);
    EXPECT_LT(frames, 12u);
    ExpectWholeFrames(kept + "/velodyne_points", ".bin", frames, kLidarFrameBytes);
}
