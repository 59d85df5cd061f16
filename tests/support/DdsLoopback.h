#pragma once
#include <dds/dds.h>

#include <cstdint>
#include <string>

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

private:
    uint32_t domain;
    std::string prefix;
};

// The Cyclone configuration for loopback only, as an inline CYCLONEDDS_URI value.
std::string LoopbackDdsConfig();

// Waits until a writer has `count` matched readers; false after the timeout.
bool WaitForReaders(dds_entity_t writer, uint32_t count = 1, double timeoutSeconds = 10);
