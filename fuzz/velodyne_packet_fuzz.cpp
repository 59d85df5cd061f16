// The Velodyne packet decoder on arbitrary payloads. The first byte picks the model the
// decoder is told (none: from the product byte; an HDL-64E with a calibration); the rest
// is the payload. A packet must decode to 384 firings with azimuths in [0, 360) and
// finite points, or be refused with its fault; the revolution cutter takes any azimuth.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/feed/sources/velodyne/RevolutionCutter.h"
#include "tools/feed/sources/velodyne/VelodyneDecoder.h"

namespace {

VelodyneGeometry Calibration() {
    VelodyneGeometry g{VelodyneModel::Hdl64e, {}, 0.002, 1, {}, 32.0};
    for (int c = 0; c < 32; ++c) g.channelMicros[c] = c;
    for (int i = 0; i < 64; ++i) g.lasers.push_back({2.0 - 0.5 * i, 0.1 * (i % 7), 0.2, 0.01, 0.026, 1.2});
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const VelodyneModel kModels[] = {VelodyneModel::Vlp16, VelodyneModel::PuckHiRes, VelodyneModel::Vlp32c,
                                            VelodyneModel::Hdl32e, VelodyneModel::Hdl64e};
    // Made once per choice: a decoder builds its sine tables when made.
    static std::vector<VelodyneDecoder> decoders = [] {
        std::vector<VelodyneDecoder> made;
        for (int pick = 0; pick < 7; ++pick) {
            std::optional<VelodyneModel> model;
            if (pick >= 1 && pick <= 5) model = kModels[pick - 1];
            made.emplace_back(model, pick >= 5 ? std::optional(Calibration()) : std::nullopt);
        }
        return made;
    }();
    VelodyneDecoder& decoder = decoders[data[0] % 7];
    std::vector<VelodyneFiring> firings;
    const PacketFault fault = decoder.Decode(data + 1, size - 1, firings);
    if (fault != PacketFault::None) {
        if (!firings.empty()) std::abort();
        return 0;
    }
    if (firings.size() != 384) std::abort();
    RevolutionCutter cutter(static_cast<float>(data[0]));
    for (const VelodyneFiring& f : firings) {
        if (!(f.azimuth >= 0.0f && f.azimuth < 360.0f)) std::abort();
        if (f.returned && !(std::isfinite(f.point.x) && std::isfinite(f.point.y) && std::isfinite(f.point.z) &&
                            f.point.intensity >= 0.0f && f.point.intensity <= 1.0f)) {
            std::abort();
        }
        cutter.Starts(f.azimuth);
    }
    return 0;
}
