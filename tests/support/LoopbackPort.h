#pragma once
#include <cstdint>
#include <optional>

// A UDP port of 127.0.0.1 free a moment ago: the kernel's choice for a socket bound to port 0.
uint16_t EphemeralLoopbackPort();

// What waits unread in the receive queue of the UDP socket bound to 127.0.0.1:`port`, and
// what it dropped (the kernel's figures in /proc/net/udp); nothing when no socket is bound there.
struct UdpQueue {
    uint64_t queuedBytes = 0;
    uint64_t drops = 0;
};
std::optional<UdpQueue> LoopbackUdpQueue(uint16_t port);
