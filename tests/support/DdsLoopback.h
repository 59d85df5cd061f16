#pragma once
#include <dds/dds.h>

#include <cstdint>
#include <string>
#include <vector>

// Confines DDS to the loopback interface for this process and the programs it starts:
// CYCLONEDDS_URI is set to a Cyclone configuration with the lo interface, multicast off
// and 127.0.0.1 as the only peer. The domain id and the topic prefix are drawn per
// holder, so that parallel runs neither share a domain often nor ever a topic.
class DdsLoopback {
public:
    DdsLoopback();
    uint32_t Domain() const { return domain; }
    std::string DomainArgument() const { return std::to_string(domain); }
    // A ROS 2 topic name of this holder's own: "/<prefix>" + name.
    std::string Topic(const std::string& name) const { return "/" + prefix + name; }
    // The topics of the feed's streams under that prefix; camera i's ends in /compressed
    // when compressed[i] is set.
    std::string LidarTopic() const { return Topic("/points"); }
    std::string CameraTopic(size_t camera, const std::vector<bool>& compressed = {}) const;
    std::string NavSatTopic() const { return Topic("/fix"); }
    std::string HeadingTopic() const { return Topic("/imu"); }
    std::string VelocityTopic() const { return Topic("/velocity"); }
    // korvane-feed's options for this domain and these topics, for `cameras` cameras.
    std::vector<std::string> FeedArguments(size_t cameras, const std::vector<bool>& compressed = {}) const;

private:
    uint32_t domain;
    std::string prefix;
};

// A Cyclone configuration, as an inline CYCLONEDDS_URI value: one interface, multicast
// off, discovery by unicast to one peer, 62000-byte fragments in datagrams of up to 65500
// bytes, socket send and receive buffers of `socketBuffers` where the system allows it,
// and delivery to the readers off the receiving thread.
std::string CycloneDdsConfig(const std::string& interface, const std::string& peer,
                             const std::string& socketBuffers = "4MB");

// Waits until a writer has `count` matched readers; false after the timeout.
bool WaitForReaders(dds_entity_t writer, uint32_t count = 1, double timeoutSeconds = 10);
