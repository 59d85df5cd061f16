#pragma once
#include <cstddef>
#include <cstdint>

// Numbers stored in point-cloud files, by a type letter as PCD names them: 'F' float,
// 'I' signed, 'U' unsigned integer, with a size of 1, 2, 4 or 8 bytes (floats 4 or 8).
bool ValidBinaryType(char type, size_t size);
// The value at `at`, little-endian unless asked; the type must be valid.
double ReadBinaryValue(const uint8_t* at, char type, size_t size, bool bigEndian = false);
