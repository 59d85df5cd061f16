#pragma once
#include <cstdint>

// The flag of a device group: one aligned 32-bit integer naming which buffer of
// every pair (0 or 1) holds the latest frame.
constexpr uint64_t kFlagBytes = 4;
