#pragma once
#include <memory>

#include "config/ArgsParser.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/sinks/ros2/Ros2Publisher.h"

// --to-ros2: while it lives, every frame any producer group of the feed publishes also
// goes out as ROS 2 messages, stamped with the frame's source time.
class Ros2Forwarding {
public:
    // Throws std::runtime_error when DDS cannot be joined.
    Ros2Forwarding(const FeedOptions& options, const ArgsParser& config);
    ~Ros2Forwarding();
    Ros2Forwarding(const Ros2Forwarding&) = delete;
    Ros2Forwarding& operator=(const Ros2Forwarding&) = delete;

private:
    std::unique_ptr<Ros2Publisher> publisher;
};
