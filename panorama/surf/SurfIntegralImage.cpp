/*
 * Builds the table in two parallel passes, the column pass starting only once the row pass has
 * filled every row. Boxes that may overhang the image are clipped before the four-entry lookup.
 */
#include "panorama/surf/SurfIntegralImage.h"

#include <algorithm>
#include <opencv2/core/utility.hpp>

namespace surf {

IntegralImage::IntegralImage(const cv::Mat& gray)
    : width(gray.cols),
      height(gray.rows),
      stride(static_cast<size_t>(gray.cols) + 1),
      sums(stride * (static_cast<size_t>(gray.rows) + 1), 0u) {
    CV_Assert(gray.type() == CV_8UC1);
    // Prefix sums along each row, then down each column; both passes split
    // into independent stripes.
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uint8_t* pixels = gray.ptr<uint8_t>(y);
            // Image row y fills table row y + 1. Row 0 and column 0 stay zero, so boxes at the top
            // or left edge need no special case.
            uint32_t* out = sums.data() + (static_cast<size_t>(y) + 1) * stride;
            uint32_t running = 0;
            for (int x = 0; x < width; ++x) {
                running += pixels[x];
                out[x + 1] = running;
            }
        }
    });
    constexpr int stripeWidth = 256;
    // The table has width + 1 columns, rounded up to whole stripes: width 255 gives one, 256 gives
    // two.
    const int stripes = (width + stripeWidth) / stripeWidth;
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            const size_t begin = static_cast<size_t>(stripe) * stripeWidth;
            const size_t end = std::min(begin + stripeWidth, stride);
            // Top to bottom, since each row adds the finished one above it.
            for (int y = 1; y <= height; ++y) {
                const uint32_t* above = sums.data() + (static_cast<size_t>(y) - 1) * stride;
                uint32_t* row = sums.data() + static_cast<size_t>(y) * stride;
                for (size_t x = begin; x < end; ++x) row[x] += above[x];
            }
        }
    });
}

int32_t IntegralImage::ClippedBoxSum(int x0, int y0, int x1, int y1, int& area) const {
    x0 = std::clamp(x0, 0, width);
    x1 = std::clamp(x1, 0, width);
    y0 = std::clamp(y0, 0, height);
    y1 = std::clamp(y1, 0, height);
    // Nothing of the box is left inside; area 0 tells this from a black box, whose sum is also 0.
    if (x1 <= x0 || y1 <= y0) {
        area = 0;
        return 0;
    }
    area = (x1 - x0) * (y1 - y0);
    return BoxSum(x0, y0, x1, y1);
}

}  // namespace surf
