// The ROS 2 path across two machines: four 1920 x 1200 cameras and a 120 000-point LiDAR
// at 10 Hz, published by the feed's ROS 2 sink (what --to-ros2 and --ros2-from-shm use)
// in one network namespace and received by korvane-feed --ros2 in another, the two
// joined by a veth pair of MTU 1500 (Ethernet's), then 9000 (jumbo frames); then the same
// on the loopback interface of one namespace, as the reference. For every frame, the time from the sink's publish call
// to the frame being in the receiving side's shared memory (median, p95, worst); frames lost; the payload throughput.
// Each device is polled by a thread of its own every 0.1 ms.
//
//     ros2_bench [SECONDS]     (default 10; needs root for the namespaces)
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <opencv2/core.hpp>
#include <thread>
#include <vector>

#include "bench/RaisedKernelLimit.h"
#include "bench/TimeSpread.h"
#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "shm/SHMManager.h"
#include "support/DdsLoopback.h"
#include "support/NetworkNamespaces.h"
#include "support/Process.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/sinks/ros2/Ros2Publisher.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1200, kCameras = 4;
constexpr size_t kPoints = 120000;
constexpr double kRateHz = 10;
constexpr size_t kMaxFrames = 4096;
constexpr long kSocketBufferBytes = 64L << 20;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the sender published frame k of each stream; shared with the sending child.
struct SendTimes {
    std::atomic<int64_t> lidar[kMaxFrames];
    std::atomic<int64_t> cameras[kMaxFrames];
    std::atomic<int64_t> positions[kMaxFrames];
    std::atomic<int64_t> cameraCallNs[kMaxFrames];  // how long the sink's publish call took
    std::atomic<int> frames;
};

