#include "panorama/HomographyEstimator.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <opencv2/calib3d.hpp>

#include "panorama/surf/Surf.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The form the warp program takes a matrix in: column r holds row r of X.
glm::mat3 UploadForm(const cv::Mat& X) {
    glm::mat3 stored;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) stored[r][c] = static_cast<float>(X.at<double>(r, c));
    }
    return stored;
}

glm::mat3 UploadForm(const cv::Matx33d& X) {
    return UploadForm(cv::Mat(X));
}

// Rotation by `angle` about the unit axis k (Rodrigues).
cv::Mat AxisAngleRotation(const cv::Mat& k, double angle) {
    const double x = k.at<double>(0), y = k.at<double>(1), z = k.at<double>(2);
    const double a = std::cos(angle), b = std::sin(angle), g = 1 - a;
    return (cv::Mat_<double>(3, 3) << x * x * g + a, x * y * g - z * b, x * z * g + y * b,  //
            x * y * g + z * b, y * y * g + a, y * z * g - x * b,                            //
            x * z * g - y * b, y * z * g + x * b, z * z * g + a);
}

}  // namespace

HomographyEstimator::HomographyEstimator(const std::vector<std::array<float, 9>>& intrinsics, int32_t imageWidth,
                                         int32_t imageHeight)
    : cameraCount(static_cast<int32_t>(intrinsics.size())),
      middleIndex(cameraCount / 2),
      imageWidth(imageWidth),
      imageHeight(imageHeight),
      detector(Surf::create(100, 4, 3, false, false)),
      matcher(cv::DescriptorMatcher::create(cv::DescriptorMatcher::FLANNBASED)),
      featuresReady(intrinsics.size(), false),
      features(intrinsics.size()),
      middleAxis(cv::Mat::zeros(3, 1, CV_64F)) {
    normalization = cv::Mat::eye(3, 3, CV_64F);
    normalization.at<double>(0, 0) = 1.0 / imageWidth;
    normalization.at<double>(1, 1) = -1.0 / imageHeight;
    normalization.at<double>(1, 2) = 1;
    for (const std::array<float, 9>& k : intrinsics) {
        cv::Mat K(3, 3, CV_64F);
        for (int i = 0; i < 9; ++i) K.at<double>(i / 3, i % 3) = k[i];
        projections.push_back(normalization * K);
        grayImages.push_back(cv::Mat::zeros(1200, 1920, CV_8UC1));
    }
    pairHomographies.resize(intrinsics.size());
}

cv::Mat HomographyEstimator::EstimatePair(int a, int b) {
    for (const int i : {a, b}) {
        if (featuresReady[i]) continue;
        detector->detectAndCompute(grayImages[i], cv::noArray(), features[i].keypoints, features[i].descriptors);
        featuresReady[i] = true;
    }

    std::vector<std::vector<cv::DMatch>> neighbours;
    try {
        matcher->knnMatch(features[a].descriptors, features[b].descriptors, neighbours, 2);
    } catch (const cv::Exception& error) {
        std::cout << "FAILED!"
                  << " (" << error.what() << ")" << std::endl
                  << std::endl;
        return cv::Mat();
    }

    const float widthA = static_cast<float>(grayImages[a].cols), heightA = static_cast<float>(grayImages[a].rows);
    const float widthB = static_cast<float>(grayImages[b].cols), heightB = static_cast<float>(grayImages[b].rows);
    std::vector<cv::Point2f> from, to;
    for (const std::vector<cv::DMatch>& pair : neighbours) {
        if (pair.size() < 2 || !(pair[0].distance < 0.75f * pair[1].distance)) continue;
        const cv::Point2f& p = features[a].keypoints[pair[0].queryIdx].pt;
        const cv::Point2f& q = features[b].keypoints[pair[0].trainIdx].pt;
        from.emplace_back(p.x / widthA, p.y / heightA);
        to.emplace_back(q.x / widthB, q.y / heightB);
    }
    if (from.size() < 4) {
        std::cout << "FAILED! (NOT ENOUGH POINTS)" << std::endl << std::endl;
        return cv::Mat();
    }

    cv::Mat H = cv::findHomography(from, to, cv::RANSAC, 0.003, cv::noArray(), 2000, 0.995);
    if (H.empty()) {
        std::cout << "FAILED! (CANNOT FIND HOMOGRAPHY)" << std::endl << std::endl;
    } else {
        std::cout << "SUCCESS!" << std::endl << "H:\n" << H << std::endl << std::endl;
    }
    return H;
}

cv::Mat HomographyEstimator::RotationFromPairs(const cv::Mat& P, const cv::Mat& Q) {
    cv::Mat M = cv::Mat::zeros(3, 3, CV_64F);
    for (int i = 0; i < Q.cols; ++i) M += Q.col(i) * P.col(i).t();
    const cv::SVD svd(M);
    return svd.vt.t() * svd.u.t();
}

