#include "panorama/surf/SurfDescriptor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace surf {

namespace {

constexpr float pi = 3.14159265358979f;

struct Haar {
    float dx;
    float dy;
};

// Haar wavelet responses of the square of even side 2 * half whose centre is
// the corner at the top left of pixel (x, y): right half minus left half and
// bottom half minus top half. The square must lie inside the image.
inline Haar HaarInside(const IntegralImage& image, int x, int y, int half) {
    const int x0 = x - half, x1 = x + half;
    const uint32_t* top = image.Row(y - half);
    const uint32_t* mid = image.Row(y);
    const uint32_t* bottom = image.Row(y + half);
    // Nine corners of the four quarters.
    const int32_t left = static_cast<int32_t>(bottom[x] - bottom[x0] - top[x] + top[x0]);
    const int32_t right = static_cast<int32_t>(bottom[x1] - bottom[x] - top[x1] + top[x]);
    const int32_t upper = static_cast<int32_t>(mid[x1] - mid[x0] - top[x1] + top[x0]);
    const int32_t lower = static_cast<int32_t>(bottom[x1] - bottom[x0] - mid[x1] + mid[x0]);
    return {static_cast<float>(right - left), static_cast<float>(lower - upper)};
}

// The same where the square may leave the image: each half is averaged over
// its pixels inside, so the border itself reads as no gradient.
Haar HaarNearBorder(const IntegralImage& image, int x, int y, int half) {
    const int x0 = x - half, y0 = y - half, x1 = x + half, y1 = y + half;
    if (x0 >= 0 && y0 >= 0 && x1 <= image.Width() && y1 <= image.Height()) return HaarInside(image, x, y, half);
    const float fullHalf = 2.0f * static_cast<float>(half) * static_cast<float>(half);
    auto difference = [&](int ax0, int ay0, int ax1, int ay1, int bx0, int by0, int bx1, int by1) {
        int areaA = 0, areaB = 0;
        const int32_t a = image.ClippedBoxSum(ax0, ay0, ax1, ay1, areaA);
        const int32_t b = image.ClippedBoxSum(bx0, by0, bx1, by1, areaB);
        if (areaA == 0 || areaB == 0) return 0.0f;
        return fullHalf * (static_cast<float>(b) / areaB - static_cast<float>(a) / areaA);
    };
    return {difference(x0, y0, x, y1, x, y0, x1, y1), difference(x0, y0, x1, y, x0, y, x1, y1)};
}

// Four lanes, one per whole-pixel position (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1):
// the four responses that HaarBetween interpolates share their rows two by two, so one
// vector load of two adjacent entries from two adjacent rows serves all four.
using Sums = uint32_t __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));

using Pairs = uint64_t __attribute__((vector_size(16)));

inline Sums CornerOfFour(const uint32_t* row, const uint32_t* next, int x) {
    uint64_t here, below;
    std::memcpy(&here, row + x, sizeof here);
    std::memcpy(&below, next + x, sizeof below);
    return reinterpret_cast<Sums>(Pairs{here, below});
}

// HaarInside at the four positions, weighted by `w` and added up in the order of the
// scalar sum, so the result is the same to the bit.
inline Haar HaarOfFourInside(const IntegralImage& image, int x, int y, int half, Floats w) {
    const int x0 = x - half, x1 = x + half;
    const uint32_t* top = image.Row(y - half);
    const uint32_t* mid = image.Row(y);
    const uint32_t* bottom = image.Row(y + half);
    const uint32_t* topNext = image.Row(y - half + 1);
    const uint32_t* midNext = image.Row(y + 1);
    const uint32_t* bottomNext = image.Row(y + half + 1);
    const Sums t0 = CornerOfFour(top, topNext, x0), t = CornerOfFour(top, topNext, x),
               t1 = CornerOfFour(top, topNext, x1);
    const Sums m0 = CornerOfFour(mid, midNext, x0), m1 = CornerOfFour(mid, midNext, x1);
    const Sums b0 = CornerOfFour(bottom, bottomNext, x0), b = CornerOfFour(bottom, bottomNext, x),
               b1 = CornerOfFour(bottom, bottomNext, x1);
    const Sums left = b - b0 - t + t0;
    const Sums right = b1 - b - t1 + t;
    const Sums upper = m1 - m0 - t1 + t0;
    const Sums lower = b1 - b0 - m1 + m0;
    const Floats dx = w * __builtin_convertvector(reinterpret_cast<Ints>(right - left), Floats);
    const Floats dy = w * __builtin_convertvector(reinterpret_cast<Ints>(lower - upper), Floats);
    return {dx[0] + dx[1] + dx[2] + dx[3], dy[0] + dy[1] + dy[2] + dy[3]};
}

