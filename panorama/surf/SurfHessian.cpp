#include "panorama/surf/SurfHessian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/core/utility.hpp>

namespace surf {

namespace {

// Geometry of the three box filters of one layer. Lobes are `lobe` pixels
// long; Dxx and Dyy are `band` pixels wide and Dxy has a `gap` between its
// quadrants. In octave o these are the 9-pixel filter's parts scaled by 2^o
// so that every span in an octave has the same parity: odd spans centre on
// the sample pixel, even ones on the corner half a pixel up and left of it.
struct BoxFilter {
    int lobe;
    int size;  // L = 3 * lobe
    int band;
    int cross;  // side of the Dxy footprint: 2 * lobe + gap

    BoxFilter(int octave, int layer) {
        const int step = 1 << octave;
        lobe = (3 + 2 * layer) * step;
        size = 3 * lobe;
        band = 2 * lobe - step;
        cross = 2 * lobe + step;
    }
};

struct SecondDerivatives {
    float dxx;
    float dyy;
    float dxy;
};

// The corners of one box at the first sample of a row; sample c of the row reads them
// c * step entries further on.
struct BoxCorners {
    const uint32_t* topLeft;
    const uint32_t* topRight;
    const uint32_t* bottomLeft;
    const uint32_t* bottomRight;

    BoxCorners(const IntegralImage& image, int x0, int y0, int x1, int y1)
        : topLeft(image.Row(y0) + x0),
          topRight(image.Row(y0) + x1),
          bottomLeft(image.Row(y1) + x0),
          bottomRight(image.Row(y1) + x1) {}

    // Modulo 2^32, as the table itself.
    uint32_t SumAt(size_t i) const { return bottomRight[i] - bottomLeft[i] - topRight[i] + topLeft[i]; }
};

// The eight boxes of the three filters at pixel (x, y): Dxx's whole band and its middle
// lobe, Dyy's likewise, and Dxy's four quadrants, the two added ones first.
std::array<BoxCorners, 8> BoxesAt(const IntegralImage& image, const BoxFilter& f, int x, int y) {
    const int l = f.lobe;
    const int along = x - f.size / 2, across = y - f.band / 2;
    const int alongY = y - f.size / 2, acrossX = x - f.band / 2;
    const int x0 = x - f.cross / 2, y0 = y - f.cross / 2;
    const int x1 = x0 + f.cross, y1 = y0 + f.cross;
    return {BoxCorners(image, along, across, along + f.size, across + f.band),
            BoxCorners(image, along + l, across, along + 2 * l, across + f.band),
            BoxCorners(image, acrossX, alongY, acrossX + f.band, alongY + f.size),
            BoxCorners(image, acrossX, alongY + l, acrossX + f.band, alongY + 2 * l),
            BoxCorners(image, x0, y0, x0 + l, y0 + l),
            BoxCorners(image, x1 - l, y1 - l, x1, y1),
            BoxCorners(image, x1 - l, y0, x1, y0 + l),
            BoxCorners(image, x0, y1 - l, x0 + l, y1)};
}

float NormOf(const BoxFilter& f) {
    return 1.0f / (static_cast<float>(f.size) * static_cast<float>(f.size));
}

// The derivatives at the sample `i` entries on from the boxes' corners.
inline SecondDerivatives DerivativesAt(const std::array<BoxCorners, 8>& boxes, size_t i, float norm) {
    const auto value = [norm](uint32_t sum) { return static_cast<float>(static_cast<int32_t>(sum)) * norm; };
    return {value(boxes[0].SumAt(i) - 3u * boxes[1].SumAt(i)), value(boxes[2].SumAt(i) - 3u * boxes[3].SumAt(i)),
            value(boxes[4].SumAt(i) + boxes[5].SumAt(i) - boxes[6].SumAt(i) - boxes[7].SumAt(i))};
}

SecondDerivatives BoxDerivatives(const IntegralImage& image, const BoxFilter& f, int x, int y) {
    return DerivativesAt(BoxesAt(image, f, x, y), 0, NormOf(f));
}

// The responses of `count` samples `step` pixels apart. With kContiguous (step 1) the
// compiler makes vector code of the loop, which is most of the detector's time at the
// first octave; with AVX2 where the processor has it.
template <bool kContiguous>
__attribute__((target_clones("avx2", "default"))) void RowResponses(const std::array<BoxCorners, 8>& boxes, int count,
                                                                    int step, float norm, float* out) {
    for (int c = 0; c < count; ++c) {
        const SecondDerivatives d = DerivativesAt(boxes, static_cast<size_t>(c) * (kContiguous ? 1 : step), norm);
        out[c] = d.dxx * d.dyy - 0.81f * d.dxy * d.dxy;
    }
}

// The sample grid of one octave: pixel (i * step, j * step) for grid indices
// in [first, first + count), limited to where the octave's largest filter fits.
struct OctaveGrid {
    int step;
    int firstX, countX;
    int firstY, countY;

