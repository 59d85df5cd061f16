/*
 * Simulates a spinning lidar inside a fixed room and encodes what it would measure as Velodyne
 * packets. Packets works out each laser's ray at its own firing time, RayDistance finds where the
 * ray lands, and IntensityAt picks the intensity byte from the surface nearest that point. The
 * resulting Capture goes to WritePcap, which wraps the payloads in Ethernet, IPv4 and UDP headers.
 * DistanceToRoom and IntensityFits measure a point against the same surfaces. The room's planes
 * are written out in both RayDistance and SurfaceDistances, so a change to one needs the same
 * change in the other.
 */
#include "support/feed/SyntheticVelodyne.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "tools/feed/sources/velodyne/VelodynePacket.h"

namespace synthetic_velodyne {
namespace {

// This comes to 0.0036 degrees per microsecond, so one revolution takes 100000 µs.
constexpr double kDegreesPerMicro = 360.0 * 10 / 1e6;  // 600 rpm
constexpr double kFar = 120.0;
constexpr double kRadians = M_PI / 180.0;
const double kSphere[3] = {6.0, -2.0, 0.2};
constexpr double kRadius = 1.5;

// Keeps the nearer of two hits along a ray. The 1e-9 limit drops surfaces behind the origin and
// one the ray starts on.
double Closer(double best, double t) {
    return t > 1e-9 && t < best ? t : best;
}

// Low byte first, as Velodyne payload fields are stored; the network headers need PutBig16
// instead.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutBig16(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value & 0xFF);
}

std::vector<uint8_t> PositionPacket(double seconds) {
    // A drive north from 47.5 N, 19.04 E at about 10 m/s.
    const double latitude = 47.5 + seconds * 10 / 111320.0;
    char body[128];
    // NMEA runs degrees and minutes together, so 47.5 degrees is written 4730.0000. The 47 is
    // fixed in the format string, which is why the minutes are counted from 47.
    const double minutes = (latitude - 47.0) * 60;
    std::snprintf(body, sizeof body, "GPRMC,1200%05.2f,A,47%07.4f,N,01902.4000,E,019.4,000.0,311226,,,A",
                  std::fmod(seconds, 60.0), minutes);
    // An NMEA checksum is the XOR of the characters between $ and *, so it is taken over the body
    // before those two are added.
    unsigned sum = 0;
    for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
    char sentence[160];
    std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body, sum);
    std::vector<uint8_t> packet(kVelodynePositionBytes, 0);
    std::memcpy(packet.data() + kVelodynePositionNmeaOffset, sentence, std::strlen(sentence));
    return packet;
}

}  // namespace

// Takes the smallest positive distance over the planes, the sphere and the window. From inside the
// box the nearest plane ahead is the one really hit, so the planes need no bounds check. From (0,
// 0, 0) along +x the sphere is missed, and the result is 3 with the window and 15 without it.
double RayDistance(const double o[3], const double d[3], bool window) {
    double best = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this pair of planes never meets them, and dividing by its component
        // would give infinity or NaN.
        if (std::fabs(d[axis]) < 1e-12) continue;
        const double planes[2] = {axis == 2 ? -1.8 : -15.0, axis == 2 ? 5.0 : 15.0};
        for (double plane : planes) best = Closer(best, (plane - o[axis]) / d[axis]);
    }
    const double oc[3] = {o[0] - kSphere[0], o[1] - kSphere[1], o[2] - kSphere[2]};
    // With a unit direction the sphere equation reduces to t² + 2bt + c = 0, so the hits are at -b
    // ± sqrt(b² - c). A direction of another length would give wrong distances.
    const double b = oc[0] * d[0] + oc[1] * d[1] + oc[2] * d[2];
    const double c = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - kRadius * kRadius;
    const double disc = b * b - c;
    if (disc >= 0) {
        best = Closer(best, -b - std::sqrt(disc));
        best = Closer(best, -b + std::sqrt(disc));
    }
    if (window && std::fabs(d[0]) > 1e-12) {
        const double t = (3.0 - o[0]) / d[0];
        if (std::fabs(o[1] + t * d[1]) <= 1 && std::fabs(o[2] + t * d[2]) <= 1) best = Closer(best, t);
    }
    return best <= kFar ? best : 0;
}

