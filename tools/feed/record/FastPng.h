#pragma once
#include <opencv2/core.hpp>
#include <string>

// An 8-bit BGR image as a PNG file, made for speed: every row with the Up filter, the
// whole in one IDAT compressed by libdeflate at level 1. Any PNG reader takes it (the
// pixels are exact); on photographs it is about as small as libpng's level 1 with its
// adaptive filters (1 % larger) and several times faster, which lets four 1920 x 1200
// cameras at 10 Hz be recorded on a few cores.
// Throws std::runtime_error saying why when the image cannot be encoded.
std::string FastPng(const cv::Mat& bgr);
