/*
 * Wraps the caller's pixels in a matrix header without a copy and converts them; the source is
 * only read, despite the const_cast.
 */
#include "panorama/CameraGrayscale.h"

#include <opencv2/imgproc.hpp>

#include "formats/CameraImageFormat.h"

void CameraGrayscale(const uint8_t* pixels, int32_t width, int32_t height, cv::Mat& gray) {
    const cv::Mat bgr(height, width, CV_8UC3, const_cast<uint8_t*>(pixels), static_cast<size_t>(CameraRowBytes(width)));
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
}