namespace {

// Distances to each surface: floor, ceiling, walls, sphere, window.
std::vector<double> SurfaceDistances(const LidarRecord& p) {
    const double sphere = std::fabs(
        std::sqrt(std::pow(p.x - kSphere[0], 2) + std::pow(p.y - kSphere[1], 2) + std::pow(p.z - kSphere[2], 2)) -
        kRadius);
    // The extra centimetre lets a slightly rounded point on the window's rim still match.
    // Elsewhere 1e9 keeps the window from being the nearest surface.
    const double window = std::fabs(p.y) <= 1.01 && std::fabs(p.z) <= 1.01 ? std::fabs(p.x - 3.0) : 1e9;
    const double walls =
        std::min({std::fabs(p.x - 15.0), std::fabs(p.x + 15.0), std::fabs(p.y - 15.0), std::fabs(p.y + 15.0)});
    return {std::fabs(p.z + 1.8), std::fabs(p.z - 5.0), walls, sphere, window};
}

// Indexed like the result of SurfaceDistances: floor, ceiling, walls, sphere, window. The two
// orders must stay the same.
constexpr uint8_t kIntensities[] = {20, 60, 100, 200, 40};

}  // namespace

double DistanceToRoom(const LidarRecord& point) {
    const std::vector<double> d = SurfaceDistances(point);
    return *std::min_element(d.begin(), d.end());
}

// On an exact tie min_element returns the first, so a point equally far from floor and wall gets
// the floor's 20.
uint8_t IntensityAt(const LidarRecord& point) {
    const std::vector<double> d = SurfaceDistances(point);
    return kIntensities[std::min_element(d.begin(), d.end()) - d.begin()];
}

// Tests the surfaces one by one instead of taking the nearest, since rounding near an edge can tip
// a point towards the neighbouring surface. On the floor, 20 / 255 = 0.0784 fits.
bool IntensityFits(const LidarRecord& point, float intensity) {
    const std::vector<double> d = SurfaceDistances(point);
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] <= 0.015 && std::fabs(intensity - kIntensities[i] / 255.0f) < 1e-6f) return true;
    }
    return false;
}

