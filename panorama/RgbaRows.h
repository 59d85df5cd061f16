#pragma once
#include <cstdint>

// Camera rows (BGR, each padded to 4 bytes) as tightly packed RGBA with alpha 255: what GL
// makes of them itself, but done outside the GL call, whose conversion holds a lock that
// every context sharing the texture waits for.
void BgrRowsToRgba(const uint8_t* rows, int32_t width, int32_t height, uint8_t* rgba);
