#include "tools/feed/sources/ros2/Ros2Feed.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/ros2/Ros2Participant.h"
#include "tools/feed/ros2/Ros2Topics.h"
#include "tools/feed/sources/ros2/Ros2CamerasIn.h"
#include "tools/feed/sources/ros2/Ros2LidarIn.h"
#include "tools/feed/sources/ros2/Ros2MetadataIn.h"

namespace {

using Clock = std::chrono::steady_clock;

// The readers of every configured device and the waitset that wakes on them.
class Ros2Intake {
public:
    Ros2Intake(const FeedOptions& options, const ArgsParser& config)
        : participant(options.domain), waitset(dds_create_waitset(participant.Get())) {
        const Ros2Topics topics = ResolveRos2Topics(options, config.camera.bufferPairs.size());
        if (!config.lidar.bufferPairs.empty()) {
            lidar = std::make_unique<Ros2LidarIn>(participant, topics.lidar, config, options.intensityScale, std::cout,
                                                  faults);
            Watch(lidar->Subscription());
        }
        if (!config.camera.bufferPairs.empty()) {
            cameras = std::make_unique<Ros2CamerasIn>(participant, topics.cameras, config, std::cout, faults);
            for (auto& subscription : cameras->Subscriptions()) Watch(*subscription);
        }
        if (!config.map.bufferPairs.empty()) {
            metadata = std::make_unique<Ros2MetadataIn>(participant, topics, config, std::cout, faults);
            Watch(metadata->NavSat());
            Watch(metadata->Heading());
            Watch(metadata->Velocity());
        }
    }

    bool Empty() const { return watched.empty(); }

    int Run(uint64_t frames) {
        std::cout << "korvane-feed: ROS 2 subscribed to";
        for (const Ros2Subscription* subscription : watched) std::cout << " " << subscription->Topic();
        std::cout << std::endl;
        auto lastLine = Clock::now();
        uint64_t counts[3] = {0, 0, 0};
        uint64_t shown[3] = {0, 0, 0};
        while (!StopRequested()) {
            dds_waitset_wait(waitset.Get(), nullptr, 0, DDS_MSECS(100));
            for (Ros2Subscription* subscription : watched) subscription->CheckPublishers();
            if (lidar) counts[0] += lidar->Take();
            if (cameras) counts[1] += cameras->Take();
            if (metadata) counts[2] += metadata->Take();
            const auto now = Clock::now();
            if (now - lastLine >= std::chrono::seconds(1) &&
                (counts[0] != shown[0] || counts[1] != shown[1] || counts[2] != shown[2])) {
                std::cout << "korvane-feed: ROS 2 published " << counts[0] << " LiDAR frames, " << counts[1]
                          << " camera sets, " << counts[2] << " positions" << std::endl;
                std::copy(counts, counts + 3, shown);
                lastLine = now;
            }
            if (frames > 0 && (counts[0] >= frames || counts[1] >= frames || counts[2] >= frames)) break;
        }
        std::cout << "korvane-feed: ROS 2 published " << counts[0] << " LiDAR frames, " << counts[1] << " camera sets, "
                  << counts[2] << " positions in all" << std::endl;
        return 0;
    }

private:
    void Watch(Ros2Subscription& subscription) {
        dds_set_status_mask(subscription.Reader(), DDS_DATA_AVAILABLE_STATUS | DDS_SUBSCRIPTION_MATCHED_STATUS);
        dds_waitset_attach(waitset.Get(), subscription.Reader(), 0);
        watched.push_back(&subscription);
    }

    RepeatedLines faults;
    Ros2Participant participant;
    DdsEntity waitset;
    std::unique_ptr<Ros2LidarIn> lidar;
    std::unique_ptr<Ros2CamerasIn> cameras;
    std::unique_ptr<Ros2MetadataIn> metadata;
    std::vector<Ros2Subscription*> watched;
};

}  // namespace

int RunRos2Feed(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    try {
        Ros2Intake intake(options, *config);
        if (intake.Empty()) {
            std::cerr << "korvane-feed: the configuration names no device to publish into" << std::endl;
            return 1;
        }
        InstallStopSignals();
        return intake.Run(options.frames);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
}
