// korvane-feed --ros2-from-shm on one configuration's shared memory, received by
// korvane-feed --ros2 into another's, over DDS on the loopback interface.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "formats/CameraImageFormat.h"
#include "formats/LidarFrameFormat.h"
#include "formats/VehicleMetadata.h"
#include "support/DdsLoopback.h"
#include "support/PayloadWatch.h"
#include "support/Process.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

const std::string kFeed = FEED_BIN;

// Appends the topic arguments to a command. Both processes must get them from the same
// DdsLoopback, since that is what lets them find each other.
std::vector<std::string> Command(std::vector<std::string> head, const DdsLoopback& dds, size_t cameras) {
    const std::vector<std::string> topics = dds.FeedArguments(cameras);
    head.insert(head.end(), topics.begin(), topics.end());
    return head;
}

}  // namespace

TEST(Ros2FromShm, EveryFrameAProducerWritesReachesTheOtherSideUnchanged) {
    DdsLoopback dds;
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    // Both sides share the same options, and so the same image size; otherwise the payloads could
    // not match byte for byte.
    TestConfig vehicle(options), workstation(options);
    const size_t imageBytes = EncodeCameraPayload(cv::Mat(options.height, options.width, CV_8UC3)).size();
    PayloadWatch received(workstation, imageBytes);

    ChildProcess bridge(Command({kFeed, workstation.Path(), "--ros2"}, dds, 2));
    // The receiver has to be subscribed before the sender starts, so that the first frame doesn't
    // go out with nobody listening.
    ASSERT_TRUE(bridge.WaitFor("ROS 2 subscribed to")) << bridge.Out() << bridge.Err();
    ChildProcess sender(Command({kFeed, "--ros2-from-shm", vehicle.Path()}, dds, 2));
    ASSERT_TRUE(sender.WaitFor("as ROS 2 topics until SIGINT or SIGTERM")) << sender.Out() << sender.Err();

    ProducerGroup lidar(vehicle.lidar, kLidarFrameBytes), camera(vehicle.camera, kCameraBufferBytes),
        map(vehicle.map, kVehicleMetadataBytes);
    std::vector<Seen> sent;
    for (int k = 0; k < 4; ++k) {
        std::vector<float> points;
        // The clouds grow from 500 to 4500, 8500 and 12500 points, so each frame differs from the
        // one before in length as well as content.
        for (int i = 0; i < 500 + 4000 * k; ++i) {
            points.insert(points.end(), {1.0f + i, -2.0f * k, 0.5f, 0.001f * i});
        }
        std::vector<uint8_t> frame(kLidarFrameBytes);
        FillLidarFrame(points, frame.data());
        ASSERT_TRUE(lidar.PublishOne(0, frame.data(), frame.size()));
        sent.push_back({'L', 0, frame});

        std::vector<std::vector<uint8_t>> images;
        // A camera set is seen as one entry, the payload of camera 0 followed by that of camera 1,
        // so the expected bytes are joined in that order.
        std::vector<uint8_t> both;
        for (int c = 0; c < 2; ++c) {
            cv::Mat image(options.height, options.width, CV_8UC3, cv::Scalar(30 * k, 100 + 50 * c, 7));
            cv::line(image, {0, k}, {options.width - 1, 3 * c}, cv::Scalar(255, 255, 255));
            images.push_back(EncodeCameraPayload(image));
            both.insert(both.end(), images.back().begin(), images.back().end());
        }
        ASSERT_TRUE(camera.PublishAll(images));
        sent.push_back({'C', 0, both});

        VehicleMetadata record;
        record.unused0 = 100.25f + k;
        record.latitude = 47.5f + 0.0001f * k;
        record.longitude = 19.04f;
        record.unused1 = -1.25f + 0.5f * k;
        record.unused2 = 3.5f;
        ASSERT_TRUE(map.PublishOne(0, &record, sizeof record));
        // The whole struct is compared as raw bytes, so unused0, unused1 and unused2 have to
        // survive the trip as well as the position.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        sent.push_back({'P', 0, std::vector<uint8_t>(bytes, bytes + sizeof record)});
        // The next frame only after this one arrived: the sender sees every flip.
        const size_t expected = sent.size();
        received.Watch([&] { return received.seen.size() >= expected; });
        ASSERT_EQ(received.seen.size(), expected) << bridge.Out() << bridge.Err() << sender.Err();
    }
    // Streams are compared one at a time, because the order in which the three arrive within a
    // turn is not fixed. Within a stream the order must hold.
    for (char device : {'L', 'C', 'P'}) {
        const std::vector<Seen> here = received.Of(device);
        std::vector<Seen> there;
        for (const Seen& s : sent) {
            if (s.device == device) there.push_back(s);
        }
        ASSERT_EQ(here.size(), there.size()) << device;
        // Comparing inside EXPECT_TRUE makes a failure name the device and index instead of
        // printing whole buffers.
        for (size_t i = 0; i < here.size(); ++i) EXPECT_TRUE(here[i].bytes == there[i].bytes) << device << " " << i;
    }
    sender.Signal(SIGTERM);
    // Waiting for the exit comes before the output checks, since the summary with the totals
    // belongs to the end of the run. Two images sent together count as one camera set.
    EXPECT_EQ(sender.Wait(), 0);
    EXPECT_EQ(sender.Err(), "");
    EXPECT_NE(sender.Out().find("published 4 LiDAR frames, 4 camera sets, 4 positions as ROS 2 topics"),
              std::string::npos)
        << sender.Out();
}
