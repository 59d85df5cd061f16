#pragma once
#include <opencv2/core.hpp>

// The rectangle `area` of the X screen of $DISPLAY as a BGR image, read straight from
// the server: milliseconds where CaptureScreen's xwd takes a tenth of a second or
// more, so that a test can watch the picture change. Empty when it cannot be read.
cv::Mat ReadScreenArea(const cv::Rect& area);
