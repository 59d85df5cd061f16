#include "panorama/CameraGrayscale.h"

#include <opencv2/imgproc.hpp>

void CameraGrayscale(const uint8_t* pixels, int32_t width, int32_t height, cv::Mat& gray) {
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const cv::Mat bgr(height, width, CV_8UC3, const_cast<uint8_t*>(pixels), rowBytes);
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
}
