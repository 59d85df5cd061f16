#pragma once
#include <functional>
#include <opencv2/core.hpp>
#include <string>

// The whole X screen of $DISPLAY as a BGR image (empty when it cannot be captured),
// also written to the PNG path when one is given, so that a person can look at it.
cv::Mat CaptureScreen(const std::string& pngPath = "");

// The screen once `shows` holds for it (looked at every 200 ms), or after `seconds`;
// written to BUILD_DIR/<name>.png for a person to look at. Empty when no capture worked.
cv::Mat ScreenOnce(const std::string& name, const std::function<bool(const cv::Mat&)>& shows, double seconds = 20);

// Fraction of pixels in the rectangle whose colour lies within `tolerance` of `bgr`.
double FractionNear(const cv::Mat& image, const cv::Rect& area, const cv::Scalar& bgr, double tolerance);

// Pixels in the rectangle of a BGR image that stand out from a dark background: some
// channel above 30.
int LitPixels(const cv::Mat& image, const cv::Rect& area);
