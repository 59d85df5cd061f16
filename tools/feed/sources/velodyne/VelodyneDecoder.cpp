/*
 * Turns one data packet into a fixed-size list of firings with azimuths and corrected points.
 * Decode first validates the blocks, then settles the model and has Prepare load that model's
 * geometry, and only then computes points. Trigonometry is done ahead, in a table per hundredth of
 * a degree and in per-laser constants, so the inner loop needs no sine or cosine calls. The loaded
 * geometry stays in the decoder between calls, so one instance should not be shared by threads
 * without locking.
 */
#include "tools/feed/sources/velodyne/VelodyneDecoder.h"

#include <cmath>
#include <cstring>

#include "tools/feed/sources/velodyne/VelodynePacket.h"

namespace {

constexpr double kRadiansPerHundredth = M_PI / 18000.0;

// Packet fields are little-endian, so the marker bytes FF EE read as 0xEEFF.
uint16_t U16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

const char* PacketFaultText(PacketFault fault) {
    switch (fault) {
        case PacketFault::None:
            return "decoded";
        case PacketFault::WrongSize:
            return "not 1206 bytes";
        case PacketFault::BadBlockMarker:
            return "a block without its FF EE or FF DD marker";
        case PacketFault::ImpossibleAzimuth:
            return "an azimuth of 360 degrees or more";
        case PacketFault::UnknownModel:
            return "an unknown product byte (give --velodyne-model)";
        case PacketFault::NeedsCalibration:
            return "HDL-64E blocks without a calibration (give --velodyne-calibration)";
    }
    return "";
}

VelodyneDecoder::VelodyneDecoder(std::optional<VelodyneModel> model, std::optional<VelodyneGeometry> calibration)
    : given(model), calibration(std::move(calibration)), sines(kVelodyneNoAzimuth), cosines(kVelodyneNoAzimuth) {
    for (size_t i = 0; i < kVelodyneNoAzimuth; ++i) {
        sines[i] = static_cast<float>(std::sin(static_cast<double>(i) * kRadiansPerHundredth));
        cosines[i] = static_cast<float>(std::cos(static_cast<double>(i) * kRadiansPerHundredth));
    }
}

// Loads the laser constants for a model, or returns at once if they are already loaded. When an
// HDL-64E has no calibration it returns false before touching anything, so the previous model
// stays usable.
bool VelodyneDecoder::Prepare(VelodyneModel packetModel) {
    if (model == packetModel) return true;
    if (packetModel == VelodyneModel::Hdl64e) {
        if (!calibration) return false;
        geometry = *calibration;
    } else {
        geometry = BuiltInGeometry(packetModel);
    }
    lasers.clear();
    for (const VelodyneLaser& l : geometry.lasers) {
        const double e = l.elevationDegrees * M_PI / 180.0;
        const double o = l.azimuthOffsetDegrees * M_PI / 180.0;
        lasers.push_back({static_cast<float>(std::cos(e)), static_cast<float>(std::sin(e)),
                          static_cast<float>(std::cos(o)), static_cast<float>(std::sin(o)),
                          static_cast<float>(l.zOffset), static_cast<float>(l.planarOffset),
                          static_cast<float>(l.horizontalOffset), static_cast<float>(l.distanceCorrection)});
    }
    model = packetModel;
    return true;
}

PacketFault VelodyneDecoder::Decode(const uint8_t* payload, size_t size, std::vector<VelodyneFiring>& firings) {
    // Cleared before the checks, so a caller that gets a fault sees no firings left from the
    // packet before.
    firings.clear();
    if (size != kVelodyneDataBytes) return PacketFault::WrongSize;
    uint16_t azimuth[kVelodyneBlocks];
    bool lower[kVelodyneBlocks];
    bool anyLower = false;
    for (size_t b = 0; b < kVelodyneBlocks; ++b) {
        const uint8_t* block = payload + b * kVelodyneBlockBytes;
        const uint16_t flag = U16(block);
        if (flag != kVelodyneUpperBlock && flag != kVelodyneLowerBlock) return PacketFault::BadBlockMarker;
        lower[b] = flag == kVelodyneLowerBlock;
        anyLower = anyLower || lower[b];
        azimuth[b] = U16(block + 2);
        // Also keeps the azimuth inside the sine and cosine tables indexed below.
        if (azimuth[b] >= kVelodyneNoAzimuth) return PacketFault::ImpossibleAzimuth;
    }
    // A model given by the user wins. Otherwise a lower block means HDL-64E, and the product byte
    // is consulted only when there is none.
    std::optional<VelodyneModel> packetModel = given;
    if (!packetModel) {
        packetModel =
            anyLower ? std::optional(VelodyneModel::Hdl64e) : ModelFromFactoryByte(payload[kVelodyneProductOffset]);
    }
    if (!packetModel) return PacketFault::UnknownModel;
    if (!Prepare(*packetModel)) return PacketFault::NeedsCalibration;
    const bool sixtyFour = *packetModel == VelodyneModel::Hdl64e;
    returnMode = sixtyFour ? 0 : payload[kVelodyneReturnModeOffset];
    // No mode byte is read for an HDL-64E, so its packets are always searched for paired blocks.
    const bool dual = returnMode == kVelodyneDual || sixtyFour;

    // The azimuth a block's firings sweep: up to the next block of another azimuth; the
    // last blocks of a packet sweep as far as the ones before them.
    int32_t gap[kVelodyneBlocks];
    int32_t lastGap = 0;
    for (size_t b = 0; b < kVelodyneBlocks; ++b) {
        gap[b] = -1;
        for (size_t j = b + 1; j < kVelodyneBlocks && gap[b] < 0; ++j) {
            // Adding a full turn before the remainder handles the wrap: from 35990 to 10 gives 20
            // hundredths. Blocks with equal azimuth are skipped, so for 100, 100, 120, 120 the
            // first two both get 20.
            if (azimuth[j] != azimuth[b]) gap[b] = (azimuth[j] + kVelodyneNoAzimuth - azimuth[b]) % kVelodyneNoAzimuth;
        }
        // Ends up as the gap of the last block that had one, which the trailing blocks borrow; it
        // stays 0 if all blocks share one azimuth.
        if (gap[b] >= 0) lastGap = gap[b];
    }
    const size_t laserCount = lasers.size();
    const float unit = static_cast<float>(geometry.distanceUnit);
    // Each channel gets a slot, returned or not, so a firing's index depends only on its block and
    // channel. VelodyneCapturePublisher relies on this when it stores firing places.
    firings.resize(kVelodyneBlocks * kVelodyneChannels);
    VelodyneFiring* out = firings.data();
    for (size_t b = 0; b < kVelodyneBlocks; ++b) {
        const uint8_t* block = payload + b * kVelodyneBlockBytes;
        const float sweep = static_cast<float>(gap[b] >= 0 ? gap[b] : lastGap);
        const float sinBlock = sines[azimuth[b]];
        const float cosBlock = cosines[azimuth[b]];
        // A second return block repeats the azimuth and the kind of the block it pairs with.
        const uint8_t* paired = nullptr;
        if (dual) {
            // Searches backwards, so the nearest earlier match is taken.
            for (size_t p = b; p-- > 0 && !paired;) {
                if (azimuth[p] == azimuth[b] && lower[p] == lower[b]) paired = payload + p * kVelodyneBlockBytes;
            }
        }
        for (size_t c = 0; c < kVelodyneChannels; ++c, ++out) {
            // Lower blocks carry lasers 32 and up: channel 5 is laser 37 of 64. The remainder
            // folds channels onto smaller sensors, so with 16 lasers channel 20 is laser 4.
            const size_t laserIndex = (lower[b] ? 32 + c : c) % laserCount;
            const Laser& laser = lasers[laserIndex];
            const float fraction = static_cast<float>(geometry.channelMicros[c] / geometry.blockMicros);
            const float step = sweep * fraction;  // hundredths of a degree
            float firingAzimuth = (static_cast<float>(azimuth[b]) + step) * 0.01f;
            if (firingAzimuth >= 360.0f) firingAzimuth -= 360.0f;
            // Set before the return check, because the revolution cutter also reads firings
            // without a point. The laser's own offset is not included.
            out->azimuth = firingAzimuth;
            const uint8_t* channel = block + 4 + 3 * c;
            const uint16_t raw = U16(channel);
            // A raw distance of 0 means no return. In a paired block, a channel with the same
            // distance and intensity bytes as its partner is the same echo, and is dropped to
            // avoid a double point.
            out->returned = raw != 0 && !(paired && std::memcmp(paired + 4 + 3 * c, channel, 3) == 0);
            if (!out->returned) {
                out->point = LidarRecord{0, 0, 0, 0};
                continue;
            }
            // sin and cos of block azimuth + step + the laser's offset, by the angle sums;
            // the step is under a few degrees, where the short series are exact in float.
            const float e = step * static_cast<float>(kRadiansPerHundredth);
            const float e2 = e * e;
            const float sinStep = e * (1.0f - e2 * (1.0f / 6.0f));
            const float cosStep = 1.0f - e2 * 0.5f * (1.0f - e2 * (1.0f / 12.0f));
            const float sinFiring = sinBlock * cosStep + cosBlock * sinStep;
            const float cosFiring = cosBlock * cosStep - sinBlock * sinStep;
            const float sinA = sinFiring * laser.cosOffset + cosFiring * laser.sinOffset;
            const float cosA = cosFiring * laser.cosOffset - sinFiring * laser.sinOffset;
            // The raw count is scaled first: 5000 at a unit of 0.002 is 10 m, and the laser's
            // correction is then added in metres.
            const float distance = static_cast<float>(raw) * unit + laser.distanceCorrection;
            const float planar = distance * laser.cosElevation - laser.planarOffset;
            // Azimuth grows clockwise seen from above, hence the minus in y. With no offsets and
            // level elevation, 10 m at azimuth 0 gives (10, 0, 0), and at 90 degrees (0, -10, 0).
            // Intensity is scaled to 0 to 1.
            out->point = LidarRecord{planar * cosA + laser.horizontalOffset * sinA,
                                     -planar * sinA + laser.horizontalOffset * cosA,
                                     distance * laser.sinElevation + laser.zOffset, channel[2] / 255.0f};
        }
    }
    return PacketFault::None;
}