bool HomographyEstimator::AlignMiddle(double angle, bool reuse) {
    const int m = middleIndex;
    cv::Mat D;
    if (!reuse) {
        std::cout << "img" << m << " -> "
                  << "img" << m - 1 << ": ";
        D = EstimatePair(m, m - 1);
        if (D.empty()) return false;
        std::cout << "CALCULATING ROTATION AND NEW HOMOGRAPHY FOR MIDDLE IMAGE..." << std::endl;
        const cv::Mat A = projections[m - 1];
        const cv::Mat B = D * projections[m];
        const cv::Mat R = RotationFromPairs(B.t(), A.t()).t();
        cv::Mat axis = (cv::Mat_<double>(3, 1) << R.at<double>(2, 1) - R.at<double>(1, 2),
                        R.at<double>(0, 2) - R.at<double>(2, 0), R.at<double>(1, 0) - R.at<double>(0, 1));
        const double length = cv::norm(axis);
        // Identical views have no axis of their own; any unit axis turns them alike.
        middleAxis = length > 1e-12 && std::isfinite(length) ? cv::Mat(axis / length)
                                                             : cv::Mat((cv::Mat_<double>(3, 1) << 0, 1, 0));
        const double cosine = (R.at<double>(0, 0) + R.at<double>(1, 1) + R.at<double>(2, 2) - 1) * 0.5;
        middleAngle = std::acos(std::clamp(cosine, -1.0, 1.0));
        std::cout << "Rotation between img" << m << " -> img" << m - 1 << ":\nangle (deg): " << middleAngle * 180 / kPi
                  << "\naxis:\n"
                  << middleAxis << std::endl
                  << std::endl;
    } else {
        D = pairHomographies[m - 1] * pairHomographies[m].inv(cv::DECOMP_LU);
        D /= D.at<double>(2, 2);
    }

    const cv::Mat E = AxisAngleRotation(middleAxis, angle - 0.5 * middleAngle);
    cv::Mat Xm = projections[m] * E * projections[m].inv(cv::DECOMP_LU) * cv::Mat(canvasMatrix);
    Xm /= Xm.at<double>(2, 2);
    pairHomographies[m - 1] = D * Xm;
    pairHomographies[m] = Xm;
    return true;
}

bool HomographyEstimator::UpdateHomographies(std::vector<glm::mat3>& homographies) {
    const int N = cameraCount, m = middleIndex;
    // Without a camera there is nothing to align, and camera m - 1 would not exist.
    if (N == 0) return false;
    homographies.resize(N);
    std::cout << "UPDATING HOMOGRAPHIES..." << std::endl;
    if (N == 1) {
        if (cv::countNonZero(grayImages[0]) == 0) {
            std::cout << "ONE IMAGE: FAILED! (NO IMAGE DATA PROVIDED)" << std::endl;
            return false;
        }
        std::cout << "ONE IMAGE: TRANSLATE TO CENTER AND NO ROTATION CALCULATED!" << std::endl;
        homographies[0] = UploadForm(canvasMatrix);
        return true;
    }

    std::fill(featuresReady.begin(), featuresReady.end(), false);
    if (!AlignMiddle(0, false)) return false;
    homographies[m] = UploadForm(pairHomographies[m]);
    homographies[m - 1] = UploadForm(pairHomographies[m - 1]);
    for (int i = m - 2; i >= 0; --i) {
        std::cout << "img" << i + 1 << " -> "
                  << "img" << i << ": ";
        const cv::Mat H = EstimatePair(i + 1, i);
        if (H.empty()) return false;
        pairHomographies[i] = H;
        homographies[i] = homographies[i + 1] * UploadForm(H);
    }
    for (int j = m; j <= N - 2; ++j) {
        std::cout << "img" << j << " -> "
                  << "img" << j + 1 << ": ";
        const cv::Mat H = EstimatePair(j, j + 1);
        if (H.empty()) return false;
        pairHomographies[j + 1] = H;
        homographies[j + 1] = homographies[j] * UploadForm(H);
    }
    return true;
}

bool HomographyEstimator::Rotate(double angle, std::vector<glm::mat3>& homographies) {
    const int N = cameraCount, m = middleIndex;
    if (N == 0) return false;
    if (N == 1) {
        std::cout << "CANNOT ROTATE: ONLY ONE IMAGE IS PRESENT!" << std::endl;
        return true;
    }
    std::cout << "ROTATING BY AN ABSOLUTE OF " << angle * 180 / kPi << " DEGREES (COMPARED TO FRONT FACING)..."
              << std::endl;
    // Turning needs every pair of a finished estimation.
    for (const cv::Mat& H : pairHomographies) {
        if (H.empty()) return false;
    }
    if (!AlignMiddle(angle, true)) return false;
    homographies.resize(N);
    homographies[m] = UploadForm(pairHomographies[m]);
    homographies[m - 1] = UploadForm(pairHomographies[m - 1]);
    for (int i = m - 2; i >= 0; --i) homographies[i] = homographies[i + 1] * UploadForm(pairHomographies[i]);
    for (int j = m; j <= N - 2; ++j) homographies[j + 1] = homographies[j] * UploadForm(pairHomographies[j + 1]);
    return true;
}
