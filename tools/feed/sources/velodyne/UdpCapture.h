#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One UDP datagram of a capture: when it was captured and to which port it went.
struct CapturedDatagram {
    int64_t timeNanos;
    uint16_t port;
    std::vector<uint8_t> payload;
};

// The UDP-over-IPv4 datagrams of a pcap capture (Ethernet, with or without VLAN tags,
// Linux cooked, raw IP or loopback links) addressed to one of `ports`, in capture order.
struct UdpCapture {
    std::vector<CapturedDatagram> datagrams;
    size_t cutShort = 0;   // datagrams the capture holds only part of (dropped)
    size_t fragments = 0;  // IP fragments (dropped: Velodyne packets are never fragmented)
    std::string endError;  // why the capture ended before its end (a truncated file), if it did
};

// Throws std::runtime_error naming the file when it cannot be opened as a capture or
// its link type is none of the above.
UdpCapture ReadUdpCapture(const std::string& path, const std::vector<uint16_t>& ports);
