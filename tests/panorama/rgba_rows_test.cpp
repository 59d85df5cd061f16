// The camera rows turned into RGBA outside GL are texel for texel what GL itself makes of
// them in an RGBA texture: checked on a real context, for rows with and without fill bytes.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "gfx/GlHolders.h"
#include "panorama/RgbaRows.h"
#include "support/GlContext.h"

namespace {

// What GL stores for the rows as GL_BGR into GL_RGBA, read back as RGBA bytes.
std::vector<uint8_t> ConvertedByGl(const std::vector<uint8_t>& rows, int width, int height) {
    const Texture texture;
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

}  // namespace

TEST(RgbaRows, AreWhatGlMakesOfTheCameraRows) {
    GlContext gl;
    ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
    struct Case {
        int width, height;
    };
    // 1, 2 and 50 pixels leave fill bytes at each row's end; 64 leaves none.
    for (const Case& c : {Case{1, 3}, Case{2, 2}, Case{50, 30}, Case{64, 48}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<uint8_t> rows(static_cast<size_t>(CameraRowBytes(c.width)) * c.height);
        cv::Mat noise(1, static_cast<int>(rows.size()), CV_8U, rows.data());
        cv::randu(noise, 0, 256);
        std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4, 7);
        BgrRowsToRgba(rows.data(), c.width, c.height, rgba.data());
        EXPECT_EQ(rgba, ConvertedByGl(rows, c.width, c.height));
    }
}
