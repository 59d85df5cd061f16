#include "panorama/RgbaRows.h"

#include <cstring>

#include "formats/CameraImageFormat.h"

void BgrRowsToRgba(const uint8_t* rows, int32_t width, int32_t height, uint8_t* rgba) {
    const size_t stride = CameraRowBytes(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = rows + static_cast<size_t>(y) * stride;
        uint8_t* out = rgba + static_cast<size_t>(y) * width * 4;
        int32_t x = 0;
        // Four bytes at a time, the fourth the next pixel's; the row's last pixel alone,
        // so that no read passes the row.
        for (; x + 1 < width; ++x) {
            uint32_t bgrn;
            std::memcpy(&bgrn, in + 3 * x, 4);
            const uint32_t b = bgrn & 0xffu, g = (bgrn >> 8) & 0xffu, r = (bgrn >> 16) & 0xffu;
            const uint32_t pixel = r | (g << 8) | (b << 16) | 0xff000000u;
            std::memcpy(out + 4 * x, &pixel, 4);
        }
        for (; x < width; ++x) {
            out[4 * x] = in[3 * x + 2];
            out[4 * x + 1] = in[3 * x + 1];
            out[4 * x + 2] = in[3 * x];
            out[4 * x + 3] = 0xff;
        }
    }
}
