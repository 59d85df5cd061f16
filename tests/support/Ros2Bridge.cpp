/*
 * Starts the feed process on topics and names made for this run, then lets a test publish to it
 * and follow its output. The members build on each other in declaration order: dds and config
 * supply the command line that feed is started with. Writer relies on WaitForLine, which keeps
 * each line it reads so that a later call can still find it.
 */
#include "support/Ros2Bridge.h"

#include <csignal>

namespace {

const std::string kFeed = FEED_BIN;

std::vector<std::string> FeedCommand(const DdsLoopback& dds, const TestConfig& config, size_t cameras,
                                     const std::vector<bool>& compressed) {
    std::vector<std::string> args = {kFeed, config.Path(), "--ros2"};
    const std::vector<std::string> topics = dds.FeedArguments(cameras, compressed);
    args.insert(args.end(), topics.begin(), topics.end());
    return args;
}

}  // namespace

Ros2Bridge::Ros2Bridge(const TestConfigOptions& options, const std::vector<bool>& compressed)
    : config(options),
      participant(dds.Domain()),
      feed(FeedCommand(dds, config, static_cast<size_t>(options.cameras), compressed)),
      compressed(compressed) {}

Ros2Bridge::~Ros2Bridge() {
    // The feed is ended here, before the members are destroyed, so its configuration file still
    // exists while it shuts down.
    feed.Signal(SIGTERM);
    feed.Wait();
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
