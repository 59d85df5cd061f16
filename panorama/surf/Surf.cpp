/*
 * Finds blobs in an image, orients them and describes them, all from one integral image of its
 * grey version. Key points are either detected and filtered by the mask, or taken from the caller
 * and pruned. Both kinds then pass through the same parallel loop, which sets angles and writes
 * descriptors. Row k of the descriptors belongs to key point k, so the list must be final before
 * the rows are allocated.
 */
#include "panorama/surf/Surf.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "panorama/surf/SurfDescriptor.h"
#include "panorama/surf/SurfHessian.h"
#include "panorama/surf/SurfIntegralImage.h"

namespace {

constexpr float pi = 3.14159265358979f;

cv::Mat ToGray(const cv::Mat& image) {
    if (image.depth() != CV_8U) CV_Error(cv::Error::StsUnsupportedFormat, "Surf: the image must have 8-bit pixels");
    switch (image.channels()) {
        case 1:
            // Shares the caller's pixels instead of copying them.
            return image;
        case 3: {
            cv::Mat gray;
            cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
            return gray;
        }
        case 4: {
            cv::Mat gray;
            cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY);
            return gray;
        }
        default:
            CV_Error(cv::Error::StsUnsupportedFormat, "Surf: the image must have 1, 3 or 4 channels");
    }
}

float AngleInDegrees(float radians) {
    float degrees = radians * (180.0f / pi);
    if (degrees < 0) degrees += 360.0f;
    return degrees >= 360.0f ? 0.0f : degrees;
}

}  // namespace

cv::Ptr<Surf> Surf::create(double hessianThreshold, int nOctaves, int nOctaveLayers, bool extended, bool upright) {
    return cv::makePtr<Surf>(hessianThreshold, nOctaves, nOctaveLayers, extended, upright);
}

Surf::Surf(double hessianThreshold, int nOctaves, int nOctaveLayers, bool extended, bool upright)
    : hessianThreshold(hessianThreshold),
      octaves(nOctaves),
      octaveLayers(nOctaveLayers),
      extended(extended),
      upright(upright) {
    if (nOctaves < 1 || nOctaveLayers < 1)
        CV_Error(cv::Error::StsBadArg, "Surf: needs at least one octave and one layer per octave");
}

void Surf::detectAndCompute(cv::InputArray image, cv::InputArray mask, std::vector<cv::KeyPoint>& keypoints,
                            cv::OutputArray descriptors, bool useProvidedKeypoints) {
    const cv::Mat source = image.getMat();
    if (!useProvidedKeypoints) keypoints.clear();
    if (source.empty()) {
        keypoints.clear();
        // Released so that the caller does not keep rows from an earlier image.
        if (descriptors.needed()) descriptors.release();
        return;
    }
    const cv::Mat gray = ToGray(source);
    const cv::Mat maskMat = mask.getMat();
    // The mask is checked in both modes but filters only detected points.
    if (!maskMat.empty() && (maskMat.type() != CV_8UC1 || maskMat.size() != gray.size()))
        CV_Error(cv::Error::StsBadSize, "Surf: the mask must be 8-bit, one channel, the size of the image");

    const surf::IntegralImage integral(gray);

    if (useProvidedKeypoints) {
        // Points that cannot be described are removed, as compute() promises.
        const cv::Rect2f inside(0, 0, static_cast<float>(gray.cols), static_cast<float>(gray.rows));
        // The rectangle excludes its right and bottom edges: at a width of 640, x = 639.5 stays
        // and x = 640 goes. The order of the remaining points is kept.
        keypoints.erase(std::remove_if(keypoints.begin(), keypoints.end(),
                                       [&](const cv::KeyPoint& kp) {
                                           return !(std::isfinite(kp.size) && kp.size > 0 && inside.contains(kp.pt));
                                       }),
                        keypoints.end());
    } else {
        const std::vector<surf::InterestPoint> points =
            surf::FindInterestPoints(integral, {hessianThreshold, octaves, octaveLayers});
        keypoints.reserve(points.size());
        for (const surf::InterestPoint& p : points) {
            if (!maskMat.empty()) {
                // Rounding can step past the last pixel, as 639.6 becomes 640 in an image 640
                // wide; the clamp brings it back to 639.
                const int mx = std::clamp(static_cast<int>(std::lround(p.x)), 0, gray.cols - 1);
                const int my = std::clamp(static_cast<int>(std::lround(p.y)), 0, gray.rows - 1);
                if (maskMat.at<uint8_t>(my, mx) == 0) continue;
            }
            // The angle of 0 is a placeholder until the loop below sets it; for upright points it
            // stays 0.
            keypoints.emplace_back(p.x, p.y, p.filterSize, 0.0f, p.response, p.octave, p.laplacian);
        }
    }

    const bool wantDescriptors = descriptors.needed();
    cv::Mat rows;
    if (wantDescriptors) {
        descriptors.create(static_cast<int>(keypoints.size()), descriptorSize(), CV_32F);
        rows = descriptors.getMat();
    }
    // Nothing is left to compute here, and provided points keep the angle they came with.
    if (upright && !wantDescriptors) return;
    const float largestScale = static_cast<float>(std::max(gray.cols, gray.rows));
    // Each index changes only its own key point and descriptor row and the integral image is only
    // read, so the ranges can run at once without locks.
    cv::parallel_for_(cv::Range(0, static_cast<int>(keypoints.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) {
            cv::KeyPoint& kp = keypoints[k];
            // Beyond the image's size a larger window sees nothing more.
            const float scale = std::min(surf::ScaleOfFilter(kp.size), largestScale);
            const float orientation = upright ? 0.0f : surf::DominantOrientation(integral, kp.pt.x, kp.pt.y, scale);
            kp.angle = AngleInDegrees(orientation);
            if (wantDescriptors)
                surf::Describe(integral, kp.pt.x, kp.pt.y, scale, orientation, extended, rows.ptr<float>(k));
        }
    });
}
