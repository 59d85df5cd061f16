#pragma once
#include <dds/dds.h>

#include <cstdint>
#include <string>

#include "tools/feed/ros2/DdsEntity.h"

// A DDS participant in one domain (Cyclone reads its network configuration from
// CYCLONEDDS_URI), and the topics, readers and writers of ROS 2 messages made through it.
// ROS 2 names a topic "/points" on DDS as "rt/points".
class Ros2Participant {
public:
    // Throws std::runtime_error with Cyclone's reason when the participant cannot be made.
    explicit Ros2Participant(uint32_t domain);

    // A best-effort, volatile reader keeping the last `depth` samples: it matches both
    // reliable and best-effort writers. Throws std::runtime_error naming the topic.
    DdsEntity Reader(const std::string& rosTopic, const dds_topic_descriptor_t* type, int32_t depth);
    // A reliable writer, so that both kinds of reader match it.
    DdsEntity Writer(const std::string& rosTopic, const dds_topic_descriptor_t* type);

    dds_entity_t Get() const { return participant.Get(); }

private:
    dds_entity_t Topic(const std::string& rosTopic, const dds_topic_descriptor_t* type);

    DdsEntity participant;
};

// "rt" + the ROS 2 name, which gets a leading "/" when it has none.
std::string DdsTopicName(const std::string& rosTopic);
