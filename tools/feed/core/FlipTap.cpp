/*
 * Holds one program-wide tap, empty until set, built on first use.
 */
#include "tools/feed/core/FlipTap.h"

namespace {

FlipTap& Tap() {
    static FlipTap tap;
    return tap;
}

}  // namespace

void SetFlipTap(FlipTap tap) {
    Tap() = std::move(tap);
}

const FlipTap& CurrentFlipTap() {
    return Tap();
}
