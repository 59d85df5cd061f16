#pragma once
#include <array>
#include <opencv2/core.hpp>
#include <vector>

// A real photograph pair of the shared test data with the reference homography (pixels
// of a to pixels of b) from OpenCV's SIFT matches, and two cameras calibrated for it:
// camera a with f = its width and the principal point in the middle, looking ahead;
// camera b as the reference makes of it, H K_a = K_b R (RQ decomposition).
struct RealPhotoPair {
    cv::Mat a, b;
    cv::Matx33d reference;
    std::vector<std::array<float, 9>> intrinsics;
    std::vector<std::array<float, 9>> rotations;
};

// `first` and `second` are paths in the shared test data, such as "images/leuvenA.jpg".
RealPhotoPair MakeRealPhotoPair(const char* first, const char* second);
