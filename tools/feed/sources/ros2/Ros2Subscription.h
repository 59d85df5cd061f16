#pragma once
#include <dds/dds.h>

#include <cstdint>
#include <string>

#include "tools/feed/ros2/DdsEntity.h"
#include "tools/feed/ros2/Ros2Participant.h"
#include "tools/feed/sources/ros2/Ros2Console.h"

// One topic the feed reads: its reader, and the lines about it: refused messages as
// faults (repeats summarised), the publishers coming and going as they happen.
class Ros2Subscription {
public:
    Ros2Subscription(Ros2Participant& participant, const std::string& topic, const dds_topic_descriptor_t* type,
                     Ros2Console& console);

    dds_entity_t Reader() const { return reader.Get(); }
    const std::string& Topic() const { return topic; }
    // Prints "publisher found", "publisher gone" or "publisher back" when the count of
    // matched writers went from 0 to more or back since the last call.
    void CheckPublishers();
    // One refused message, with the reason.
    void Refuse(const std::string& what, const std::string& why);

private:
    std::string topic;
    DdsEntity reader;
    Ros2Console& console;
    uint32_t matched = 0;
    bool everMatched = false;
};
