/*
 * Grabs the X screen through the external programs xwd and convert and measures colours in the
 * result. CaptureScreen takes one picture, ScreenOnce repeats that until a test's condition holds,
 * and the two pixel counters examine a rectangle of such a picture.
 */
#include "support/Screen.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <thread>

cv::Mat CaptureScreen(const std::string& pngPath) {
    const std::string path = pngPath.empty() ? "/tmp/korvane-screen-" + std::to_string(getpid()) + ".png" : pngPath;
    const std::string command = "xwd -root -silent | convert xwd:- '" + path + "'";
    // xwd looks at every window on the screen, and a window that another test closes
    // meanwhile makes it fail with BadWindow: the capture is taken again.
    bool captured = false;
    for (int attempt = 0; attempt < 5 && !captured; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The status of the pipeline is that of convert, which fails in turn when xwd hands it no
        // image.
        captured = std::system(command.c_str()) == 0;
    }
    if (!captured) return {};
    cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    if (pngPath.empty()) std::remove(path.c_str());
    return image;
}

cv::Mat ScreenOnce(const std::string& name, const std::function<bool(const cv::Mat&)>& shows, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    cv::Mat shot;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shot = CaptureScreen();
    } while (!shot.empty() && !shows(shot) && std::chrono::steady_clock::now() < end);
    // The last picture is saved and returned even when time ran out before `shows` held, so a
    // caller that cares has to check it again.
    if (!shot.empty()) cv::imwrite(std::string(BUILD_DIR) + "/" + name + ".png", shot);
    return shot;
}

double FractionNear(const cv::Mat& image, const cv::Rect& area, const cv::Scalar& bgr, double tolerance) {
    // Clipping takes the part outside the image out of the divisor too: a 10x10 area half outside
    // with 25 near pixels gives 25 / 50 = 0.5.
    const cv::Mat region = image(area & cv::Rect(0, 0, image.cols, image.rows));
    if (region.empty()) return 0.0;
    int near = 0;
    for (int y = 0; y < region.rows; ++y) {
        for (int x = 0; x < region.cols; ++x) {
            const cv::Vec3b p = region.at<cv::Vec3b>(y, x);
            if (std::abs(p[0] - bgr[0]) <= tolerance && std::abs(p[1] - bgr[1]) <= tolerance &&
                std::abs(p[2] - bgr[2]) <= tolerance)
                ++near;
        }
    }
    return static_cast<double>(near) / (region.rows * region.cols);
}

int LitPixels(const cv::Mat& image, const cv::Rect& area) {
    int lit = 0;
    // Nothing is clipped here, unlike in FractionNear: OpenCV throws when the area reaches outside
    // the image.
    const cv::Mat part = image(area);
    for (int y = 0; y < part.rows; ++y) {
        for (int x = 0; x < part.cols; ++x) {
            const cv::Vec3b p = part.at<cv::Vec3b>(y, x);
            if (std::max({p[0], p[1], p[2]}) > 30) ++lit;
        }
    }
    return lit;
}
