#pragma once

// What F1 shows, in the order it steps through them: nothing (at start), the status
// overlay (its legend included), the colouring's legend alone in the bottom-left
// corner, then nothing again.
enum class OverlayShown { kNone, kStatus, kLegend };

constexpr OverlayShown NextOverlay(OverlayShown shown) {
    return shown == OverlayShown::kNone     ? OverlayShown::kStatus
           : shown == OverlayShown::kStatus ? OverlayShown::kLegend
                                            : OverlayShown::kNone;
}
