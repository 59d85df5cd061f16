#include "support/Ros2Bridge.h"

#include <csignal>

namespace {

const std::string kFeed = FEED_BIN;

std::vector<std::string> FeedCommand(const DdsLoopback& dds, const TestConfig& config, const Ros2Bridge& bridge,
                                     size_t cameras) {
    std::vector<std::string> args = {kFeed,
                                     config.Path(),
                                     "--ros2",
                                     "--domain",
                                     dds.DomainArgument(),
                                     "--ros2-lidar",
                                     bridge.LidarTopic(),
                                     "--ros2-navsat",
                                     bridge.NavSatTopic(),
                                     "--ros2-heading",
                                     bridge.HeadingTopic(),
                                     "--ros2-velocity",
                                     bridge.VelocityTopic()};
    for (size_t i = 0; i < cameras; ++i) {
        args.push_back("--ros2-camera");
        args.push_back(bridge.CameraTopic(i));
    }
    return args;
}

}  // namespace

Ros2Bridge::Ros2Bridge(const TestConfigOptions& options, const std::vector<bool>& compressed)
    : compressed(compressed),
      config(options),
      participant(dds.Domain()),
      feed(FeedCommand(dds, config, *this, static_cast<size_t>(options.cameras))) {}

Ros2Bridge::~Ros2Bridge() {
    feed.Signal(SIGTERM);
    feed.Wait();
}

std::string Ros2Bridge::CameraTopic(size_t camera) const {
    const bool isCompressed = camera < compressed.size() && compressed[camera];
    return dds.Topic("/cam" + std::to_string(camera) + (isCompressed ? "/compressed" : "/image_raw"));
}

DdsEntity Ros2Bridge::Writer(const std::string& topic, const dds_topic_descriptor_t* type) {
    DdsEntity writer = participant.Writer(topic, type);
    WaitForReaders(writer.Get());
    WaitForLine(DdsTopicName(topic) + ": publisher found");
    return writer;
}

bool Ros2Bridge::WaitForLine(const std::string& text, double timeoutSeconds) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    std::string line;
    while (feed.ReadLine(line, timeoutSeconds)) {
        lines.push_back(line);
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}