// Haar responses of side `side` centred at the continuous point (x, y), pixel
// centres at integers. Box sums are piecewise bilinear in the box position
// when the side stays fixed, so interpolating the four nearest whole-pixel
// responses gives the exact response of the shifted boxes.
Haar HaarBetween(const IntegralImage& image, float x, float y, int side) {
    const int half = side / 2;
    const float cx = x + 0.5f, cy = y + 0.5f;
    // Wholly outside (or not a number): nothing to measure.
    if (!(cx > -half && cy > -half && cx < image.Width() + half && cy < image.Height() + half)) return {0.0f, 0.0f};
    const float fx = std::floor(cx), fy = std::floor(cy);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float ax = cx - fx, ay = cy - fy;
    const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
    if (ix - half >= 0 && iy - half >= 0 && ix + 1 + half <= image.Width() && iy + 1 + half <= image.Height()) {
        return HaarOfFourInside(image, ix, iy, half, Floats{w00, w10, w01, w11});
    }
    const Haar h00 = HaarNearBorder(image, ix, iy, half);
    const Haar h10 = HaarNearBorder(image, ix + 1, iy, half);
    const Haar h01 = HaarNearBorder(image, ix, iy + 1, half);
    const Haar h11 = HaarNearBorder(image, ix + 1, iy + 1, half);
    return {w00 * h00.dx + w10 * h10.dx + w01 * h01.dx + w11 * h11.dx,
            w00 * h00.dy + w10 * h10.dy + w01 * h01.dy + w11 * h11.dy};
}

int HaarSide(float scale, float sidePerScale) {
    return std::max(2, 2 * static_cast<int>(std::lround(sidePerScale * scale / 2)));
}

// Offsets (in units of the scale) of the samples in the disc of radius 6,
// with their Gaussian weights (sigma = 2).
struct DiscSample {
    int i, j;
    float weight;
};

constexpr int CountDiscSamples() {
    int count = 0;
    for (int j = -6; j <= 6; ++j)
        for (int i = -6; i <= 6; ++i) count += (i * i + j * j < 36) ? 1 : 0;
    return count;
}

constexpr int discSamples = CountDiscSamples();

const std::array<DiscSample, discSamples>& OrientationDisc() {
    static const std::array<DiscSample, discSamples> disc = [] {
        std::array<DiscSample, discSamples> samples{};
        int k = 0;
        for (int j = -6; j <= 6; ++j)
            for (int i = -6; i <= 6; ++i)
                if (i * i + j * j < 36)
                    samples[k++] = {i, j, std::exp(-static_cast<float>(i * i + j * j) / (2 * 2.0f * 2.0f))};
        return samples;
    }();
    return disc;
}

constexpr int windowSamples = 20;  // 4 sub-regions of 5 samples per side

// Gaussian weight (sigma = 3.3 scales) of descriptor sample (i, j).
const std::array<float, windowSamples * windowSamples>& DescriptorWeights() {
    static const std::array<float, windowSamples* windowSamples> weights = [] {
        std::array<float, windowSamples * windowSamples> w{};
        constexpr float sigma = 3.3f;
        for (int j = 0; j < windowSamples; ++j)
            for (int i = 0; i < windowSamples; ++i) {
                const float u = i - 9.5f, v = j - 9.5f;
                w[j * windowSamples + i] = std::exp(-(u * u + v * v) / (2 * sigma * sigma));
            }
        return w;
    }();
    return weights;
}

}  // namespace

