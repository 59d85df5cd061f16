/*
 * Builds a PNG in memory as one growing string: signature, IHDR, a single IDAT and IEND. The
 * pixels are first turned into filtered RGB rows, then compressed straight into the string where
 * the IDAT data belongs, which saves a copy. CloseChunk fills in the length and adds the checksum
 * once the data size is known.
 */
#include "tools/feed/record/FastPng.h"

#include <libdeflate.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint8_t kUpFilter = 2;

// The shifts are 24, 16, 8 and 0, highest byte first: 1920 (0x780) becomes 00 00 07 80. The four
// bytes must already exist in `out`.
void PutBigEndian(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// Appends a chunk of `type` whose data already sits at the end of `out` (`size` bytes),
// with its length before it reserved by the caller at `at`.
void CloseChunk(std::string& out, size_t at, size_t size) {
    PutBigEndian(out, at, static_cast<uint32_t>(size));
    // The checksum covers the type and the data but not the length, hence the start at `at` + 4
    // and the 4 extra bytes.
    const uint32_t crc = libdeflate_crc32(0, out.data() + at + 4, 4 + size);
    out.resize(out.size() + 4);
    PutBigEndian(out, out.size() - 4, crc);
}

void AppendChunk(std::string& out, const char* type, const std::string& data) {
    const size_t at = out.size();
    out.append(4, '\0').append(type, 4).append(data);
    CloseChunk(out, at, data.size());
}

// The rows as PNG stores them: a filter byte, then RGB, each byte less the one above it.
std::vector<uint8_t> UpFilteredRgb(const cv::Mat& bgr) {
    const size_t rowBytes = static_cast<size_t>(bgr.cols) * 3;
    // One filter byte goes before each row: a width of 4 gives 13 bytes a row, so row 2 starts at
    // byte 26.
    std::vector<uint8_t> rows((rowBytes + 1) * static_cast<size_t>(bgr.rows));
    for (int y = 0; y < bgr.rows; ++y) {
        uint8_t* out = &rows[(rowBytes + 1) * static_cast<size_t>(y)];
        *out++ = kUpFilter;
        const uint8_t* pixel = bgr.ptr(y);
        // The first row has none above it, and PNG then takes the row above as zeros, so its bytes
        // are stored as they are.
        const uint8_t* above = y > 0 ? bgr.ptr(y - 1) : nullptr;
        for (size_t x = 0; x < rowBytes; x += 3) {
            const uint8_t r = pixel[x + 2], g = pixel[x + 1], b = pixel[x];
            // The difference wraps modulo 256: 10 below 250 is stored as 16, and the reader gets
            // 250 + 16 = 266, which is 10 again.
            out[x] = above ? static_cast<uint8_t>(r - above[x + 2]) : r;
            out[x + 1] = above ? static_cast<uint8_t>(g - above[x + 1]) : g;
            out[x + 2] = above ? static_cast<uint8_t>(b - above[x]) : b;
        }
    }
    return rows;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

std::string FastPng(const cv::Mat& bgr) {
    if (bgr.empty() || bgr.type() != CV_8UC3) throw std::runtime_error("not an 8-bit BGR image");
    const std::vector<uint8_t> rows = UpFilteredRgb(bgr);
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) throw std::runtime_error("no memory for the compressor");
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rows.size());
    // A PNG chunk length may not exceed 2^31 - 1; testing the bound also keeps the cast to 32 bits
    // in CloseChunk exact.
    if (bound > INT32_MAX) throw std::runtime_error("the image is too large for one PNG chunk");

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header(13, '\0');
    PutBigEndian(header, 0, static_cast<uint32_t>(bgr.cols));
    PutBigEndian(header, 4, static_cast<uint32_t>(bgr.rows));
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB; compression, filter method and interlace stay 0
    AppendChunk(png, "IHDR", header);

    const size_t at = png.size();
    png.append(4, '\0').append("IDAT", 4);
    // Room for the length, the type and the worst case of the data; the string is cut to the real
    // size before CloseChunk, which appends the checksum at the end.
    png.resize(at + 8 + bound);
    const size_t size = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), &png[at + 8], bound);
    if (size == 0) throw std::runtime_error("the compressed rows did not fit their bound");
    png.resize(at + 8 + size);
    CloseChunk(png, at, size);
    AppendChunk(png, "IEND", "");
    return png;
}
