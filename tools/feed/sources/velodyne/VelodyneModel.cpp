/*
 * Holds the fixed figures of each supported sensor and translates between models, their names and
 * their product bytes. The tables are indexed by laser number, and BuiltInGeometry joins them with
 * a distance unit and firing times into the geometry that decoding works from.
 * ModelFromFactoryByte and FactoryByte are two hand-written halves of one mapping, so a change to
 * one has to be made in the other. The HDL-64E stands apart throughout: no table, a product byte
 * of 0 and a literal packet rate.
 */
#include "tools/feed/sources/velodyne/VelodyneModel.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// VLP-16 and Puck Hi-Res: lasers 0-15 alternate below and above the horizon; the vertical
// corrections (mm) are those of the VLP-16 manual's table.
constexpr double kVlp16Elevation[16] = {-15, 1, -13, 3, -11, 5, -9, 7, -7, 9, -5, 11, -3, 13, -1, 15};
// Interleaved like the VLP-16, but neighbouring beams lie about 1.33 degrees apart instead of 2.
constexpr double kPuckHiResElevation[16] = {-10.00, 0.67, -8.67, 2.00, -7.33, 3.33, -6.00, 4.67,
                                            -4.67,  6.00, -3.33, 7.33, -2.00, 8.67, -0.67, 10.00};
// The sign runs against the elevation: laser 0, at -15 degrees, starts 11.2 mm up and laser 15, at
// +15, starts 11.2 mm down.
constexpr double kVlp16VerticalMm[16] = {11.2, -0.7, 9.7, -2.2, 8.1, -3.7, 6.6, -5.1,
                                         5.1,  -6.6, 3.7, -8.1, 2.2, -9.7, 0.7, -11.2};
// Even lasers climb from -30.67 to -10.67 degrees and odd ones from -9.33 to 10.67, both in steps
// of about 1.33.
constexpr double kHdl32Elevation[32] = {-30.67, -9.33, -29.33, -8.00, -28.00, -6.67, -26.67, -5.33,
                                        -25.33, -4.00, -24.00, -2.67, -22.67, -1.33, -21.33, 0.00,
                                        -20.00, 1.33,  -18.67, 2.67,  -17.33, 4.00,  -16.00, 5.33,
                                        -14.67, 6.67,  -13.33, 8.00,  -12.00, 9.33,  -10.67, 10.67};
// Unevenly spaced, densest near the horizon and in no sorted order. Entry i belongs with entry i
// of the azimuth offsets below, so neither table can be reordered alone.
constexpr double kVlp32Elevation[32] = {-25,    -1,    -1.667, -15.639, -11.31, 0,     -0.667, -8.843,
                                        -7.254, 0.333, -0.333, -6.148,  -5.333, 1.333, 0.667,  -4,
                                        -4.667, 1.667, 1,      -3.667,  -3.333, 3.333, 2.333,  -2.667,
                                        -3,     7,     4.667,  -2.333,  -2,     15,    10.333, -1.333};
// Degrees, added to the firing azimuth: at azimuth 90 laser 0 points to 91.4 and laser 1 to 85.8.
// In each pair that fires together one offset is positive and the other negative.
constexpr double kVlp32AzimuthOffset[32] = {1.4,  -4.2, 1.4,  -1.4, 1.4,  -1.4, 4.2,  -1.4, 1.4,  -4.2, 1.4,
                                            -1.4, 4.2,  -1.4, 4.2,  -1.4, 1.4,  -4.2, 1.4,  -4.2, 4.2,  -1.4,
                                            1.4,  -1.4, 1.4,  -1.4, 1.4,  -4.2, 4.2,  -1.4, 1.4,  -1.4};

// VLP-16: a laser every 2.304 µs, 16 firings and a recharge make a 55.296 µs sequence,
// two sequences a block.
constexpr double kVlpFiring = 2.304;
// This equals 24 firing slots of 2.304 µs, so the recharge takes the time of 8 firings.
constexpr double kVlpSequence = 55.296;
// HDL-32E: a laser every 1.152 µs, 32 firings and 8 idle slots make 46.08 µs.
constexpr double kHdl32Firing = 1.152;
constexpr double kHdl32Sequence = 46.08;

// Builds the geometry of a 16-laser sensor, whose block of 32 channels holds two sequences.
// Channel 17 is laser 1 of the second one and fires at 55.296 + 2.304 = 57.6 µs. Taking the array
// by reference makes the compiler refuse a table of another length.
VelodyneGeometry Sixteen(VelodyneModel model, const double (&elevation)[16]) {
    VelodyneGeometry g{model, {}, 0.002, 2, {}, 2 * kVlpSequence};
    // The table is in millimetres and the geometry in metres; the offsets not listed keep their
    // default of 0.
    for (int i = 0; i < 16; ++i) g.lasers.push_back({elevation[i], 0, kVlp16VerticalMm[i] / 1000});
    for (int c = 0; c < 32; ++c) g.channelMicros[c] = (c / 16) * kVlpSequence + (c % 16) * kVlpFiring;
    return g;
}

}  // namespace

