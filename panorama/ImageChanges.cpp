/*
 * Records a frame only when its fingerprint differs from the previous one; the first image always
 * counts.
 */
#include "panorama/ImageChanges.h"

#include "panorama/ImageFingerprint.h"

void ImageChanges::Offer(const uint8_t* payload, int width, int height, DeviceStatus::Clock::time_point now) {
    const uint64_t fingerprint = ImageFingerprint(payload, width, height);
    if (last == fingerprint) return;
    last = fingerprint;
    status.RecordFrame(now);
}
