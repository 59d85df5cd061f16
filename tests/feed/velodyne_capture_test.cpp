// Velodyne data packets written from the packet layout, read back from a pcap capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "config/ArgsParser.h"
#include "shm/SHMManager.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestConfig.h"
#include "support/feed/SyntheticVelodyne.h"
#include "support/feed/VelodyneCapturePlay.h"
#include "tools/feed/sources/velodyne/Hdl64Calibration.h"
#include "tools/feed/sources/velodyne/VelodyneCapturePublisher.h"
#include "tools/feed/sources/velodyne/VelodynePacket.h"

namespace sv = synthetic_velodyne;

namespace {

// No cameras and a map that is not read leave the LiDAR as the one sensor of interest. The frame
// size is the one the synthetic captures are made for.
TestConfigOptions Options() {
    TestConfigOptions options;
    options.cameras = 0;
    options.mapPath = kMapNotRead;
    options.lidarPoints = sv::kFramePoints;
    return options;
}

// Clockwise from ahead, 0 to 360, as the sensor counts its azimuth.
double AzimuthOf(const LidarRecord& p) {
    // atan2 counts counter-clockwise from the x axis, hence the minus sign. A point at x 0, y -1
    // gives 90 degrees; one at x 0, y 1 gives -90, which becomes 270.
    const double a = -std::atan2(p.y, p.x) * 180.0 / M_PI;
    return a < 0 ? a + 360 : a;
}

}  // namespace

// Builds packets by tracing a known room, plays them through the publisher and holds each point
// against the room again. Encoder and decoder get the same geometry, so a wrong angle, distance or
// laser order shows up as points off the walls.
TEST(VelodyneCapture, EveryModelAndReturnModeDecodesOntoTheRoomCutAtTheWrap) {
    TempDir folder;
    const std::string calibration = folder.Write("hdl64e.yaml", sv::Hdl64CalibrationYaml());
    const struct {
        VelodyneModel model;
        const char* option;  // the HDL-64E's packets do not name it
    } models[] = {{VelodyneModel::Vlp16, ""},
                  {VelodyneModel::PuckHiRes, ""},
                  {VelodyneModel::Vlp32c, ""},
                  {VelodyneModel::Hdl32e, ""},
                  {VelodyneModel::Hdl64e, "hdl64e"}};
    for (const auto& m : models) {
        // The HDL-64E has no built-in geometry here: its angles come from the calibration file,
        // which the player must be given too.
        const VelodyneGeometry geometry =
            m.model == VelodyneModel::Hdl64e ? LoadHdl64Calibration(calibration) : BuiltInGeometry(m.model);
        for (const uint8_t mode : {kVelodyneStrongest, kVelodyneLast, kVelodyneDual}) {
            const std::string what = std::string(ModelName(m.model)) + " mode " + std::to_string(mode);
            // From 90 degrees two and a half turns: a three-quarter, a whole and a three-quarter revolution.
            const sv::Capture capture = sv::Packets(geometry, mode, 2.5, 90.0);
            // Write with empty contents creates the file and yields its path; WritePcap then fills
            // it. Each pass replaces the capture of the one before.
            const std::string pcap = folder.Write("capture.pcap", "");
            sv::WritePcap(pcap, capture);
            FeedOptions options;
            options.velodyneModel = m.option;
            if (m.model == VelodyneModel::Hdl64e) options.velodyneCalibration = calibration;
            TestConfig config(Options());
            const sv::Played played = sv::Play(pcap, options, config);
            // The message is built only when the expectation fails, that is when notes holds
            // something, so front() is not called on an empty list.
            EXPECT_TRUE(played.notes.empty()) << what << ": " << played.notes.front();
            // Fatal, because the checks below index frames 0 to 2.
            ASSERT_EQ(played.frames.size(), 3u) << what;
            EXPECT_EQ(played.fixes, capture.positions.size()) << what;

            size_t total = 0, far = 0, wrongIntensity = 0;
            double worst = 0;
            for (const auto& frame : played.frames) {
                total += frame.size();
                for (const LidarRecord& p : frame) {
                    // Misfits are counted and reported once per capture instead of failing for
                    // each point. The bound is 1 cm, and worst tells how far off the decoding was.
                    const double off = sv::DistanceToRoom(p);
                    worst = std::max(worst, off);
                    far += off > 0.01;
                    wrongIntensity += !sv::IntensityFits(p, p.intensity);
                }
            }
            // A revolution cut in the wrong way would lose returns or publish some twice, and
            // either changes the sum.
            EXPECT_EQ(total, capture.returns) << what << ": every return, none twice";
            EXPECT_EQ(far, 0u) << what << ": worst " << worst << " m from the room";
            EXPECT_EQ(wrongIntensity, 0u) << what;
            // The whole revolution holds 360 of the 900 degrees turned; with two returns more,
            // for the window ahead's second returns lie in it whole but in the others in part.
            if (mode == kVelodyneDual) {
                // The turn passes the window ahead twice. The middle frame holds one pass whole,
                // while the first and last frames share the other, split at 0 degrees. So the
                // middle one has half of the second returns, more than its 0.4 of the rest.
                EXPECT_GT(static_cast<double>(played.frames[1].size()), total * 0.4) << what;
            } else {
                // 360 / 900 is 0.4, and the tolerance is a hundredth of that share: of 100000
                // returns the middle frame should hold 40000, give or take 400.
                EXPECT_NEAR(static_cast<double>(played.frames[1].size()), total * 0.4, total * 0.004) << what;
            }
            // The first revolution starts at 90 degrees, the last ends at 270: nothing of
            // theirs lies beyond, the lasers' own azimuth offsets aside.
            for (const LidarRecord& p : played.frames[0]) {
                const double a = AzimuthOf(p);
                // The first revolution covers 90 to 360 degrees, which leaves 0 to 90 empty. Ten
                // degrees at either end are allowed for laser offsets: a firing at 359 with an
                // offset of 4 puts its point at 3.
                ASSERT_FALSE(a > 10 && a < 80) << what << ": the first revolution holds a point at " << a;
            }
            for (const LidarRecord& p : played.frames[2]) {
                const double a = AzimuthOf(p);
                // The last revolution covers 0 to 270 degrees, so the empty part is 270 to 360,
                // again with ten degrees left at either end.
                ASSERT_FALSE(a > 280 && a < 350) << what << ": the last revolution holds a point at " << a;
            }
        }
    }
}

