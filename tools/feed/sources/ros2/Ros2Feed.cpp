/*
 * Runs the ROS 2 side of the feed: the configuration decides which device objects are built, and
 * each group of topics gets an Intake with a thread of its own. An Intake waits on its readers,
 * then calls back into its device object, which decodes and publishes. Meanwhile the calling
 * thread reads no topic; it polls the intakes' atomic counters, prints progress and ends the run
 * by setting the stop flag they share. Exceptions thrown while the devices are set up become one
 * line on stderr and exit code 1.
 */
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

enum Device { kLidar, kCameras, kMetadata };

// Topics read on a thread of their own (the LiDAR's, each camera's, the metadata's), so
// that decoding large images neither holds back a LiDAR frame or a position nor waits
// for another camera's: it wakes on its readers' data.
struct Intake {
    Device device;
    std::vector<Ros2Subscription*> subscriptions;
    std::function<size_t()> take;  // publishes what arrived, returns the frames published
    // Written by the intake's thread and read by the one that prints progress, hence atomic.
    std::atomic<uint64_t> published{0};

    void Run(dds_entity_t participant, const std::atomic<bool>& stop) {
        DdsEntity waitset(dds_create_waitset(participant));
        for (Ros2Subscription* subscription : subscriptions) {
            // Both statuses end the wait, so a publisher that comes or goes is reported when it
            // happens, not at the next message or timeout.
            dds_set_status_mask(subscription->Reader(), DDS_DATA_AVAILABLE_STATUS | DDS_SUBSCRIPTION_MATCHED_STATUS);
            dds_waitset_attach(waitset.Get(), subscription->Reader(), 0);
        }
        while (!stop) {
            // The result is ignored because a wake and a timeout lead to the same check and take.
            // The 100 ms limit lets the thread of a silent topic notice `stop`; without it,
            // joining that thread could block for good.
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
            Add(kLidar, {&lidar->Subscription()}, [this] { return lidar->Take(); });
        }
        if (!config.camera.bufferPairs.empty()) {
            cameras = std::make_unique<Ros2CamerasIn>(participant, topics.cameras, config, console);
            for (size_t camera = 0; camera < cameras->Subscriptions().size(); ++camera) {
                // `camera` is captured by value because the loop variable is gone by the time the
                // intake's thread calls this.
                Add(kCameras, {cameras->Subscriptions()[camera].get()},
                    [this, camera] { return cameras->Take(camera); });
            }
        }
        if (!config.map.bufferPairs.empty()) {
            metadata = std::make_unique<Ros2MetadataIn>(participant, topics, config, console);
            Add(kMetadata, {&metadata->NavSat(), &metadata->Heading(), &metadata->Velocity()},
                [this] { return metadata->Take(); });
        }
    }

    bool Empty() const { return !lidar && !cameras && !metadata; }

    int Run(uint64_t frames) {
        std::string topics;
        for (const auto& intake : intakes) {
            for (const Ros2Subscription* subscription : intake->subscriptions) topics += " " + subscription->Topic();
        }
        console.Line("korvane-feed: ROS 2 subscribed to" + topics);
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (auto& intake : intakes) {
            // The thread keeps references to the vector's element and to the local `stop`. Both
            // stay valid because `intakes` no longer grows and every thread is joined before this
            // method returns.
            threads.emplace_back([this, &intake, &stop] { intake->Run(participant.Get(), stop); });
        }
        auto lastLine = Clock::now();
        std::string shown = Counts();
        // With `frames` 0 there is no limit and only a stop request ends the loop.
        while (!StopRequested() && !(frames > 0 && Reached(frames))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            // `lastLine` moves only when a line is printed: a steady stream gives at most one line
            // a second, while the first change after a quiet spell shows at once.
            if (now - lastLine >= std::chrono::seconds(1) && Counts() != shown) {
                shown = Counts();
                console.Line("korvane-feed: ROS 2 published " + shown);
                lastLine = now;
            }
        }
        stop = true;
        for (std::thread& thread : threads) thread.join();
        // Read after the joins, so the totals include whatever the last takes published.
        console.Line("korvane-feed: ROS 2 published " + Counts() + " in all");
        return 0;
    }

private:
    void Add(Device device, std::vector<Ros2Subscription*> subscriptions, std::function<size_t()> take) {
        // Held by pointer because the atomic counter makes an Intake impossible to move, which a
        // growing vector of values would need.
        intakes.push_back(std::make_unique<Intake>());
        intakes.back()->device = device;
        intakes.back()->subscriptions = std::move(subscriptions);
        intakes.back()->take = std::move(take);
    }
    // Sums over the device's intakes. A camera set is counted by the camera whose take published
    // it, so three cameras with counts 4, 3 and 3 stand for 10 sets.
    uint64_t Published(Device device) const {
        uint64_t published = 0;
        for (const auto& intake : intakes) published += intake->device == device ? intake->published.load() : 0;
        return published;
    }
    std::string Counts() const {
        return std::to_string(Published(kLidar)) + " LiDAR frames, " + std::to_string(Published(kCameras)) +
               " camera sets, " + std::to_string(Published(kMetadata)) + " positions";
    }
    bool Reached(uint64_t frames) const {
        // One device reaching the limit is enough; the others may have published fewer.
        for (Device device : {kLidar, kCameras, kMetadata}) {
            if (Published(device) >= frames) return true;
        }
        return false;
    }

    // The order matters: `console` refers to `faults`, the devices are built on `participant` and
    // `console`, and the intakes hold raw pointers into the devices. Members are destroyed in
    // reverse, so each goes before what it uses.
    RepeatedLines faults;
    Ros2Console console;
    Ros2Participant participant;
    std::unique_ptr<Ros2LidarIn> lidar;
    std::unique_ptr<Ros2CamerasIn> cameras;
    std::unique_ptr<Ros2MetadataIn> metadata;
    std::vector<std::unique_ptr<Intake>> intakes;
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
