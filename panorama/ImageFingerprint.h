#pragma once
#include <cstdint>

// Rows of an image that its fingerprint reads: spread evenly from the first to the last.
constexpr int kFingerprintRows = 240;

// A cheap fingerprint of a camera payload (header and rows, as in the camera buffer):
// the header and every byte of up to kFingerprintRows rows, mixed 8 bytes at a time.
// Reading every row would cost about as much as the copy itself; a change confined to the
// rows between the sampled ones goes unseen, but a real camera's noise reaches every row.
uint64_t ImageFingerprint(const uint8_t* payload, int width, int height);