// Builds packets firing by firing: it fills a table of last and strongest returns for the lasers,
// then copies the parts the return mode asks for into blocks. Packets are written whole, so the
// final one may run past the requested revolutions.
Capture Packets(const VelodyneGeometry& g, uint8_t returnMode, double revolutions, double startAzimuth) {
    const bool sixtyFour = g.model == VelodyneModel::Hdl64e;
    const bool dual = returnMode == kVelodyneDual;
    // An HDL-64E needs an upper and a lower block for its 64 lasers, and dual mode doubles the
    // count for either kind of sensor. With 12 blocks in a packet, a dual HDL-64E packet therefore
    // holds 3 firings.
    const size_t blocksPerFiring = (sixtyFour ? 2 : 1) * (dual ? 2 : 1);
    const size_t firingsPerPacket = kVelodyneBlocks / blocksPerFiring;
    const double firingMicros = sixtyFour ? 48.0 : g.blockMicros;
    const double totalMicros = revolutions * 360.0 / kDegreesPerMicro;
    Capture capture;
    for (size_t n = 0;; ++n) {
        const double packetStart = static_cast<double>(n * firingsPerPacket) * firingMicros;
        if (packetStart >= totalMicros) break;
        std::vector<uint8_t> packet(kVelodyneDataBytes, 0);
        for (size_t f = 0; f < firingsPerPacket; ++f) {
            const double t = packetStart + static_cast<double>(f) * firingMicros;
            const double blockAzimuth = std::fmod(startAzimuth + kDegreesPerMicro * t, 360.0);
            // Rounding can lift 359.996 degrees to 36000 hundredths; the modulo keeps the stored
            // azimuth below kVelodyneNoAzimuth.
            const uint32_t stored = static_cast<uint32_t>(std::lround(blockAzimuth * 100)) % kVelodyneNoAzimuth;
            // Both returns of a firing (the last first), as the blocks of a dual packet hold them.
            std::vector<std::vector<uint8_t>> channels(2, std::vector<uint8_t>(3 * 64, 0));
            for (size_t laser = 0; laser < g.lasers.size(); ++laser) {
                const VelodyneLaser& l = g.lasers[laser];
                // Lasers 32 apart on an HDL-64E share one slot in the channel timing table, so
                // they fire together.
                const size_t c = sixtyFour ? laser % 32 : laser;
                // 16-laser sensors fire twice a block: the second sequence goes in channels 16-31.
                for (size_t sequence = 0; sequence < (g.lasers.size() == 16 ? 2u : 1u); ++sequence) {
                    const size_t channel = c + 16 * sequence;
                    // The sensor turns while its lasers fire, so each channel gets its own time
                    // and azimuth. The ratio stretches the table to the HDL-64E's 48 µs firing;
                    // for other models it cancels out.
                    const double tc = t + firingMicros * g.channelMicros[channel] / g.blockMicros;
                    const double a = (startAzimuth + kDegreesPerMicro * tc + l.azimuthOffsetDegrees) * kRadians;
                    const double e = l.elevationDegrees * kRadians;
                    // Azimuth runs clockwise seen from above: 0 degrees looks along +x and 90
                    // degrees along -y.
                    const double dir[3] = {std::cos(e) * std::cos(a), -std::cos(e) * std::sin(a), std::sin(e)};
                    // The beam starts off the sensor's axis: planarOffset moves it back against
                    // the horizontal heading, horizontalOffset sideways, which at azimuth 0 is
                    // towards +y.
                    const double origin[3] = {-l.planarOffset * std::cos(a) + l.horizontalOffset * std::sin(a),
                                              l.planarOffset * std::sin(a) + l.horizontalOffset * std::cos(a),
                                              l.zOffset};
                    for (int kind = 0; kind < 2; ++kind) {  // 0: last, 1: strongest
                        const double d = RayDistance(origin, dir, kind == 1);
                        // The correction is taken off so that a decoder adding it back gets the
                        // true distance. With a 0.002 m unit and a 1.2 m correction, a hit at 3 m
                        // is stored as 900.
                        const long raw = d > 0 ? std::lround((d - l.distanceCorrection) / g.distanceUnit) : 0;
                        // A skipped return leaves its three bytes zero, which stands for no
                        // return; a larger value would not fit the 16-bit field.
                        if (raw <= 0 || raw > 65535) continue;
                        const LidarRecord hit{static_cast<float>(origin[0] + d * dir[0]),
                                              static_cast<float>(origin[1] + d * dir[1]),
                                              static_cast<float>(origin[2] + d * dir[2]), 0};
                        uint8_t* out = &channels[kind][3 * (sixtyFour ? laser : channel)];
                        out[0] = static_cast<uint8_t>(raw & 0xFF);
                        out[1] = static_cast<uint8_t>(raw >> 8);
                        out[2] = IntensityAt(hit);
                    }
                }
            }
            for (size_t j = 0; j < blocksPerFiring; ++j) {
                const size_t b = f * blocksPerFiring + j;
                const bool lower = sixtyFour && j % 2 == 1;
                // Dual blocks run last, then strongest. On an HDL-64E each kind takes an upper and
                // lower pair, so j = 0 to 3 gives kinds 0, 0, 1, 1.
                const int kind = dual ? static_cast<int>(sixtyFour ? j / 2 : j) : (returnMode == kVelodyneLast ? 0 : 1);
                const size_t at = b * kVelodyneBlockBytes;
                Put16(packet, at, lower ? kVelodyneLowerBlock : kVelodyneUpperBlock);
                Put16(packet, at + 2, stored);
                // 32 channels of 3 bytes make 96, so a lower block starts at laser 32 of the
                // table.
                std::memcpy(packet.data() + at + 4, channels[kind].data() + (lower ? 96 : 0), 96);
                for (size_t c = 0; c < 32; ++c) {
                    const uint8_t* mine = channels[kind].data() + (lower ? 96 : 0) + 3 * c;
                    const uint8_t* last = channels[0].data() + (lower ? 96 : 0) + 3 * c;
                    // In dual mode a strongest return with the same three bytes as the last one is
                    // the same hit, so it counts once.
                    const bool repeat = dual && kind == 1 && std::memcmp(mine, last, 3) == 0;
                    if ((mine[0] | mine[1]) != 0 && !repeat) ++capture.returns;
                }
            }
        }
        // The sensor's clock counts microseconds within the hour, and 3600e6 still fits in 32
        // bits.
        const uint32_t stamp = static_cast<uint32_t>(std::fmod(packetStart, 3600e6));
        for (int i = 0; i < 4; ++i) packet[kVelodyneTimestampOffset + i] = static_cast<uint8_t>(stamp >> (8 * i));
        packet[kVelodyneReturnModeOffset] = sixtyFour ? 0x55 : returnMode;
        packet[kVelodyneProductOffset] = sixtyFour ? 0x11 : FactoryByte(g.model);
        capture.packets.push_back(std::move(packet));
        capture.times.push_back(static_cast<int64_t>(packetStart));
        // Position k thus belongs to data packet 10k + 9, the pairing that WritePcap relies on.
        if (n % 10 == 9) capture.positions.push_back(PositionPacket(packetStart / 1e6));
    }
    return capture;
}

