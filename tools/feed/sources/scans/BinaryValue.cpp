/*
 * Reads one number of a given type letter and size from raw bytes and returns it as a double.
 * Callers check the pair with ValidBinaryType first, because ReadBinaryValue does not report a bad
 * one.
 */
#include "tools/feed/sources/scans/BinaryValue.h"

#include <cstring>

namespace {

// Collects the bytes least significant first, so `at` needs no alignment: big-endian 01 02 becomes
// 02 01, which a little-endian host reads as 258. As a double, integers beyond 2^53 may be
// rounded.
template <typename T>
double As(const uint8_t* at, bool bigEndian) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = at[bigEndian ? sizeof(T) - 1 - i : i];
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return static_cast<double>(value);
}

}  // namespace

bool ValidBinaryType(char type, size_t size) {
    if (type == 'F') return size == 4 || size == 8;
    return (type == 'I' || type == 'U') && (size == 1 || size == 2 || size == 4 || size == 8);
}

double ReadBinaryValue(const uint8_t* at, char type, size_t size, bool bigEndian) {
    if (type == 'F') return size == 4 ? As<float>(at, bigEndian) : As<double>(at, bigEndian);
    if (type == 'I') {
        switch (size) {
            case 1:
                return As<int8_t>(at, bigEndian);
            case 2:
                return As<int16_t>(at, bigEndian);
            case 4:
                return As<int32_t>(at, bigEndian);
            default:
                return As<int64_t>(at, bigEndian);
        }
    }
    switch (size) {
        case 1:
            return As<uint8_t>(at, bigEndian);
        case 2:
            return As<uint16_t>(at, bigEndian);
        case 4:
            return As<uint32_t>(at, bigEndian);
        // Any size other than 1, 2 or 4 lands here and reads 8 bytes.
        default:
            return As<uint64_t>(at, bigEndian);
    }
}