// Builds a new geometry on each call. It throws for the HDL-64E, and for a value outside the
// enumeration too, because the throw stands after the switch.
VelodyneGeometry BuiltInGeometry(VelodyneModel model) {
    switch (model) {
        case VelodyneModel::Vlp16:
            return Sixteen(model, kVlp16Elevation);
        case VelodyneModel::PuckHiRes:
            return Sixteen(model, kPuckHiResElevation);
        case VelodyneModel::Vlp32c: {
            // Two lasers fire together every 2.304 µs; distances count 4 mm.
            VelodyneGeometry g{model, {}, 0.004, 1, {}, kVlpSequence};
            for (int i = 0; i < 32; ++i) {
                g.lasers.push_back({kVlp32Elevation[i], kVlp32AzimuthOffset[i], 0});
                // Integer division gives both lasers of a pair the same time: channels 4 and 5
                // fire at 4.608 µs, and the last pair at 34.56 µs, well inside the 55.296 µs
                // block.
                g.channelMicros[i] = (i / 2) * kVlpFiring;
            }
            return g;
        }
        case VelodyneModel::Hdl32e: {
            VelodyneGeometry g{model, {}, 0.002, 1, {}, kHdl32Sequence};
            for (int i = 0; i < 32; ++i) {
                g.lasers.push_back({kHdl32Elevation[i], 0, 0});
                // Channel 31 fires at 35.712 µs; the rest of the 46.08 µs is idle but still counts
                // towards blockMicros.
                g.channelMicros[i] = i * kHdl32Firing;
            }
            return g;
        }
        case VelodyneModel::Hdl64e:
            break;
    }
    throw std::runtime_error("the HDL-64E needs its calibration file (--velodyne-calibration)");
}

// The switch has no default, so a compiler that checks enumerations can point out a model added
// without a name. The empty string is reached only by a value outside the enumeration.
const char* ModelName(VelodyneModel model) {
    switch (model) {
        case VelodyneModel::Vlp16:
            return "VLP-16";
        case VelodyneModel::PuckHiRes:
            return "Puck Hi-Res";
        case VelodyneModel::Vlp32c:
            return "VLP-32C";
        case VelodyneModel::Hdl32e:
            return "HDL-32E";
        case VelodyneModel::Hdl64e:
            return "HDL-64E";
    }
    return "";
}

// Compares after dropping hyphens, underscores and spaces and lowering the case, so "Puck Hi-Res"
// becomes "puckhires" and each name ModelName gives for a model is accepted here. An empty or
// unknown name gives nullopt.
std::optional<VelodyneModel> ModelFromName(const std::string& name) {
    std::string lower;
    for (char c : name) {
        // The cast to unsigned char matters because std::tolower is undefined for negative values,
        // which a plain char can hold.
        if (c != '-' && c != '_' && c != ' ')
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (lower == "vlp16" || lower == "pucklite") return VelodyneModel::Vlp16;
    if (lower == "puckhires" || lower == "vlp16hires") return VelodyneModel::PuckHiRes;
    if (lower == "vlp32c" || lower == "vlp32") return VelodyneModel::Vlp32c;
    if (lower == "hdl32e" || lower == "hdl32") return VelodyneModel::Hdl32e;
    if (lower == "hdl64e" || lower == "hdl64") return VelodyneModel::Hdl64e;
    return std::nullopt;
}

std::optional<VelodyneModel> ModelFromFactoryByte(uint8_t product) {
    switch (product) {
        case 0x21:
            return VelodyneModel::Hdl32e;
        case 0x22:
            return VelodyneModel::Vlp16;
        case 0x24:
            return VelodyneModel::PuckHiRes;
        case 0x28:
            return VelodyneModel::Vlp32c;
        default:
            return std::nullopt;
    }
}

uint8_t FactoryByte(VelodyneModel model) {
    switch (model) {
        case VelodyneModel::Hdl32e:
            return 0x21;
        case VelodyneModel::Vlp16:
            return 0x22;
        case VelodyneModel::PuckHiRes:
            return 0x24;
        case VelodyneModel::Vlp32c:
            return 0x28;
        case VelodyneModel::Hdl64e:
            return 0;
    }
    return 0;
}

double PacketRate(VelodyneModel model) {
    // Points per second over the points a packet carries (384, the HDL-64E 384 too).
    switch (model) {
        case VelodyneModel::Vlp16:
        case VelodyneModel::PuckHiRes:
        case VelodyneModel::Vlp32c:
            // Twelve blocks of time make a packet. The VLP-16's block lasts two sequences, so 12 *
            // 110.592 = 1327.104 µs, or about 753.5 packets a second; the VLP-32C's lasts one,
            // which doubles the rate to about 1507.
            return 1e6 / (12 * kVlpSequence * (model == VelodyneModel::Vlp32c ? 1 : 2));
        case VelodyneModel::Hdl32e:
            return 1e6 / (12 * kHdl32Sequence);
        case VelodyneModel::Hdl64e:
            return 3472;
    }
    return 0;
}
