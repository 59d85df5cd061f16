#pragma once
#include <array>
#include <opencv2/core.hpp>

#include "tools/feed/sources/simulation/SimulatedRoute.h"
#include "tools/feed/sources/simulation/WorldIndex.h"

// One camera on the vehicle as the viewer's calibration describes it: R and t take a
// point of the LiDAR's axes into the camera's (x right, y down, z forward), K into
// pixels (both row by row).
struct CameraMount {
    std::array<float, 9> R;
    std::array<float, 3> t;
    std::array<float, 9> K;
    int width;
    int height;
};

// What the camera sees from the vehicle at `pose`, its LiDAR `mountHeight` above the
// road: pixel (column c, row r from the top) shows the first surface along the ray of
// calibration pixel (c + 0.5, r + 0.5), the point the texture colouring samples there,
// coloured by SurfaceColour. 8-bit BGR; rows are shared out among `threads` threads.
cv::Mat RenderCamera(const WorldIndex& index, const VehiclePose& pose, float mountHeight, const CameraMount& camera,
                     unsigned threads);

// Cameras see this far; beyond is sky.
constexpr float kCameraRange = 400.0f;
