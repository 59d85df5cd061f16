/*
 * Finds a UDP port for a test to use and reads the kernel's socket table to see how a receiver on
 * it keeps up.
 */
#include "support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

uint16_t EphemeralLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which makes the kernel choose one; getsockname then reads it
    // back.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

std::optional<UdpQueue> LoopbackUdpQueue(uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ref pointer drops
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode, ref, pointer;
        uint64_t drops = 0;
        fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode >>
            ref >> pointer >> drops;
        if (address != local) continue;
        UdpQueue queue;
        // The receive queue follows the colon, in hexadecimal: 00000000:00000A00 means 2560 bytes.
        queue.queuedBytes = std::stoull(queues.substr(queues.find(':') + 1), nullptr, 16);
        queue.drops = drops;
        return queue;
    }
    return std::nullopt;
}
