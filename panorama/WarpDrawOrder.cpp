/*
 * Lists camera indices in two runs from the outer ends inwards, the angle's sign deciding which
 * comes last.
 */
#include "panorama/WarpDrawOrder.h"

std::vector<int32_t> WarpDrawOrder(int32_t cameraCount, double rotationAngle) {
    std::vector<int32_t> order;
    if (cameraCount <= 0) return order;
    const int32_t middle = cameraCount / 2;
    const auto lowerHalf = [&] {
        for (int32_t i = 0; i < middle; ++i) order.push_back(i);
    };
    const auto upperHalf = [&] {
        for (int32_t i = cameraCount - 1; i >= middle; --i) order.push_back(i);
    };
    // Five cameras give 4 3 2 0 1 here, otherwise 0 1 4 3 2.
    if (rotationAngle < 0) {
        upperHalf();
        lowerHalf();
    } else {
        lowerHalf();
        upperHalf();
    }
    return order;
}
