#pragma once
#include <cstdint>
#include <opencv2/core.hpp>

// The grayscale picture of one camera payload's pixel block (bottom-up BGR rows,
// each padded to a multiple of 4 bytes), row for row in buffer order. The padded
// row length is the step, so widths whose rows carry fill bytes come out unskewed.
void CameraGrayscale(const uint8_t* pixels, int32_t width, int32_t height, cv::Mat& gray);
