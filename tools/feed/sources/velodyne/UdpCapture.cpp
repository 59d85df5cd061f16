/*
 * Walks a capture frame by frame, peeling off the link, IPv4 and UDP headers, and keeps the
 * payloads sent to the wanted ports. Each header is checked against the captured length before the
 * fields behind it are read. Frames of other kinds or ports are passed over silently, while
 * fragments and incomplete datagrams for a wanted port are counted.
 */
#include "tools/feed/sources/velodyne/UdpCapture.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "shm/SharedMemory.h"

namespace {

struct ClosePcap {
    void operator()(pcap_t* capture) const { pcap_close(capture); }
};

uint16_t BigEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// Where the IP header starts for a link type; -1 for a frame that carries no IPv4.
long IpOffset(int linkType, const uint8_t* frame, size_t length) {
    switch (linkType) {
        case DLT_EN10MB: {
            // The EtherType follows two 6-byte addresses; each VLAN tag moves it 4 bytes on, so
            // one tag puts the IP header at 18 instead of 14.
            size_t offset = 12;
            while (offset + 2 <= length && BigEndian16(frame + offset) == 0x8100) offset += 4;  // VLAN tags
            if (offset + 2 > length || BigEndian16(frame + offset) != 0x0800) return -1;
            return static_cast<long>(offset + 2);
        }
        case DLT_LINUX_SLL:
            return length >= 16 && BigEndian16(frame + 14) == 0x0800 ? 16 : -1;
        case DLT_NULL:
            return length >= 4 && (frame[0] == 2 || frame[3] == 2) ? 4 : -1;  // AF_INET in either byte order
        case DLT_RAW:
        case DLT_IPV4:
            // There is no link header to tell the protocol, so the caller's version check sorts
            // out IPv6.
            return 0;
        default:
            return -1;
    }
}

}  // namespace

UdpCapture ReadUdpCapture(const std::string& path, const std::vector<uint16_t>& ports) {
    const std::string name = "capture \"" + shm::Printable(path) + "\"";
    char error[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, ClosePcap> capture(
        pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, error));
    if (!capture) throw std::runtime_error("cannot read " + name + ": " + error);
    const int linkType = pcap_datalink(capture.get());
    // Refused up front, because IpOffset would skip every frame of such a link and the result
    // would look like an empty capture.
    if (linkType != DLT_EN10MB && linkType != DLT_LINUX_SLL && linkType != DLT_NULL && linkType != DLT_RAW &&
        linkType != DLT_IPV4) {
        throw std::runtime_error(name + " has link type " + std::to_string(linkType) + " (" +
                                 (pcap_datalink_val_to_name(linkType) ? pcap_datalink_val_to_name(linkType) : "?") +
                                 "), not Ethernet, Linux cooked, raw IP or loopback");
    }
    UdpCapture result;
    pcap_pkthdr* header = nullptr;
    const u_char* frame = nullptr;
    int got = 0;
    while ((got = pcap_next_ex(capture.get(), &header, &frame)) == 1) {
        const size_t length = header->caplen;
        const long ip = IpOffset(linkType, frame, length);
        if (ip < 0 || static_cast<size_t>(ip) + 20 > length) continue;
        const uint8_t* packet = frame + ip;
        const size_t ipLength = length - static_cast<size_t>(ip);
        if ((packet[0] >> 4) != 4 || packet[9] != 17) continue;  // IPv4 carrying UDP
        const size_t headerBytes = static_cast<size_t>(packet[0] & 0x0F) * 4;
        const uint16_t fragment = BigEndian16(packet + 6);
        // Without a whole UDP header there is no port to compare, so the frame is not counted.
        if (headerBytes < 20 || headerBytes + 8 > ipLength) continue;
        const uint8_t* udp = packet + headerBytes;
        const uint16_t port = BigEndian16(udp + 2);
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) continue;
        // The mask leaves out the don't-fragment bit: 0x4000 passes, 0x2000 (more fragments) does
        // not.
        if ((fragment & 0x3FFF) != 0) {  // more fragments, or an offset
            ++result.fragments;
            continue;
        }
        const size_t udpLength = BigEndian16(udp + 4);
        // The UDP length includes its own 8 header bytes: a 1206-byte payload gives 1214, and
        // needs 1234 bytes from a 20-byte IP header on. Trailing link padding is left out.
        if (udpLength < 8 || headerBytes + udpLength > ipLength) {
            ++result.cutShort;
            continue;
        }
        // tv_usec holds nanoseconds here, because the capture was opened with nanosecond
        // precision.
        const int64_t time = static_cast<int64_t>(header->ts.tv_sec) * 1000000000 + header->ts.tv_usec;
        // The payload is copied since libpcap may reuse the frame's memory on the next read.
        result.datagrams.push_back({time, port, std::vector<uint8_t>(udp + 8, udp + udpLength)});
    }
    // Datagrams read before the error are kept; a normal end of file gives another code and leaves
    // endError empty.
    if (got == PCAP_ERROR) result.endError = pcap_geterr(capture.get());
    return result;
}
