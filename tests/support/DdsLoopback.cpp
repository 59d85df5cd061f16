/*
 * Sets up DDS traffic that stays on this machine and names the topics a test and the feed share.
 * The constructor exports the configuration and draws the domain and prefix; the topic names and
 * the feed's command line are then built from those two, so both sides agree. WaitForReaders lets
 * a writer hold back until its readers are matched.
 */
#include "support/DdsLoopback.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

// The arguments go into the XML unescaped, so they must not contain quotes or markup characters.
std::string CycloneDdsConfig(const std::string& interface, const std::string& peer, const std::string& socketBuffers) {
    // Writers ask for no transport priority, so a threshold of 1 hands every sample to
    // the delivery thread: the receiving thread only drains the socket.
    return "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface name=\"" + interface +
           "\"/></Interfaces><AllowMulticast>false</AllowMulticast><MaxMessageSize>65500B</MaxMessageSize>"
           "<FragmentSize>62000B</FragmentSize></General>"
           "<Internal><SocketReceiveBufferSize min=\"default\" max=\"" +
           socketBuffers + "\"/><SocketSendBufferSize min=\"default\" max=\"" + socketBuffers +
           "\"/><SynchronousDeliveryPriorityThreshold>1</SynchronousDeliveryPriorityThreshold></Internal>"
           "<Discovery><ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>20</MaxAutoParticipantIndex>"
           "<Peers><Peer address=\"" +
           peer + "\"/></Peers></Discovery></Domain></CycloneDDS>";
}

DdsLoopback::DdsLoopback() {
    // Replaces an inherited value. Cyclone reads the variable when it creates a domain, so the
    // holder must exist before the first participant; programs started later inherit it.
    setenv("CYCLONEDDS_URI", CycloneDdsConfig("lo", "127.0.0.1").c_str(), 1);
    std::random_device seed;
    std::mt19937 random(seed() ^ static_cast<unsigned>(getpid()));
    // Domains 1 to 200 keep every port of the auto participant indices below 65536.
    domain = 1 + random() % 200;
    // The process id separates runs going on at once: process 4321 drawing 77 gets the topic
    // /t4321_77/points.
    prefix = "t" + std::to_string(getpid()) + "_" + std::to_string(random() % 100000);
}

bool WaitForReaders(dds_entity_t writer, uint32_t count, double timeoutSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        dds_publication_matched_status_t status{};
        // Tested before the deadline, so even a zero timeout checks once.
        if (dds_get_publication_matched_status(writer, &status) == 0 && status.current_count >= count) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string DdsLoopback::CameraTopic(size_t camera, const std::vector<bool>& compressed) const {
    // A list shorter than the camera index means uncompressed: with {false, true}, camera 1 ends
    // in /cam1/compressed and camera 2 in /cam2/image_raw.
    const bool isCompressed = camera < compressed.size() && compressed[camera];
    return Topic("/cam" + std::to_string(camera) + (isCompressed ? "/compressed" : "/image_raw"));
}

std::vector<std::string> DdsLoopback::FeedArguments(size_t cameras, const std::vector<bool>& compressed) const {
    std::vector<std::string> args = {"--domain",        DomainArgument(), "--ros2-lidar",   LidarTopic(),
                                     "--ros2-navsat",   NavSatTopic(),    "--ros2-heading", HeadingTopic(),
                                     "--ros2-velocity", VelocityTopic()};
    for (size_t i = 0; i < cameras; ++i) {
        args.push_back("--ros2-camera");
        args.push_back(CameraTopic(i, compressed));
    }
    return args;
}
