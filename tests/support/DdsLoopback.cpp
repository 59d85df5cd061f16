#include "support/DdsLoopback.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

std::string LoopbackDdsConfig() {
    return "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface name=\"lo\"/></Interfaces>"
           "<AllowMulticast>false</AllowMulticast><MaxMessageSize>65500B</MaxMessageSize>"
           "<FragmentSize>62000B</FragmentSize></General>"
           "<Internal><SocketReceiveBufferSize min=\"default\" max=\"4MB\"/></Internal>"
           "<Discovery><ParticipantIndex>auto</ParticipantIndex><MaxAutoParticipantIndex>20</MaxAutoParticipantIndex>"
           "<Peers><Peer address=\"127.0.0.1\"/></Peers></Discovery></Domain></CycloneDDS>";
}

DdsLoopback::DdsLoopback() {
    setenv("CYCLONEDDS_URI", LoopbackDdsConfig().c_str(), 1);
    std::random_device seed;
    std::mt19937 random(seed() ^ static_cast<unsigned>(getpid()));
    // Domains 1 to 200 keep every port of the auto participant indices below 65536.
    domain = 1 + random() % 200;
    prefix = "t" + std::to_string(getpid()) + "_" + std::to_string(random() % 100000);
}

bool WaitForReaders(dds_entity_t writer, uint32_t count, double timeoutSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        dds_publication_matched_status_t status{};
        if (dds_get_publication_matched_status(writer, &status) == 0 && status.current_count >= count) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
