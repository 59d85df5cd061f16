#pragma once
#include <array>
#include <cstdint>
#include <glm/mat3x3.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

// Aligns the cameras' images into one panorama canvas. Every homography here maps
// texture coordinates (s = x / width, t from 0 at the first buffer row, which is
// the bottom of the picture) of one image to those of another, or canvas points
// to a camera's texture coordinates; none of them is in pixels.
//
// Cameras are numbered as configured; neighbours must overlap, since only
// neighbours are matched. The canvas is the picture of a virtual camera with the
// intrinsics of camera m = N / 2, looking halfway between cameras m - 1 and m and
// then turned by the user's angle, shifted by 1.5 along s.
class HomographyEstimator {
public:
    // One K per camera, row by row as configured; N is their number.
    HomographyEstimator(const std::vector<std::array<float, 9>>& intrinsics, int32_t imageWidth, int32_t imageHeight);
    virtual ~HomographyEstimator() = default;

    // Full estimation from `grayImages`: matches the neighbours and writes the canvas
    // matrix X_i of every camera into homographies[i] in upload form (the glm matrix
    // whose column r is row r of X_i). False when any pair fails; progress and
    // failures go to standard output.
    bool UpdateHomographies(std::vector<glm::mat3>& homographies);
    // Places the images for an absolute user angle (radians from the front-facing
    // direction), reusing the last estimation: no matching, a few 3 x 3 products.
    bool Rotate(double angle, std::vector<glm::mat3>& homographies);
    // The homography from texture coordinates of image a to those of image b, or an
    // empty matrix when the pair fails. Prints its outcome; the caller prints the
    // line's prefix.
    cv::Mat EstimatePair(int a, int b);

    // The rotation R that best carries the columns of Q onto those of P (both 3 x n,
    // double): R = V Uᵀ for Q Pᵀ = U diag(w) Vᵀ. A reflection is not corrected.
    static cv::Mat RotationFromPairs(const cv::Mat& P, const cv::Mat& Q);

    struct Features {
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
    };

    int32_t cameraCount;
    int32_t middleIndex;
    // Canvas point to the texture coordinates of the unrotated virtual camera.
    const cv::Matx33d canvasMatrix{1, 0, -1.5, 0, 1, 0, 0, 0, 1};
    int32_t imageWidth;
    int32_t imageHeight;
    cv::Ptr<cv::Feature2D> detector;
    cv::Ptr<cv::DescriptorMatcher> matcher;
    std::vector<bool> featuresReady;
    std::vector<Features> features;
    // 8-bit grayscale, one per camera; the panorama writes them before each estimation.
    std::vector<cv::Mat> grayImages;
    // normalization × K_i: a viewing direction of camera i to its texture coordinates.
    std::vector<cv::Mat> projections;
    // T: calibration pixels (v down from the top row) to texture coordinates.
    cv::Mat normalization;
    // After an estimation: X_m at m, X_{m-1} at m - 1, the pairwise homography from
    // camera i + 1 to i at i <= m - 2, and from camera j to j + 1 at j + 1 for j >= m.
    // Rotate recomputes the middle two and reuses the others.
    std::vector<cv::Mat> pairHomographies;
    // The rotation that carries viewing directions of camera m to camera m - 1.
    double middleAngle = 0;
    cv::Mat middleAxis;

private:
    // The canvas matrices of the two middle cameras for user angle `angle`; with
    // `reuse` the rotation and the homography between them come from the last
    // estimation instead of new matching.
    bool AlignMiddle(double angle, bool reuse);
};
