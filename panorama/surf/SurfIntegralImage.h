#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace surf {

// Summed-area table of an 8-bit image. Sums are kept modulo 2^32: a box sum
// taken as a difference of four entries is exact whenever the box itself sums
// below 2^32, so any image size works without widening to 64 bits.
class IntegralImage {
public:
    explicit IntegralImage(const cv::Mat& gray);

    int Width() const { return width; }
    int Height() const { return height; }

    // Sum of the pixels in columns [x0, x1) and rows [y0, y1); the box must lie
    // inside the image.
    int32_t BoxSum(int x0, int y0, int x1, int y1) const {
        const uint32_t* top = Row(y0);
        const uint32_t* bottom = Row(y1);
        return static_cast<int32_t>(bottom[x1] - bottom[x0] - top[x1] + top[x0]);
    }

    // Same box clipped to the image; area receives the number of pixels summed.
    int32_t ClippedBoxSum(int x0, int y0, int x1, int y1, int& area) const;

    // Entry (x, y) holds the sum of columns [0, x) and rows [0, y).
    const uint32_t* Row(int y) const { return sums.data() + static_cast<size_t>(y) * stride; }

private:
    int width;
    int height;
    size_t stride;
    std::vector<uint32_t> sums;
};

}  // namespace surf
