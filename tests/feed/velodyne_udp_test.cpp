// The same Velodyne packets as a capture, sent over the loopback interface to the feed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <opencv2/videoio.hpp>
#include <thread>

#include "shm/SHMManager.h"
#include "support/LoopbackPort.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "support/feed/SyntheticVelodyne.h"
#include "support/feed/VelodyneCapturePlay.h"
#include "tools/feed/sources/velodyne/Hdl64Calibration.h"
#include "tools/feed/sources/velodyne/RevolutionCutter.h"
#include "tools/feed/sources/velodyne/VelodyneDecoder.h"
#include "tools/feed/sources/velodyne/VelodynePacket.h"
#include "tools/feed/sources/velodyne/VelodyneSetup.h"

namespace sv = synthetic_velodyne;

namespace {

// Owns one UDP socket for its lifetime. The socket is not bound, so the kernel gives it a source
// port at the first send, and one Sender can serve several target ports.
class Sender {
public:
    Sender() : fd(socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Sender() { close(fd); }
    void Send(const std::vector<uint8_t>& payload, uint16_t port) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A fatal assertion may stand only in a function that returns void. It leaves Send alone,
        // and the test that called it goes on.
        ASSERT_EQ(sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(payload.size()));
    }

private:
    int fd;
};

// The packets in which a new revolution begins.
std::vector<size_t> CutPackets(const sv::Capture& capture, const FeedOptions& options) {
    VelodyneDecoder decoder = MakeVelodyneDecoder(options);
    RevolutionCutter cutter;
    std::vector<VelodyneFiring> firings;
    std::vector<size_t> cuts;
    for (size_t n = 0; n < capture.packets.size(); ++n) {
        decoder.Decode(capture.packets[n].data(), capture.packets[n].size(), firings);
        bool cut = false;
        // Starts must see every firing, as the cutter compares each azimuth with what came before.
        // With cut on the left, the || would skip the firings after the first hit.
        for (const VelodyneFiring& f : firings) cut = cutter.Starts(f.azimuth) || cut;
        if (cut) cuts.push_back(n);
    }
    return cuts;
}

// True once the socket bound to the port holds nothing unread (within 20 s).
bool WaitUntilRead(uint16_t port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (auto queue = LoopbackUdpQueue(port); queue && std::chrono::steady_clock::now() < deadline;
         queue = LoopbackUdpQueue(port)) {
        if (queue->queuedBytes == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Sends packets in bursts that fit any receive buffer, each once the feed has read the
// one before, so that the kernel drops none however busy the machine is.
class PacedSender {
public:
    explicit PacedSender(uint16_t watchedPort) : watchedPort(watchedPort) {}
    void Send(const std::vector<uint8_t>& payload, uint16_t port) {
        // The wait comes before the 40th packet and then before every 40th after it, so no more
        // than 40 are unread at a time. Packets for other ports count towards the burst, though
        // only the watched port is waited for.
        if (++inBurst == kBurst) {
            inBurst = 0;
            // The result is not used: after a timeout the packet is sent all the same.
            WaitUntilRead(watchedPort);
        }
        sender.Send(payload, port);
    }

private:
    static constexpr int kBurst = 40;  // 40 packets take about 90 kB of the default 208 kB
    uint16_t watchedPort;
    int inBurst = 0;
    Sender sender;
};

// Compares the records byte for byte, which is stricter than comparing floats, where 0 and -0 are
// equal. The sizes are checked first, so memcmp stays within both vectors.
bool Same(const std::vector<LidarRecord>& a, const std::vector<LidarRecord>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(LidarRecord)) == 0;
}

}  // namespace

// Plays each capture twice, once from the file for the expected frames and once as datagrams to a
// running feed, and wants the same bytes from both. Decoding itself is not judged here, only that
// the live path changes nothing.
TEST(VelodyneUdp, TheSamePacketsOverLoopbackGiveTheCapturesFrames) {
    TempDir folder;
    const std::string calibration = folder.Write("hdl64e.yaml", sv::Hdl64CalibrationYaml());
    const VelodyneModel models[] = {VelodyneModel::Vlp16, VelodyneModel::PuckHiRes, VelodyneModel::Vlp32c,
                                    VelodyneModel::Hdl32e, VelodyneModel::Hdl64e};
    for (const VelodyneModel model : models) {
        const bool hdl64e = model == VelodyneModel::Hdl64e;
        // The HDL-64E's packets do not name it.
        FeedOptions decoding;
        std::vector<std::string> modelOptions;
        if (hdl64e) {
            decoding.velodyneModel = "hdl64e";
            decoding.velodyneCalibration = calibration;
            modelOptions = {"--velodyne-model", "hdl64e", "--velodyne-calibration", calibration};
        }
        const VelodyneGeometry geometry = hdl64e ? LoadHdl64Calibration(calibration) : BuiltInGeometry(model);
        for (const uint8_t mode : {kVelodyneStrongest, kVelodyneLast, kVelodyneDual}) {
            SCOPED_TRACE(std::string(ModelName(model)) + " mode " + std::to_string(mode));
            const sv::Capture capture = sv::Packets(geometry, mode, 2.5, 90.0);
            const std::string pcap = folder.Write("capture.pcap", "");
            sv::WritePcap(pcap, capture);
            TestConfigOptions options;
            options.cameras = 0;
            options.mapPath = kMapNotRead;
            options.lidarPoints = sv::kFramePoints;
            // Replay and live feed each get a configuration of their own, so the frames of one
            // cannot be taken for those of the other.
            TestConfig replayed(options), live(options);
            const sv::Played expected = sv::Play(pcap, decoding, replayed);
            // The live run is compared with the first two of these. The third is cut short by the
            // end of the capture, and no later packet would close it.
            ASSERT_EQ(expected.frames.size(), 3u);

            const uint16_t dataPort = EphemeralLoopbackPort(), positionPort = EphemeralLoopbackPort();
            // The test's own reader of the LiDAR frames that the feed publishes, with room for a
            // frame of the same size.
            SHMManager lidar(live.lidar.flagName, live.lidar.bufferPairs, LidarFrameBytes(sv::kFramePoints));
            std::vector<std::string> args = {FEED_BIN,
                                             live.Path(),
                                             "--velodyne-udp",
                                             "127.0.0.1:" + std::to_string(dataPort),
                                             "--velodyne-position-port",
                                             std::to_string(positionPort)};
            args.insert(args.end(), modelOptions.begin(), modelOptions.end());
            ChildProcess feed(args);
            // A datagram sent before the feed has bound its port would be lost without an error,
            // so nothing is sent until this line appears.
            ASSERT_TRUE(feed.WaitFor("Velodyne: listening on 127.0.0.1:" + std::to_string(dataPort))) << feed.Err();

            PacedSender sender(dataPort);
            // 100 bytes instead of 1206: it must be told and counted, and must not disturb the
            // frames that follow.
            sender.Send(std::vector<uint8_t>(100, 0xEE), dataPort);  // a packet that is no data packet
            const std::vector<size_t> cuts = CutPackets(capture, decoding);
            ASSERT_EQ(cuts.size(), 2u);
            size_t sent = 0, positionsSent = 0;
            std::vector<LidarRecord> records(sv::kFramePoints);
            // Each revolution is published once the first packet of the next arrives: send up
            // to it, then wait for the frame before sending on, so that none is replaced unseen.
            for (size_t r = 0; r < cuts.size(); ++r) {
                // The packet at the cut is sent too, since its first firing beyond the wrap is
                // what closes the revolution. sent carries on from one revolution to the next, so
                // no packet goes out twice.
                for (; sent <= cuts[r]; ++sent) {
                    sender.Send(capture.packets[sent], dataPort);
                    // One position packet follows every tenth data packet: after index 9 comes
                    // position 0, after index 19 position 1.
                    if (sent % 10 == 9) {
                        sender.Send(capture.positions[sent / 10], positionPort);
                        ++positionsSent;
                    }
                }
                // The feed's message comes first and the flag is read after it. Looking at the
                // flag straight away could find the frame not yet published.
                ASSERT_TRUE(feed.WaitFor("Velodyne revolution " + std::to_string(r + 1) + ": ")) << feed.Err();
                ASSERT_TRUE(lidar.FlagChanged());
                lidar.ReadBuffer(records.data(), 0);
                // The shared buffer has a fixed size, so its empty records are dropped before the
                // comparison with the replayed frame.
                EXPECT_TRUE(Same(sv::NonEmpty(records), expected.frames[r])) << "revolution " << r + 1;
            }
            // Every position packet read by the feed before it is stopped.
            for (const uint16_t port : {dataPort, positionPort}) {
                ASSERT_TRUE(WaitUntilRead(port)) << port;
                // The kernel counts what it had to throw away for lack of room. A zero here means
                // that a difference in the frames was not caused by the sending.
                EXPECT_EQ(LoopbackUdpQueue(port)->drops, 0u) << port;
            }
            // SIGTERM is the regular way to stop a live feed: it ends with 0 and prints its
            // totals, which are checked next.
            feed.Signal(SIGTERM);
            EXPECT_EQ(feed.Wait(), 0);
            EXPECT_NE(
                feed.Err().find("korvane-feed: Velodyne: a data packet with not 1206 bytes (not decoded; told once)"),
                std::string::npos)
                << feed.Err();
            // Each position packet's fix published.
            EXPECT_NE(feed.Err().find("korvane-feed: Velodyne: 2 revolutions, " + std::to_string(positionsSent) +
                                      " position fixes"),
                      std::string::npos)
                << feed.Err();
            // The one packet not decoded is the 100-byte one sent at the start.
            EXPECT_NE(feed.Err().find("; 1 data packets not decoded: 1 not 1206 bytes"), std::string::npos)
                << feed.Err();
        }
    }
}

// The test holds the port itself, then starts the feed twice: once with the Velodyne as its only
// source, once beside others.
TEST(VelodyneUdp, APortInUseIsToldAndTheOtherSourcesGoOn) {
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    TestConfig config(options);
    const uint16_t port = EphemeralLoopbackPort();
    const int taken = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Alone it ends the feed; beside a working source it is told and the feed goes on.
    const ProcessResult alone = RunProcess({FEED_BIN, config.Path(), "--velodyne-udp",
                                            "127.0.0.1:" + std::to_string(port), "--velodyne-position-port", "0"});
    // With no other source to go on with, the failure ends the feed, although the message is the
    // same as beside others.
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_NE(alone.err.find("korvane-feed: Velodyne failed: cannot listen on 127.0.0.1:" + std::to_string(port) +
                             ": Address already in use; the other sources go on"),
              std::string::npos)
        << alone.err;
    // Beside working sources it is told, and they go on: a ticked camera and an NMEA file.
    const TempFile nmea("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", ".nmea");
    // --frames 3 makes the feed end by itself after the third tick, so RunProcess returns without
    // a signal.
    const ProcessResult beside = RunProcess(
        {FEED_BIN, config.Path(), "--velodyne-udp", "127.0.0.1:" + std::to_string(port), "--velodyne-position-port",
         "0", "--nmea", nmea.Path(), "--camera", TestDataPath("images/aero1.jpg"), "--frames", "3"});
    // A source that could not start does not turn the exit code into a failure while others have
    // worked.
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_NE(beside.err.find("korvane-feed: Velodyne failed: cannot listen on 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << beside.err;
    EXPECT_NE(beside.out.find("tick 3: camera"), std::string::npos) << beside.out;
    // NMEA gives degrees and minutes in one number: 4807.038 is 48 + 7.038 / 60 = 48.1173, and
    // 01131.000 is 11 + 31 / 60 = 11.5166667.
    EXPECT_NE(beside.out.find("NMEA position 48.1173000 11.5166667"), std::string::npos) << beside.out;
    close(taken);
}

TEST(VelodyneUdp, SeveralLiveSourcesRunTogetherInOneFeed) {
    // A Velodyne on the loopback interface, a GPS receiver over TCP and two cameras from a
    // video file, all in one feed process.
    TempDir folder;
    // One and a half turns from 0 degrees cross the wrap once, which is enough for revolution 1 to
    // be published live.
    const sv::Capture capture = sv::Packets(BuiltInGeometry(VelodyneModel::Vlp16), kVelodyneStrongest, 1.5, 0.0);
    const std::string video = folder.Path() + "/camera.avi";
    {
        // The writer lives in a block of its own, so its destructor finishes the file before the
        // feed opens it. The 30 frames go from black to a grey of 232.
        cv::VideoWriter writer(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(64, 48));
        for (int k = 0; k < 30; ++k) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(8 * k)));
    }
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening before the feed starts lets its connection succeed at once; the kernel holds it
    // until accept is called.
    ASSERT_EQ(listen(server, 1), 0);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    options.lidarPoints = sv::kFramePoints;
    TestConfig config(options);
    const uint16_t dataPort = EphemeralLoopbackPort();
    ChildProcess feed({FEED_BIN, config.Path(), "--velodyne-udp", "127.0.0.1:" + std::to_string(dataPort),
                       "--velodyne-position-port", "0", "--nmea",
                       "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "--video", video, "--video",
                       video});
    // Blocks until the feed has connected as the client. The test then plays the GPS receiver on
    // this socket.
    const int receiver = accept(server, nullptr, nullptr);
    ASSERT_GE(receiver, 0);
    ASSERT_TRUE(feed.WaitFor("Velodyne: listening on")) << feed.Err();
    Sender sender;
    for (const auto& packet : capture.packets) sender.Send(packet, dataPort);
    const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    // The sentence ends with CR LF, which marks the end of a line in the byte stream of TCP.
    ASSERT_EQ(write(receiver, gga.data(), gga.size()), static_cast<ssize_t>(gga.size()));
    for (const char* line : {"Velodyne revolution 1: ", "NMEA position 48.1173000 11.5166667", "video frame 3"}) {
        // Lines of the three come in any order: one already read past counts.
        EXPECT_TRUE(feed.Out().find(line) != std::string::npos || feed.WaitFor(line)) << line << "\n"
                                                                                      << feed.Out() << feed.Err();
    }
    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(), 0) << feed.Err();
    close(receiver);
    close(server);
}

// Starts the feed with pairs of options that exclude each other and expects the refusal before any
// source is opened. The files named here are not created by the test.
TEST(LiveSources, TheModesThatRunNoneRefuseThem) {
    const std::vector<std::string> live[] = {
        {"--video", "camera.avi"}, {"--nmea", "tcp://127.0.0.1:1"}, {"--gpsd", "127.0.0.1:1"}};
    const std::vector<std::string> modes[] = {{"--kitti", "drive"},
                                              {"--velodyne-pcap", "capture.pcap"},
                                              {"--record", "folder"},
                                              {"--simulate", "town.osm"},
                                              {"--ros2"},
                                              {"--ros2-from-shm"}};
    // Each mode once, with each kind of live source in turn.
    for (size_t m = 0; m < std::size(modes); ++m) {
        const std::vector<std::string>& mode = modes[m];
        // The index wraps at three, so six runs cover the six modes once and each source twice:
        // --kitti and --simulate meet --video, --velodyne-pcap and --ros2 meet --nmea, the other
        // two --gpsd.
        const std::vector<std::string>& source = live[m % std::size(live)];
        std::vector<std::string> args = {FEED_BIN, "c.json"};
        args.insert(args.end(), mode.begin(), mode.end());
        args.insert(args.end(), source.begin(), source.end());
        const ProcessResult result = RunProcess(args);
        EXPECT_EQ(result.exitCode, 2) << mode[0] << " " << source[0];
        // The whole of the error output is compared, so the refusal must be the only thing printed
        // and read the same for each pair.
        EXPECT_EQ(result.err,
                  "korvane-feed: --velodyne-udp, --video, --nmea and --gpsd play beside the ticked sources; "
                  "--kitti, --velodyne-pcap, --record, --simulate, --ros2 and --ros2-from-shm take none\n")
            << mode[0] << " " << source[0];
    }
    // Beside --simulate the Velodyne too would be a second LiDAR.
    const ProcessResult simulated = RunProcess({FEED_BIN, "c.json", "--simulate", "town.osm", "--velodyne-udp", "1"});
    EXPECT_EQ(simulated.exitCode, 2);
    EXPECT_NE(simulated.err.find("take none"), std::string::npos) << simulated.err;
}