float DominantOrientation(const IntegralImage& image, float x, float y, float scale) {
    const std::array<DiscSample, discSamples>& disc = OrientationDisc();
    struct Vote {
        float angle, dx, dy;
    };
    std::array<Vote, discSamples> votes;
    size_t count = 0;
    const int side = HaarSide(scale, 4.0f);
    for (const DiscSample& s : disc) {
        const Haar h = HaarBetween(image, x + s.i * scale, y + s.j * scale, side);
        if (h.dx == 0.0f && h.dy == 0.0f) continue;
        votes[count++] = {std::atan2(h.dy, h.dx), s.weight * h.dx, s.weight * h.dy};
    }
    if (count == 0) return 0.0f;
    std::sort(votes.begin(), votes.begin() + count, [](const Vote& a, const Vote& b) { return a.angle < b.angle; });

    // A window of pi/3 opens at each vote in turn and slides round the
    // circle; indices past `count` are the votes again, 2 pi further on, so
    // the window can wrap past pi.
    constexpr float window = pi / 3;
    auto angleOf = [&](size_t k) { return votes[k % count].angle + (k >= count ? 2 * pi : 0.0f); };
    float sumX = 0, sumY = 0, bestX = 0, bestY = 0, bestLength = -1;
    size_t end = 0;  // one past the last vote in the window
    for (size_t start = 0; start < count; ++start) {
        while (end < start + count && angleOf(end) < votes[start].angle + window) {
            sumX += votes[end % count].dx;
            sumY += votes[end % count].dy;
            ++end;
        }
        const float length = sumX * sumX + sumY * sumY;
        if (length > bestLength) {
            bestLength = length;
            bestX = sumX;
            bestY = sumY;
        }
        sumX -= votes[start].dx;
        sumY -= votes[start].dy;
    }
    return std::atan2(bestY, bestX);
}

void Describe(const IntegralImage& image, float x, float y, float scale, float orientation, bool extended,
              float* descriptor) {
    const std::array<float, windowSamples* windowSamples>& weights = DescriptorWeights();
    const float c = std::cos(orientation), s = std::sin(orientation);
    const int side = HaarSide(scale, 2.0f);
    const int valuesPerRegion = extended ? 8 : 4;
    std::fill(descriptor, descriptor + 16 * valuesPerRegion, 0.0f);
    for (int j = 0; j < windowSamples; ++j) {
        const float v = (j - 9.5f) * scale;
        for (int i = 0; i < windowSamples; ++i) {
            const float u = (i - 9.5f) * scale;
            const Haar h = HaarBetween(image, x + c * u - s * v, y + s * u + c * v, side);
            const float w = weights[j * windowSamples + i];
            // The responses turned into the window's own axes.
            const float du = w * (c * h.dx + s * h.dy);
            const float dv = w * (-s * h.dx + c * h.dy);
            float* region = descriptor + ((j / 5) * 4 + i / 5) * valuesPerRegion;
            if (!extended) {
                region[0] += du;
                region[1] += dv;
                region[2] += std::abs(du);
                region[3] += std::abs(dv);
            } else {
                float* byU = region + (dv >= 0 ? 0 : 2);
                byU[0] += du;
                byU[1] += std::abs(du);
                float* byV = region + (du >= 0 ? 4 : 6);
                byV[0] += dv;
                byV[1] += std::abs(dv);
            }
        }
    }
    const int length = 16 * valuesPerRegion;
    double norm = 0;
    for (int k = 0; k < length; ++k) norm += static_cast<double>(descriptor[k]) * descriptor[k];
    if (norm > 0) {
        const float inverse = static_cast<float>(1.0 / std::sqrt(norm));
        for (int k = 0; k < length; ++k) descriptor[k] *= inverse;
    }
}

}  // namespace surf