// The frame number a payload carries: in the first point's x, the first four bytes of
// every camera's pixels, the metadata's fifth float.
void SendFrames(SendTimes& times, uint32_t domain, const Ros2Topics& topics, int frames) {
    Ros2Publisher publisher(domain, topics, kWidth, kHeight, kPoints, true, kCameras, true);
    publisher.WaitForSubscribers(std::cerr);
    std::vector<float> cloud(kPoints * 4);
    for (size_t i = 0; i < cloud.size(); ++i) cloud[i] = 1.0f + static_cast<float>((i * 2654435761u) % 10007) * 0.01f;
    std::vector<std::vector<uint8_t>> images;
    for (int c = 0; c < kCameras; ++c) {
        cv::Mat bgr(kHeight, kWidth, CV_8UC3);
        cv::randu(bgr, cv::Scalar::all(0), cv::Scalar::all(256));
        images.push_back(EncodeCameraPayload(bgr));
    }
    const int64_t period = static_cast<int64_t>(1e9 / kRateHz);
    const int64_t start = Now();
    const int64_t stampBase = 1700000000000000000;
    for (int k = 0; k < frames; ++k) {
        const int64_t due = start + k * period;
        while (Now() < due) std::this_thread::sleep_for(std::chrono::microseconds(200));
        cloud[0] = static_cast<float>(k + 1);
        times.lidar[k] = Now();
        publisher.PublishLidar(reinterpret_cast<const uint8_t*>(cloud.data()), stampBase + k * period);
        std::vector<const uint8_t*> payloads;
        for (auto& image : images) {
            std::memcpy(image.data() + kCameraHeaderBytes, &k, sizeof k);
            payloads.push_back(image.data());
        }
        times.cameras[k] = Now();
        publisher.PublishCameras(payloads, stampBase + k * period);
        times.cameraCallNs[k] = Now() - times.cameras[k];
        VehicleMetadata record;
        record.latitude = 47.5f;
        record.longitude = 19.04f;
        record.unused2 = static_cast<float>(k);
        times.positions[k] = Now();
        publisher.PublishMetadata(record, stampBase + k * period);
        times.frames = k + 1;
    }
    // The receiving side gets the last frames before the writers go.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

struct Figures {
    std::vector<double> latencies;  // ms, one per frame received
    size_t received = 0;
    size_t torn = 0;  // camera sets whose cameras carry different frames
};

// Polls one device of the receiving side until `stop`, as the viewer does.
template <typename Identify>
void Watch(const DeviceConfig& device, uint64_t bytes, size_t pairs, const std::atomic<int64_t>* sent,
           const std::atomic<bool>& stop, Figures& figures, Identify identify) {
    SHMManager reader(device.flagName, device.bufferPairs, bytes);
    std::vector<std::vector<uint8_t>> buffers(pairs, std::vector<uint8_t>(bytes));
    reader.FlagChanged();
    while (!stop) {
        if (!reader.FlagChanged()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        const int64_t at = Now();
        for (size_t pair = 0; pair < pairs; ++pair) reader.ReadBuffer(buffers[pair].data(), static_cast<int32_t>(pair));
        int frame = -1;
        for (size_t pair = 0; pair < pairs; ++pair) {
            const int id = identify(buffers[pair]);
            if (pair > 0 && id != frame) ++figures.torn;
            frame = id;
        }
        if (frame < 0 || frame >= static_cast<int>(kMaxFrames) || sent[frame] == 0) continue;
        figures.latencies.push_back((at - sent[frame]) / 1e6);
        ++figures.received;
    }
}

void Print(const char* stream, const Figures& figures, int sent, double megabytes, double seconds) {
    std::vector<double> l = figures.latencies;
    std::sort(l.begin(), l.end());
    if (l.empty()) {
        std::printf("  %-10s nothing of %d frames arrived\n", stream, sent);
        return;
    }
    const size_t p95 = std::min(l.size() - 1, static_cast<size_t>(std::ceil(0.95 * l.size())) - 1);
    std::printf(
        "  %-10s %4zu of %4d frames (%zu lost, %zu torn)  latency median %7.2f  p95 %7.2f  worst %7.2f ms"
        "  %7.1f MB/s\n",
        stream, figures.received, sent, static_cast<size_t>(sent) - std::min<size_t>(sent, figures.received),
        figures.torn, l[l.size() / 2], l[p95], l.back(), megabytes * figures.received / seconds);
}

// One run: the sender in a child (in `senderNamespace` when given), korvane-feed --ros2
// started with `receiver`'s command line prefix.
void Run(const char* title, const std::string& senderNamespace, const std::string& senderDds,
         const std::vector<std::string>& receiverPrefix, int frames) {
    DdsLoopback names;  // a domain and topic prefix of this run's own
    TestConfigOptions options;
    options.cameras = kCameras;
    options.width = kWidth;
    options.height = kHeight;
    options.lidarPoints = kPoints;
    options.mapPath = kMapNotRead;
    TestConfig workstation(options);
    std::vector<std::string> command = receiverPrefix;
    for (const std::string& word : {std::string(FEED_BIN), workstation.Path(), std::string("--ros2")}) {
        command.push_back(word);
    }
    const std::vector<std::string> topics = names.FeedArguments(kCameras);
    command.insert(command.end(), topics.begin(), topics.end());
    ChildProcess receiver(command);
    if (!receiver.WaitFor("ROS 2 subscribed to", 20)) {
        std::printf("%s: the receiving feed did not start: %s\n", title, receiver.Err().c_str());
        return;
    }

    auto* times = static_cast<SendTimes*>(
        mmap(nullptr, sizeof(SendTimes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (times) SendTimes();
    FeedOptions feedOptions;
    feedOptions.ros2Lidar = names.LidarTopic();
    for (int c = 0; c < kCameras; ++c) feedOptions.ros2Cameras.push_back(names.CameraTopic(c));
    feedOptions.ros2NavSat = names.NavSatTopic();
    feedOptions.ros2Heading = names.HeadingTopic();
    feedOptions.ros2Velocity = names.VelocityTopic();
    const Ros2Topics sendTopics = ResolveRos2Topics(feedOptions, kCameras);

    std::atomic<bool> stop{false};
    Figures lidar, cameras, positions;
    const DeviceConfig lidarDevice = workstation.lidar, cameraDevice = workstation.camera, mapDevice = workstation.map;
    std::thread lidarWatch([&] {
        Watch(lidarDevice, LidarFrameBytes(kPoints), 1, times->lidar, stop, lidar, [](const std::vector<uint8_t>& b) {
            float x;
            std::memcpy(&x, b.data(), sizeof x);
            return static_cast<int>(x) - 1;
        });
    });
    std::thread cameraWatch([&] {
        Watch(cameraDevice, kCameraBufferBytes, kCameras, times->cameras, stop, cameras,
              [](const std::vector<uint8_t>& b) {
                  int k;
                  std::memcpy(&k, b.data() + kCameraHeaderBytes, sizeof k);
                  return k;
              });
    });
    std::thread mapWatch([&] {
        Watch(mapDevice, kVehicleMetadataBytes, 1, times->positions, stop, positions,
              [](const std::vector<uint8_t>& b) {
                  VehicleMetadata record;
                  std::memcpy(&record, b.data(), sizeof record);
                  return static_cast<int>(record.unused2);
              });
    });

    const pid_t child = fork();
    if (child == 0) {
        if (!senderNamespace.empty()) {
            const int ns = open(("/run/netns/" + senderNamespace).c_str(), O_RDONLY);
            if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(2);
        }
        setenv("CYCLONEDDS_URI", senderDds.c_str(), 1);
        SendFrames(*times, names.Domain(), sendTopics, frames);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    lidarWatch.join();
    cameraWatch.join();
    mapWatch.join();
    receiver.Signal(SIGTERM);
    receiver.Wait();

    const double seconds = frames / kRateHz;
    std::printf("%s (%d frames at %.0f Hz)%s\n", title, times->frames.load(), kRateHz,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " — the sender failed");
    Print("LiDAR", lidar, times->frames, LidarFrameBytes(kPoints) / 1e6, seconds);
    Print("4 cameras", cameras, times->frames, kCameras * (kCameraHeaderBytes + kWidth * 3.0 * kHeight) / 1e6, seconds);
    Print("position", positions, times->frames, kVehicleMetadataBytes / 1e6, seconds);
    std::vector<double> calls;
    for (int k = 0; k < times->frames; ++k) calls.push_back(times->cameraCallNs[k] / 1e6);
    if (!calls.empty()) {
        const TimeSpread call = SpreadOf(calls);
        std::printf("  the sink's call publishing 4 cameras: median %.2f ms, p95 %.2f ms, worst %.2f ms\n", call.median,
                    call.p95, call.worst);
    }
    munmap(times, sizeof(SendTimes));
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10;
    const int frames = std::min<int>(kMaxFrames, static_cast<int>(seconds * kRateHz));
    // A set of four cameras arrives at once: the receiving socket must hold it, as the
    // README asks of a receiving machine. The host's limits go back as they were.
    const RaisedKernelLimit receiveLimit("/proc/sys/net/core/rmem_max", kSocketBufferBytes);
    const RaisedKernelLimit sendLimit("/proc/sys/net/core/wmem_max", kSocketBufferBytes);
    std::printf("socket buffers of %ld MB (net.core.rmem_max %ld, wmem_max %ld before this run%s)\n",
                kSocketBufferBytes >> 20, receiveLimit.Old(), sendLimit.Old(),
                receiveLimit.Raised() || sendLimit.Raised() ? ", raised for it" : "");
    const std::string buffers = std::to_string(kSocketBufferBytes >> 20) + "MB";
    for (int mtu : {1500, 9000}) {
        NetworkNamespaces net(mtu, buffers);
        if (!net.Error().empty()) {
            std::fprintf(stderr, "ros2_bench: %s\n", net.Error().c_str());
            return 1;
        }
        const std::string title = "two namespaces over a veth pair of MTU " + std::to_string(mtu);
        Run(title.c_str(), net.Name(0), net.DdsConfig(0), net.Run(1, {}), frames);
    }
    const std::string loopback = CycloneDdsConfig("lo", "127.0.0.1", buffers);
    Run("one namespace, loopback", "", loopback, {"/usr/bin/env", "CYCLONEDDS_URI=" + loopback}, frames);
    return 0;
}
