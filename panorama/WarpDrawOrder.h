#pragma once
#include <cstdint>
#include <vector>

// The order in which the cameras' images are drawn onto the canvas: the outer ones
// first, so that the two middle cameras end on top; of those, the one on the side
// the panorama is turned towards is drawn last.
std::vector<int32_t> WarpDrawOrder(int32_t cameraCount, double rotationAngle);
