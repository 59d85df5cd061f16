#include "roadmap/UtmProjection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kEccentricitySquared = 0.006694379983166804;
constexpr double kSecondEccentricitySquared = 0.006739496735207596;
constexpr double kScale = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;
constexpr double kDegreesToRadians = 0.017453292519943295;

// Meridian arc series, derived from the squared eccentricity above.
constexpr double kM1 = 0.9983242984545433;
constexpr double kM2 = 0.0025146070578944673;
constexpr double kM3 = 2.6390465888249263e-6;
constexpr double kM4 = 3.418046075912556e-9;
constexpr double k58SecondEccentricitySquared = 0.39089081064204056;
constexpr double k330SecondEccentricitySquared = 2.224033922618507;
// The series' factorials as factors: a multiplication costs a fraction of a division.
constexpr double kSixth = 1.0 / 6.0;
constexpr double k24th = 1.0 / 24.0;
constexpr double k120th = 1.0 / 120.0;
constexpr double k720th = 1.0 / 720.0;

// Points per pass: the per-point values between the two passes stay in the L1 cache.
constexpr size_t kBlockPoints = 64;

int ZoneNumber(double latitude, double longitude) {
    int zone = static_cast<int>((longitude + 180.0) / 6.0) + 1;
    if (latitude >= 56.0 && latitude < 64.0 && longitude >= 3.0 && longitude < 12.0) zone = 32;
    if (latitude >= 72.0 && latitude < 84.0) {
        if (longitude >= 0.0 && longitude < 9.0)
            zone = 31;
        else if (longitude >= 9.0 && longitude < 21.0)
            zone = 33;
        else if (longitude >= 21.0 && longitude < 33.0)
            zone = 35;
        else if (longitude >= 33.0 && longitude < 42.0)
            zone = 37;
    }
    return zone;
}

// The zone, the sine-cosine pair and the longitude from the central meridian
// one point at a time (the libm call and the zone's branches), then everything
// else in a loop without calls or branches, which the compiler vectorises.
void ProjectBlock(const double* latitudes, const double* longitudes, UtmCoordinates* out, size_t count) {
    double phis[kBlockPoints];
    double sines[kBlockPoints];
    double cosines[kBlockPoints];
    double meridianOffsets[kBlockPoints];
    bool anyNonFinite = false;
    for (size_t i = 0; i < count; ++i) {
        const double latitude = latitudes[i];
        const double longitude = longitudes[i];
        // Positions come from another process: a NaN or infinite one projects to NaN
        // rather than into an integer conversion that cannot hold it.
        if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
            anyNonFinite = true;
            phis[i] = sines[i] = cosines[i] = meridianOffsets[i] = 0.0;
            continue;
        }
        // Wrap by whole turns truncated toward zero (fmod is that remainder, exactly and
        // for any magnitude); 180 itself becomes -180 (zone 1). Inside the first turn
        // the remainder is the value itself, which saves the call for every map node.
        const double shifted = longitude + 180.0;
        const double lon = (shifted >= 0.0 && shifted < 360.0 ? shifted : std::fmod(shifted, 360.0)) - 180.0;
        const double centralMeridian = 6.0 * ZoneNumber(latitude, lon) - 183.0;
        meridianOffsets[i] = lon - centralMeridian;
        phis[i] = latitude * kDegreesToRadians;
        sincos(phis[i], &sines[i], &cosines[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        const double phi = phis[i];
        const double sinPhi = sines[i];
        const double cosPhi = cosines[i];
        // One sine-cosine pair; the multiple angles of the meridian arc and the
        // tangent follow from it (double-angle identities), which is most of the
        // cost of projecting a city's nodes.
        const double tanPhi = sinPhi / cosPhi;
        const double sin2Phi = 2.0 * sinPhi * cosPhi;
        const double cos2Phi = (cosPhi - sinPhi) * (cosPhi + sinPhi);
        const double sin4Phi = 2.0 * sin2Phi * cos2Phi;
        const double cos4Phi = (cos2Phi - sin2Phi) * (cos2Phi + sin2Phi);
        const double sin6Phi = sin4Phi * cos2Phi + cos4Phi * sin2Phi;
        const double n = kSemiMajorAxis / std::sqrt(1.0 - kEccentricitySquared * sinPhi * sinPhi);
        const double t = tanPhi * tanPhi;
        const double g = kSecondEccentricitySquared * cosPhi * cosPhi;
        const double a = cosPhi * meridianOffsets[i] * kDegreesToRadians;
        const double m = kSemiMajorAxis * (kM1 * phi - kM2 * sin2Phi + kM3 * sin4Phi - kM4 * sin6Phi);

        const double a2 = a * a;
        const double a3 = a2 * a;
        const double a4 = a3 * a;
        const double a5 = a4 * a;
        const double a6 = a5 * a;

        out[i].easting = kScale * n *
                             (a + (1.0 - t + g) * a3 * kSixth +
                              (5.0 - 18.0 * t + t * t + 72.0 * g - k58SecondEccentricitySquared) * a5 * k120th) +
                         kFalseEasting;
        const double northing =
            kScale * (m + n * tanPhi *
                              (a2 * 0.5 + (5.0 - t + 9.0 * g + 4.0 * g * g) * a4 * k24th +
                               (61.0 - 58.0 * t + t * t + 600.0 * g - k330SecondEccentricitySquared) * a6 * k720th));
        // Both sums, then a choice: a branch would keep the loop from vectorising.
        const double southNorthing = northing + kFalseNorthingSouth;
        out[i].northing = latitudes[i] < 0.0 ? southNorthing : northing;
    }
    if (!anyNonFinite) return;
    for (size_t i = 0; i < count; ++i) {
        if (std::isfinite(latitudes[i]) && std::isfinite(longitudes[i])) continue;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        out[i] = UtmCoordinates{nan, nan};
    }
}

}  // namespace

UtmCoordinates LatLonToUtm(double latitude, double longitude) {
    UtmCoordinates result;
    ProjectBlock(&latitude, &longitude, &result, 1);
    return result;
}

void LatLonToUtm(const double* latitudes, const double* longitudes, UtmCoordinates* out, size_t count) {
    for (size_t first = 0; first < count; first += kBlockPoints)
        ProjectBlock(latitudes + first, longitudes + first, out + first, std::min(kBlockPoints, count - first));
}
