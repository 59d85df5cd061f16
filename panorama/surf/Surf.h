#pragma once

#include <opencv2/features2d.hpp>

// Speeded-Up Robust Features (Bay, Tuytelaars, Van Gool): blobs found as
// maxima of a box-filter Hessian determinant over scale and space, each
// described by Haar wavelet sums in a window turned to its dominant gradient.
//
// Key points carry: position in pixels; `size` = the side L of the box filter
// that found them (blob scale 1.2 * L / 9); `angle` in degrees in [0, 360),
// measured from the x axis towards the y axis of the image; `response` = the
// Hessian determinant; `class_id` = the sign of the Laplacian (+1 for a dark
// blob on a brighter surround, -1 for a bright one); `octave`.
class Surf : public cv::Feature2D {
public:
    static cv::Ptr<Surf> create(double hessianThreshold = 100, int nOctaves = 4, int nOctaveLayers = 3,
                                bool extended = false, bool upright = false);

    Surf(double hessianThreshold, int nOctaves, int nOctaveLayers, bool extended, bool upright);

    // Takes 8-bit images with one, three (BGR) or four (BGRA) channels; an
    // empty image gives no key points. With `useProvidedKeypoints` the given
    // points are oriented (unless upright) and described at the scale their
    // size implies; points with no positive size or outside the image are
    // removed.
    void detectAndCompute(cv::InputArray image, cv::InputArray mask, std::vector<cv::KeyPoint>& keypoints,
                          cv::OutputArray descriptors, bool useProvidedKeypoints = false) override;

    int descriptorSize() const override { return extended ? 128 : 64; }
    int descriptorType() const override { return CV_32F; }
    int defaultNorm() const override { return cv::NORM_L2; }
    bool empty() const override { return false; }
    cv::String getDefaultName() const override { return "korvane.Surf"; }

private:
    double hessianThreshold;
    int octaves;
    int octaveLayers;
    bool extended;
    bool upright;
};
