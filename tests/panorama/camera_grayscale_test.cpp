#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "formats/CameraImageFormat.h"
#include "panorama/CameraGrayscale.h"
#include "tools/feed/core/CameraPayload.h"

namespace {

// Row for row in buffer order: the gray picture is the image upside down, whatever fill
// bytes end its rows (widths 1, 2, 3 carry 1, 2, 3 of them; 4 and 1920 none).
TEST(CameraGrayscale, FollowsThePaddedRowsOfThePayload) {
    for (const int width : {1, 2, 3, 4, 5, 7, 1920}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 9;
        cv::Mat image(height, width, CV_8UC3);
        cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
        const std::vector<uint8_t> payload = EncodeCameraPayload(image);
        ASSERT_EQ(payload.size(), kCameraHeaderBytes + CameraRowBytes(width) * height);

        cv::Mat gray;
        CameraGrayscale(payload.data() + kCameraHeaderBytes, width, height, gray);
        cv::Mat expected;
        cv::cvtColor(image, expected, cv::COLOR_BGR2GRAY);
        cv::flip(expected, expected, 0);
        ASSERT_EQ(gray.size(), expected.size());
        EXPECT_EQ(cv::norm(gray, expected, cv::NORM_INF), 0);
    }
}

}  // namespace
