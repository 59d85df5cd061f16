#include "panorama/surf/SurfHessian.h"

#include <algorithm>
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

SecondDerivatives BoxDerivatives(const IntegralImage& image, const BoxFilter& f, int x, int y) {
    const int l = f.lobe;
    const int along = x - f.size / 2;
    const int across = y - f.band / 2;
    const int32_t dxx = image.BoxSum(along, across, along + f.size, across + f.band) -
                        3 * image.BoxSum(along + l, across, along + 2 * l, across + f.band);
    const int alongY = y - f.size / 2;
    const int acrossX = x - f.band / 2;
    const int32_t dyy = image.BoxSum(acrossX, alongY, acrossX + f.band, alongY + f.size) -
                        3 * image.BoxSum(acrossX, alongY + l, acrossX + f.band, alongY + 2 * l);
    const int x0 = x - f.cross / 2;
    const int y0 = y - f.cross / 2;
    const int x1 = x0 + f.cross;
    const int y1 = y0 + f.cross;
    const int32_t dxy = image.BoxSum(x0, y0, x0 + l, y0 + l) + image.BoxSum(x1 - l, y1 - l, x1, y1) -
                        image.BoxSum(x1 - l, y0, x1, y0 + l) - image.BoxSum(x0, y1 - l, x0 + l, y1);
    const float norm = 1.0f / (static_cast<float>(f.size) * static_cast<float>(f.size));
    return {dxx * norm, dyy * norm, dxy * norm};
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
        for (int column = 0; column < grid.countX; ++column) {
            const SecondDerivatives d = BoxDerivatives(image, filter, (grid.firstX + column) * grid.step, y);
            out[column] = d.dxx * d.dyy - 0.81f * d.dxy * d.dxy;
        }
    }

    // Ties between equal neighbours go to the one met first in (layer, row,
    // column) order, so a plateau still yields exactly one point.
    bool IsLocalMaximum(int layer, int row, int column, float value) const {
        for (int dl = -1; dl <= 1; ++dl)
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    if (dl == 0 && dr == 0 && dc == 0) continue;
                    const float neighbour = At(layer + dl, row + dr, column + dc);
                    const bool earlier = dl < 0 || (dl == 0 && (dr < 0 || (dr == 0 && dc < 0)));
                    if (earlier ? neighbour >= value : neighbour > value) return false;
                }
        return true;
    }

    void ScanRow(int layer, int row, std::vector<InterestPoint>& found) const {
        const float threshold = static_cast<float>(settings.threshold);
        const float* line = responses.data() + layer * planeSize + static_cast<size_t>(row) * grid.countX;
        for (int column = 1; column + 1 < grid.countX; ++column) {
            const float value = line[column];
            if (value > threshold && IsLocalMaximum(layer, row, column, value))
                Interpolate(layer, row, column, value, found);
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