    OctaveGrid(int octave, int largestSize, int width, int height) {
        step = 1 << octave;
        const int before = largestSize / 2;
        const int after = largestSize - before;
        firstX = (before + step - 1) / step;
        firstY = firstX;
        countX = std::max(0, (width - after) / step - firstX + 1);
        countY = std::max(0, (height - after) / step - firstY + 1);
    }
};

// Solves the 3 x 3 system a * x = b by Cramer's rule; false when singular.
bool Solve3(const double a[3][3], const double b[3], double x[3]) {
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (std::abs(det) < 1e-12) return false;
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) m[r][k] = (k == c) ? b[r] : a[r][k];
        x[c] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
               det;
    }
    return true;
}

class OctaveDetector {
public:
    OctaveDetector(const IntegralImage& image, const HessianSettings& settings, int octave,
                   std::vector<float>& responseStorage)
        : image(image),
          settings(settings),
          octave(octave),
          layerCount(settings.layersPerOctave + 2),
          grid(octave, BoxFilter(octave, layerCount - 1).size, image.Width(), image.Height()),
          planeSize(static_cast<size_t>(grid.countX) * grid.countY),
          responses(responseStorage) {
        responses.resize(planeSize * layerCount);
    }

    bool HasInterior() const { return grid.countX >= 3 && grid.countY >= 3; }

    void ComputeResponses() {
        cv::parallel_for_(cv::Range(0, layerCount * grid.countY), [&](const cv::Range& range) {
            for (int index = range.start; index < range.end; ++index)
                ComputeRow(index / grid.countY, index % grid.countY);
        });
    }

    // Appends the interpolated maxima of the middle layers to `points`.
    void FindMaxima(std::vector<InterestPoint>& points) const {
        const int middleLayers = settings.layersPerOctave;
        const int innerRows = grid.countY - 2;
        std::vector<std::vector<InterestPoint>> perRow(static_cast<size_t>(middleLayers) * innerRows);
        cv::parallel_for_(cv::Range(0, middleLayers * innerRows), [&](const cv::Range& range) {
            for (int index = range.start; index < range.end; ++index)
                ScanRow(1 + index / innerRows, 1 + index % innerRows, perRow[index]);
        });
        for (const std::vector<InterestPoint>& row : perRow) points.insert(points.end(), row.begin(), row.end());
    }

private:
    float At(int layer, int row, int column) const {
        return responses[layer * planeSize + static_cast<size_t>(row) * grid.countX + column];
    }

    void ComputeRow(int layer, int row) {
        const BoxFilter filter(octave, layer);
        const int y = (grid.firstY + row) * grid.step;
        float* out = responses.data() + layer * planeSize + static_cast<size_t>(row) * grid.countX;
        const std::array<BoxCorners, 8> boxes = BoxesAt(image, filter, grid.firstX * grid.step, y);
        const float norm = NormOf(filter);
        if (grid.step == 1) {
            RowResponses<true>(boxes, grid.countX, 1, norm, out);
        } else {
            RowResponses<false>(boxes, grid.countX, grid.step, norm, out);
        }
    }

    // Marks the row's samples above the threshold that exceed their 26 neighbours. Ties
    // between equal neighbours go to the one met first in (layer, row, column) order, so
    // a plateau still yields exactly one point. Without branches, so that the compiler
    // makes vector code of it: at a low threshold most samples pass it, and a branch per
    // comparison would be mispredicted half the time.
    __attribute__((target_clones("avx2", "default"))) void MarkMaxima(int layer, int row, uint8_t* marks) const {
        const float threshold = static_cast<float>(settings.threshold);
        const float* line = responses.data() + layer * planeSize + static_cast<size_t>(row) * grid.countX;
        const float* below = line - planeSize;
        const float* above = line + planeSize;
        const ptrdiff_t down = grid.countX;
        const int count = grid.countX;  // a local: stores through `marks` may alias the grid
        for (int c = 1; c + 1 < count; ++c) {
            const float v = line[c];
            int keep = v > threshold;
            keep &= (v > line[c - 1]) & (v >= line[c + 1]);
            keep &= (v > line[c - down - 1]) & (v > line[c - down]) & (v > line[c - down + 1]);
            keep &= (v >= line[c + down - 1]) & (v >= line[c + down]) & (v >= line[c + down + 1]);
            for (const ptrdiff_t r : {-down, ptrdiff_t{0}, down}) {
                keep &= (v > below[c + r - 1]) & (v > below[c + r]) & (v > below[c + r + 1]);
                keep &= (v >= above[c + r - 1]) & (v >= above[c + r]) & (v >= above[c + r + 1]);
            }
            marks[c] = static_cast<uint8_t>(keep);
        }
    }