TEST(VelodyneCapture, BadPacketsAndATruncatedCaptureAreToldAndTheRestIsPlayed) {
    TempDir folder;
    // 1.2 turns from 0 degrees cross the wrap once and so make two frames, a whole one and a fifth
    // of one.
    sv::Capture capture = sv::Packets(BuiltInGeometry(VelodyneModel::Vlp16), kVelodyneStrongest, 1.2, 0.0);
    // Taken before the bad packets are added, since the cut further down is measured in good ones.
    const size_t good = capture.packets.size();
    // Four packets that cannot be decoded, each for its own reason.
    std::vector<uint8_t> shortPacket(capture.packets[3].begin(), capture.packets[3].begin() + 1000);
    std::vector<uint8_t> badMarker = capture.packets[4], badAzimuth = capture.packets[5],
                         unknownModel = capture.packets[6];
    // Byte 1 of block 5 is the second half of its marker. With AA there it is neither FF EE nor FF
    // DD.
    badMarker[5 * kVelodyneBlockBytes + 1] = 0xAA;
    // The azimuth is stored low byte first in hundredths of a degree. A0 8C reads as 0x8CA0, or
    // 36000, the first value out of range; 35999 would still pass.
    badAzimuth[2 * kVelodyneBlockBytes + 2] = 0xA0;  // 36000 and more
    badAzimuth[2 * kVelodyneBlockBytes + 3] = 0x8C;
    // The product byte tells the decoder which model sent the packet, and no model is set in the
    // options to stand in for it.
    unknownModel[kVelodyneProductOffset] = 0x99;
    // The bad packets go to the end, so the good ones keep their order. packets and times run in
    // parallel, so each packet needs its time, and later than the one before.
    for (auto* bad : {&shortPacket, &badMarker, &badAzimuth, &unknownModel}) {
        capture.packets.push_back(*bad);
        capture.times.push_back(capture.times.back() + 100);
    }
    const std::string pcap = folder.Write("capture.pcap", "");
    sv::WritePcap(pcap, capture);
    TestConfig config(Options());
    const sv::Played played = sv::Play(pcap, FeedOptions(), config);
    // The four failures are gathered into one note with a count for each reason.
    ASSERT_EQ(played.notes.size(), 1u);
    EXPECT_EQ(played.notes[0],
              "4 data packets not decoded: 1 not 1206 bytes, 1 a block without its FF EE or FF DD marker, 1 an "
              "azimuth of 360 degrees or more, 1 an unknown product byte (give --velodyne-model)");
    ASSERT_EQ(played.frames.size(), 2u) << "what decodes is played";

    // Cut in the middle of a packet: what came before is played, the end is told.
    std::ifstream whole(pcap, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // A pcap file starts with a 24-byte header, and each record has 16 bytes of its own. The 1248
    // bytes are the 1206 of payload and 42 of Ethernet, IPv4 and UDP headers. The extra 700 bytes
    // are less than one data record of 1264.
    const std::string cut = folder.Write("cut.pcap", bytes.substr(0, 24 + (16 + 1248) * (good / 2) + 700));
    TestConfig fresh(Options());
    const sv::Played truncated = sv::Play(cut, FeedOptions(), fresh);
    ASSERT_FALSE(truncated.notes.empty());
    EXPECT_NE(truncated.notes.back().find("the capture ends early: truncated dump file"), std::string::npos)
        << truncated.notes.back();
    // Roughly half of the 1.2 turns is left, which does not reach the wrap, so the single frame is
    // a partial one published at the end of the capture.
    EXPECT_EQ(truncated.frames.size(), 1u);

    const std::string notPcap = folder.Write("not.pcap", "this is no capture at all");
    // A capture that breaks off still yields its packets and a note, but a file that does not
    // begin as a capture has nothing to yield and throws.
    EXPECT_THROW(ReadUdpCapture(notPcap, {kVelodyneDataPort}), std::runtime_error);
}

TEST(VelodyneCapture, TheFeedReplaysACaptureAndSaysWhatItHolds) {
    TempDir folder;
    // One and a half turns from 0 degrees: a whole revolution and a half one, and the feed counts
    // both.
    const sv::Capture capture = sv::Packets(BuiltInGeometry(VelodyneModel::Hdl32e), kVelodyneLast, 1.5, 0.0);
    const std::string pcap = folder.Write("capture.pcap", "");
    sv::WritePcap(pcap, capture);
    TestConfig config(Options());
    const ProcessResult run = RunProcess({FEED_BIN, "--velodyne-pcap", pcap, config.Path(), "--speed", "4"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("korvane-feed: " + std::to_string(capture.packets.size()) + " data packets, 2 revolutions"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("korvane-feed: replayed 2 LiDAR frames"), std::string::npos) << run.out;
    // Notes about skipped packets or an early end would appear here, so an intact capture must
    // leave it empty.
    EXPECT_EQ(run.err, "");

    // These options parse well and fail only when the capture, the model or the calibration is put
    // to use, so the feed ends with 1. A bad calibration path is told even without a model given.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--velodyne-pcap", "/nonexistent.pcap", config.Path()}, "cannot read capture \"/nonexistent.pcap\""},
        {{"--velodyne-pcap", pcap, config.Path(), "--velodyne-model", "hdl64e"},
         "the HDL-64E needs its calibration file (--velodyne-calibration)"},
        {{"--velodyne-pcap", pcap, config.Path(), "--velodyne-calibration", "/nonexistent.yaml"},
         "cannot read calibration \"/nonexistent.yaml\""},
    };
    for (const auto& c : bad) {
        std::vector<std::string> args = {FEED_BIN};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult result = RunProcess(args);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // An unknown model name is refused while the options are parsed, hence 2 instead of 1.
    const ProcessResult unknown =
        RunProcess({FEED_BIN, "--velodyne-pcap", pcap, config.Path(), "--velodyne-model", "x"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--velodyne-model: unknown model \"x\""), std::string::npos) << unknown.err;
}
