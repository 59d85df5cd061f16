#pragma once
#include <string>

// The data section of a binary_compressed PCD file as PCL writes it: the compressed
// and the uncompressed size as little-endian 32-bit integers, then `columns` (every
// field's values one after the other) LZF-compressed. Throws std::runtime_error when
// LZF cannot compress them.
std::string CompressedPcdData(const std::string& columns);

// The compressed size that data section gives.
unsigned CompressedPcdSize(const std::string& data);
