/*
 * Reads the picture back from GL, turns it upright and writes it under a free name; it needs a
 * current GL context on the calling thread.
 */
#include "app/Screenshot.h"

#include <GL/glew.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

#include "config/Variant.h"

namespace {

std::string Stem(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(variant::kProgramName) + "-" + stamp;
}

}  // namespace

std::string ScreenshotName(std::time_t when) {
    return Stem(when) + ".png";
}

std::string SaveScreenshot(int width, int height, std::time_t when) {
    if (width <= 0 || height <= 0) return "";
    cv::Mat pixels(height, width, CV_8UC3);
    // The matrix has no padding between rows: at width 5 a row takes 15 bytes, while GL's default
    // alignment of 4 would step 16 and run past the buffer. The default is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL's rows run bottom-up.
    cv::flip(pixels, pixels, 0);

    std::string name = ScreenshotName(when);
    std::error_code error;
    // A check that fails counts as "does not exist" and ends the loop.
    for (int suffix = 2; std::filesystem::exists(name, error); ++suffix) {
        name = Stem(when) + "-" + std::to_string(suffix) + ".png";
    }
    try {
        if (!cv::imwrite(name, pixels)) return "";
    } catch (const cv::Exception&) {
        return "";
    }
    return name;
}