// Writes through a pcap handle with no device behind it, which only supplies the link type and
// snapshot length.
void WritePcap(const std::string& path, const Capture& capture) {
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
    pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
    if (!dumper) throw std::runtime_error("cannot write " + path + ": " + pcap_geterr(dead));
    auto write = [dumper](int64_t micros, uint16_t port, const std::vector<uint8_t>& payload) {
        // 42 bytes of headers: 14 Ethernet, 20 IPv4 and 8 UDP. A 1206-byte payload gives a
        // 1248-byte frame, an IP length of 1234 and a UDP length of 1214.
        std::vector<uint8_t> frame(42 + payload.size(), 0);
        std::memset(frame.data(), 0xFF, 6);                              // to everyone
        const uint8_t source[6] = {0x60, 0x76, 0x88, 0x00, 0x00, 0x01};  // a Velodyne's vendor prefix
        std::memcpy(frame.data() + 6, source, 6);
        PutBig16(frame.data() + 12, 0x0800);
        uint8_t* ip = frame.data() + 14;
        ip[0] = 0x45;
        PutBig16(ip + 2, static_cast<uint32_t>(28 + payload.size()));
        PutBig16(ip + 6, 0x4000);  // don't fragment
        ip[8] = 64;
        ip[9] = 17;
        const uint8_t loopback[4] = {127, 0, 0, 1};
        std::memcpy(ip + 12, loopback, 4);
        std::memcpy(ip + 16, loopback, 4);
        uint8_t* udp = ip + 20;
        PutBig16(udp, port);
        PutBig16(udp + 2, port);
        PutBig16(udp + 4, static_cast<uint32_t>(8 + payload.size()));
        std::memcpy(udp + 8, payload.data(), payload.size());
        pcap_pkthdr header{};
        // The base is noon UTC, which agrees with the 1200 and the date in the PositionPacket
        // sentence.
        const int64_t at = 1798718400LL * 1000000 + micros;  // 2026-12-31
        header.ts.tv_sec = at / 1000000;
        header.ts.tv_usec = at % 1000000;
        header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, frame.data());
    };
    for (size_t n = 0; n < capture.packets.size(); ++n) {
        write(capture.times[n], kVelodyneDataPort, capture.packets[n]);
        if (n % 10 == 9 && n / 10 < capture.positions.size()) {
            // One microsecond later than its data packet, so that the file's times keep rising.
            write(capture.times[n] + 1, kVelodynePositionPort, capture.positions[n / 10]);
        }
    }
    pcap_dump_close(dumper);
    pcap_close(dead);
}

// Gives neighbouring lasers different corrections, so that a decoder mixing up lasers puts points
// visibly off the room's surfaces.
std::string Hdl64CalibrationYaml() {
    std::ostringstream yaml;
    yaml << "lasers:\n";
    for (int i = 0; i < 64; ++i) {
        // The distance correction grows from 1.2 at laser 0 to 1.515 at laser 63. Elevations are
        // converted to radians: laser 63 is at -29.5 degrees, written as about -0.515.
        yaml << "- {dist_correction: " << 1.2 + 0.005 * i << ", dist_correction_x: 1.2, dist_correction_y: 1.2,"
             << " focal_distance: 0, focal_slope: 0, horiz_offset_correction: " << (i % 2 ? 0.026 : -0.026)
             << ", laser_id: " << i << ", max_intensity: 255, min_intensity: 0, rot_correction: " << 0.05 * std::sin(i)
             << ",\n  vert_correction: " << (2.0 - 0.5 * i) * kRadians
             << ", vert_offset_correction: " << 0.2 + 0.001 * (i % 32) << "}\n";
    }
    yaml << "num_lasers: 64\ndistance_resolution: 0.002\n";
    return yaml.str();
}

}  // namespace synthetic_velodyne
