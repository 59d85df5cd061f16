#pragma once
#include <dds/dds.h>

#include <string>
#include <vector>

#include "support/DdsLoopback.h"
#include "support/Process.h"
#include "support/TestConfig.h"
#include "tools/feed/ros2/Ros2Participant.h"

// korvane-feed --ros2 running on a test configuration, every stream on a topic of this
// run's own on the loopback interface, and a participant of the test's to publish from.
class Ros2Bridge {
public:
    // Camera i's topic ends in /compressed when compressed[i] is set.
    explicit Ros2Bridge(const TestConfigOptions& options, const std::vector<bool>& compressed = {});
    ~Ros2Bridge();

    // The topics the feed reads.
    std::string LidarTopic() const { return dds.LidarTopic(); }
    std::string CameraTopic(size_t camera) const { return dds.CameraTopic(camera, compressed); }
    std::string NavSatTopic() const { return dds.NavSatTopic(); }
    std::string HeadingTopic() const { return dds.HeadingTopic(); }
    std::string VelocityTopic() const { return dds.VelocityTopic(); }

    // A reliable writer on one of them, returned once the feed's reader and the writer
    // have found each other.
    DdsEntity Writer(const std::string& topic, const dds_topic_descriptor_t* type);
    // Reads the feed's standard output until a line holding `text` came, also one read
    // before; false at its end or after the timeout.
    bool WaitForLine(const std::string& text, double timeoutSeconds = 10);

    DdsLoopback dds;
    TestConfig config;
    Ros2Participant participant;
    ChildProcess feed;

private:
    std::vector<bool> compressed;
    std::vector<std::string> lines;
};
