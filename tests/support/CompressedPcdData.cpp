/*
 * Packs column data with LZF behind an eight-byte header of two sizes, and reads the first of
 * these back.
 */
#include "support/CompressedPcdData.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

extern "C" {
#include <lzf.h>
}

std::string CompressedPcdData(const std::string& columns) {
    // Room for data that does not compress, which LZF lets grow a little.
    std::vector<char> packed(columns.size() + columns.size() / 16 + 64);
    const unsigned packedSize = lzf_compress(columns.data(), static_cast<unsigned>(columns.size()), packed.data(),
                                             static_cast<unsigned>(packed.size()));
    // lzf_compress returns 0 when the result does not fit the buffer.
    if (packedSize == 0)
        throw std::runtime_error("LZF could not compress " + std::to_string(columns.size()) + " bytes");
    const uint32_t sizes[2] = {packedSize, static_cast<uint32_t>(columns.size())};
    return std::string(reinterpret_cast<const char*>(sizes), sizeof sizes) + std::string(packed.data(), packedSize);
}

unsigned CompressedPcdSize(const std::string& data) {
    uint32_t packedSize = 0;
    // Copied because string data need not be aligned for uint32_t; the data must hold at least
    // four bytes.
    std::memcpy(&packedSize, data.data(), sizeof packedSize);
    return packedSize;
}