    void ScanRow(int layer, int row, std::vector<InterestPoint>& found) const {
        std::vector<uint8_t> marks(grid.countX, 0);
        MarkMaxima(layer, row, marks.data());
        const float* line = responses.data() + layer * planeSize + static_cast<size_t>(row) * grid.countX;
        for (int column = 1; column + 1 < grid.countX; ++column) {
            if (marks[column]) Interpolate(layer, row, column, line[column], found);
        }
    }

    // Fits a quadratic to the 3 x 3 x 3 neighbourhood and moves the point to
    // its peak; a peak more than half a step away belongs to another sample.
    void Interpolate(int layer, int row, int column, float value, std::vector<InterestPoint>& found) const {
        auto v = [&](int dl, int dr, int dc) { return static_cast<double>(At(layer + dl, row + dr, column + dc)); };
        const double centre = value;
        const double gradient[3] = {(v(0, 0, 1) - v(0, 0, -1)) / 2, (v(0, 1, 0) - v(0, -1, 0)) / 2,
                                    (v(1, 0, 0) - v(-1, 0, 0)) / 2};
        const double dxx = v(0, 0, 1) + v(0, 0, -1) - 2 * centre;
        const double dyy = v(0, 1, 0) + v(0, -1, 0) - 2 * centre;
        const double dss = v(1, 0, 0) + v(-1, 0, 0) - 2 * centre;
        const double dxy = (v(0, 1, 1) - v(0, 1, -1) - v(0, -1, 1) + v(0, -1, -1)) / 4;
        const double dxs = (v(1, 0, 1) - v(1, 0, -1) - v(-1, 0, 1) + v(-1, 0, -1)) / 4;
        const double dys = (v(1, 1, 0) - v(1, -1, 0) - v(-1, 1, 0) + v(-1, -1, 0)) / 4;
        const double hessian[3][3] = {{dxx, dxy, dxs}, {dxy, dyy, dys}, {dxs, dys, dss}};
        const double negGradient[3] = {-gradient[0], -gradient[1], -gradient[2]};
        double offset[3];
        if (!Solve3(hessian, negGradient, offset)) return;
        if (std::abs(offset[0]) > 0.5 || std::abs(offset[1]) > 0.5 || std::abs(offset[2]) > 0.5) return;

        const int step = grid.step;
        const int px = (grid.firstX + column) * step;
        const int py = (grid.firstY + row) * step;
        const BoxFilter filter(octave, layer);
        const SecondDerivatives d = BoxDerivatives(image, filter, px, py);
        // Even-sized filters are centred half a pixel up and left of the sample.
        const float centring = (step > 1) ? -0.5f : 0.0f;
        InterestPoint point;
        point.x = static_cast<float>((px + offset[0] * step) + centring);
        point.y = static_cast<float>((py + offset[1] * step) + centring);
        // Filter sizes grow by 6 * step per layer.
        point.filterSize = static_cast<float>(filter.size + offset[2] * 6 * step);
        point.response = value;
        point.laplacian = (d.dxx + d.dyy >= 0) ? 1 : -1;
        point.octave = octave;
        found.push_back(point);
    }

    const IntegralImage& image;
    const HessianSettings& settings;
    const int octave;
    const int layerCount;
    const OctaveGrid grid;
    const size_t planeSize;
    std::vector<float>& responses;
};

}  // namespace

std::vector<InterestPoint> FindInterestPoints(const IntegralImage& image, const HessianSettings& settings) {
    std::vector<InterestPoint> points;
    std::vector<float> responses;
    for (int octave = 0; octave < settings.octaves; ++octave) {
        OctaveDetector detector(image, settings, octave, responses);
        if (!detector.HasInterior()) break;
        detector.ComputeResponses();
        detector.FindMaxima(points);
    }
    return points;
}

}  // namespace surf
