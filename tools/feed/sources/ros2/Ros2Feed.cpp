#include "tools/feed/sources/ros2/Ros2Feed.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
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

// One device's topics, read on a thread of its own so that decoding four large images
// does not hold back a LiDAR frame or a position: it wakes on its readers' data.
struct Intake {
    std::vector<Ros2Subscription*> subscriptions;
    std::function<size_t()> take;  // publishes what arrived, returns the frames published
    std::atomic<uint64_t> published{0};

    void Run(dds_entity_t participant, const std::atomic<bool>& stop) {
        DdsEntity waitset(dds_create_waitset(participant));
        for (Ros2Subscription* subscription : subscriptions) {
            dds_set_status_mask(subscription->Reader(), DDS_DATA_AVAILABLE_STATUS | DDS_SUBSCRIPTION_MATCHED_STATUS);
            dds_waitset_attach(waitset.Get(), subscription->Reader(), 0);
        }
        while (!stop) {
            dds_waitset_wait(waitset.Get(), nullptr, 0, DDS_MSECS(100));
            for (Ros2Subscription* subscription : subscriptions) subscription->CheckPublishers();
            published += take();
        }
    }
};

// The readers of every configured device.
class Ros2Intakes {
public:
    Ros2Intakes(const FeedOptions& options, const ArgsParser& config)
        : console(std::cout, faults), participant(options.domain) {
        const Ros2Topics topics = ResolveRos2Topics(options, config.camera.bufferPairs.size());
        if (!config.lidar.bufferPairs.empty()) {
            lidar = std::make_unique<Ros2LidarIn>(participant, topics.lidar, config, options.intensityScale, console);
            intakes[0].subscriptions = {&lidar->Subscription()};
            intakes[0].take = [this] { return lidar->Take(); };
        }
        if (!config.camera.bufferPairs.empty()) {
            cameras = std::make_unique<Ros2CamerasIn>(participant, topics.cameras, config, console);
            for (auto& subscription : cameras->Subscriptions()) intakes[1].subscriptions.push_back(subscription.get());
            intakes[1].take = [this] { return cameras->Take(); };
        }
        if (!config.map.bufferPairs.empty()) {
            metadata = std::make_unique<Ros2MetadataIn>(participant, topics, config, console);
            intakes[2].subscriptions = {&metadata->NavSat(), &metadata->Heading(), &metadata->Velocity()};
            intakes[2].take = [this] { return metadata->Take(); };
        }
    }

    bool Empty() const { return !lidar && !cameras && !metadata; }

    int Run(uint64_t frames) {
        std::string topics;
        for (const Intake& intake : intakes) {
            for (const Ros2Subscription* subscription : intake.subscriptions) topics += " " + subscription->Topic();
        }
        console.Line("korvane-feed: ROS 2 subscribed to" + topics);
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (Intake& intake : intakes) {
            if (intake.take) threads.emplace_back([this, &intake, &stop] { intake.Run(participant.Get(), stop); });
        }
        auto lastLine = Clock::now();
        std::string shown = Counts();
        while (!StopRequested() && !(frames > 0 && Reached(frames))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            if (now - lastLine >= std::chrono::seconds(1) && Counts() != shown) {
                shown = Counts();
                console.Line("korvane-feed: ROS 2 published " + shown);
                lastLine = now;
            }
        }
        stop = true;
        for (std::thread& thread : threads) thread.join();
        console.Line("korvane-feed: ROS 2 published " + Counts() + " in all");
        return 0;
    }

private:
    std::string Counts() const {
        return std::to_string(intakes[0].published) + " LiDAR frames, " + std::to_string(intakes[1].published) +
               " camera sets, " + std::to_string(intakes[2].published) + " positions";
    }
    bool Reached(uint64_t frames) const {
        for (const Intake& intake : intakes) {
            if (intake.published >= frames) return true;
        }
        return false;
    }

    RepeatedLines faults;
    Ros2Console console;
    Ros2Participant participant;
    std::unique_ptr<Ros2LidarIn> lidar;
    std::unique_ptr<Ros2CamerasIn> cameras;
    std::unique_ptr<Ros2MetadataIn> metadata;
    Intake intakes[3];  // LiDAR, cameras, metadata
};

}  // namespace

int RunRos2Feed(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    try {
        Ros2Intakes intakes(options, *config);
        if (intakes.Empty()) {
            std::cerr << "korvane-feed: the configuration names no device to publish into" << std::endl;
            return 1;
        }
        InstallStopSignals();
        return intakes.Run(options.frames);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
}
