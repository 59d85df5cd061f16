#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "lidar/ValueRange.h"
#include "panorama/EstimationResult.h"
#include "roadmap/VehicleTrack.h"
#include "shm/DeviceStatus.h"

// What the status overlay shows; device statuses may be null (never opened: waiting).
struct StatusOverlayView {
    const DeviceStatus* lidar = nullptr;
    // One per camera, its frames counted when its image changes.
    std::vector<const DeviceStatus*> cameraImages;
    const DeviceStatus* metadata = nullptr;
    const VehicleTrack* vehicle = nullptr;
    size_t coloring = 0;                      // an index into kColoringModes
    std::optional<ValueRange> coloringRange;  // what its ramp spans now, when it has a range
    float framesPerSecond = 0.0f;
    size_t lidarPoints = 0;  // points (not empty slots) in the frame shown
    // Null without a camera device.
    const EstimationResult* panorama = nullptr;
    bool panoramaEstimating = false;
};

// Submits the overlay to the user-interface layer for this frame: a window in the
// top-left corner that takes no input and is never written to the layer's settings file.
void SubmitStatusOverlay(const StatusOverlayView& view);
// The colouring's name and legend alone, in the bottom-left corner (F1's second press).
void SubmitColoringLegend(const StatusOverlayView& view);
