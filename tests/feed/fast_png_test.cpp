// The recorder's PNG files: a real photograph comes back from any reader pixel for pixel.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "support/TestData.h"
#include "tools/feed/record/FastPng.h"

// PNG is lossless, so the decoded image must differ from the input by exactly zero, with no
// tolerance. At width 641 a row is 1923 bytes, and the 1x1 image is a single 3-byte row.
TEST(FastPng, APhotographDecodesToTheSamePixels) {
    const cv::Mat photo = cv::imread(TestDataPath("images/park-4000x3000.jpg"));
    ASSERT_FALSE(photo.empty());
    // Odd sizes, so that no row length is a multiple of anything convenient.
    for (const cv::Size size : {cv::Size(1920, 1200), cv::Size(641, 3), cv::Size(1, 1)}) {
        cv::Mat image;
        cv::resize(photo, image, size, 0, 0, cv::INTER_AREA);
        const std::string png = FastPng(image);
        ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        const cv::Mat back = cv::imdecode(
            cv::Mat(1, static_cast<int>(png.size()), CV_8U, const_cast<char*>(png.data())), cv::IMREAD_UNCHANGED);
        // This check stays ahead of the norm, which throws on operands of different type or size.
        // A failed decode gives an empty Mat of type CV_8UC1 and stops here too.
        ASSERT_EQ(back.type(), CV_8UC3) << size;
        ASSERT_EQ(back.size(), size);
        EXPECT_EQ(cv::norm(back, image, cv::NORM_INF), 0) << size;
    }
}

TEST(FastPng, AnImageThatIsNotEightBitBgrIsRefusedWithItsReason) {
    const struct {
        cv::Mat image;
    } cases[] = {{cv::Mat()}, {cv::Mat(4, 4, CV_8UC1, cv::Scalar(0))}, {cv::Mat(4, 4, CV_16UC3, cv::Scalar(0))}};
    for (const auto& c : cases) {
        try {
            FastPng(c.image);
            // Reached only if nothing was thrown. An exception of another type would escape the
            // handler and fail the test as well.
            ADD_FAILURE() << "accepted type " << c.image.type();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "not an 8-bit BGR image");
        }
    }
}
