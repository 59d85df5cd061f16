/*
 * Runs the SURF detector and descriptor through OpenCV's Feature2D interface on a real photograph,
 * a pair of wall pictures and synthetic images, and checks the integral image directly. Most tests
 * call Detect for key points with their descriptors. The geometric ones then pair two such results
 * through RatioMatches and compare the outcome with a transform known in advance or with OpenCV's
 * SIFT. The photograph is loaded on first use and shared read-only, so the tests need no
 * particular order. Key points and descriptor rows are tied by index throughout.
 */
#include "panorama/surf/Surf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "panorama/surf/SurfIntegralImage.h"
#include "support/TestData.h"

namespace {

// The park photograph at the panorama's working size, 1920 x 1200.
const cv::Mat& ParkPhoto() {
    // The static runs the loader once per process, and later callers get the same image. An
    // unreadable file gives an empty image instead of an exception, which the caller has to check.
    static const cv::Mat photo = [] {
        const cv::Mat full = cv::imread(TestDataPath("images/park-4000x3000.jpg"), cv::IMREAD_GRAYSCALE);
        if (full.empty()) return cv::Mat();
        cv::Mat resized;
        // Both axes shrink by the same 0.48, from 4000 x 3000 to 1920 x 1440, so shapes are not
        // distorted. The crop below then drops 120 rows at the top and 120 at the bottom to leave
        // 1200.
        cv::resize(full, resized, cv::Size(1920, 1440), 0, 0, cv::INTER_AREA);
        // A crop is only a view into the larger image. The clone gives it storage of its own, so
        // the 1440-row image can be freed.
        return cv::Mat(resized(cv::Rect(0, 120, 1920, 1200)).clone());
    }();
    return photo;
}

// Row k of descriptors belongs to keypoints[k]; match indices are used for both.
struct Features {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
};

// The default argument is evaluated on each call, so a call without a detector gets a fresh Surf
// with default settings. noArray() means no mask: the whole image is searched.
Features Detect(const cv::Mat& image, cv::Ptr<cv::Feature2D> detector = Surf::create()) {
    Features f;
    detector->detectAndCompute(image, cv::noArray(), f.keypoints, f.descriptors);
    return f;
}

// The matching the panorama does: FLANN 2-NN, ratio 0.75.
std::vector<cv::DMatch> RatioMatches(const Features& a, const Features& b) {
    const cv::Ptr<cv::DescriptorMatcher> matcher = cv::DescriptorMatcher::create(cv::DescriptorMatcher::FLANNBASED);
    std::vector<std::vector<cv::DMatch>> knn;
    // a is the query side and b the train side, so in the returned matches queryIdx indexes a and
    // trainIdx indexes b. Swapping them would invert the homographies estimated from the pairs.
    matcher->knnMatch(a.descriptors, b.descriptors, knn, 2);
    std::vector<cv::DMatch> kept;
    // A match is kept only if it is clearly better than the runner-up: with a second distance of
    // 0.40 the limit is 0.30, so 0.28 stays and 0.32 goes. The size check comes first because a
    // query may return fewer than two neighbours.
    for (const std::vector<cv::DMatch>& m : knn)
        if (m.size() >= 2 && m[0].distance < 0.75f * m[1].distance) kept.push_back(m[0]);
    return kept;
}

// Maps the four corners of a size-sized source image through both homographies and returns the
// largest distance between the results, in destination pixels. Comparing mapped points rather than
// matrix entries makes the error readable in pixels, and corners show it well because small errors
// grow away from the centre.
double MaxCornerError(const cv::Mat& estimated, const cv::Mat& truth, cv::Size size) {
    const std::vector<cv::Point2f> corners = {{0, 0},
                                              {static_cast<float>(size.width), 0},
                                              {static_cast<float>(size.width), static_cast<float>(size.height)},
                                              {0, static_cast<float>(size.height)}};
    std::vector<cv::Point2f> a, b;
    cv::perspectiveTransform(corners, a, estimated);
    cv::perspectiveTransform(corners, b, truth);
    double worst = 0;
    for (size_t k = 0; k < corners.size(); ++k) worst = std::max(worst, cv::norm(a[k] - b[k]));
    return worst;
}

// Extends a 2 x 3 affine matrix to 3 x 3 with the last row 0 0 1, so that it can be used as a
// homography. The copy reaches h because the rectangle is a view of its top two rows.
cv::Mat Affine3x3(const cv::Mat& affine) {
    cv::Mat h = cv::Mat::eye(3, 3, CV_64F);
    affine.copyTo(h(cv::Rect(0, 0, 3, 2)));
    return h;
}

// homography maps photograph pixels to warped pixels, and size is that of the warped image.
struct WarpCase {
    const char* name;
    cv::Mat homography;
    cv::Size size;
};

// For the scaled case the output shrinks with the content: 0.7 x 1920 = 1344 and 0.7 x 1200 = 840.
// The other two keep the working size, so parts of the photograph may fall outside the frame.
std::vector<WarpCase> WarpCases() {
    const cv::Size working(1920, 1200);
    const cv::Mat rotation = Affine3x3(cv::getRotationMatrix2D(cv::Point2f(960, 600), 30, 1.0));
    const cv::Mat scaling = (cv::Mat_<double>(3, 3) << 0.7, 0, 0, 0, 0.7, 0, 0, 0, 1);
    // The bottom row makes the divisor vary over the image. The corner (1920, 1200) gives 1836 and
    // 1026.4 over 1 + 0.1152 - 0.048 = 1.0672, so it lands near (1720, 962).
    const cv::Mat perspective = (cv::Mat_<double>(3, 3) << 0.85, 0.12, 60, -0.08, 0.95, 40, 6e-5, -4e-5, 1);
    return {{"rotated 30 degrees", rotation, working},
            {"scaled by 0.7", scaling, cv::Size(1344, 840)},
            {"perspective warp", perspective, working}};
}

}  // namespace

TEST(Surf, ParkPhotographIsReadable) {
    ASSERT_FALSE(ParkPhoto().empty()) << TestDataPath("images/park-4000x3000.jpg");
}

TEST(Surf, RecoversKnownHomographiesOfARealPhotograph) {
    const cv::Mat& photo = ParkPhoto();
    ASSERT_FALSE(photo.empty());
    const Features original = Detect(photo);
    for (const WarpCase& c : WarpCases()) {
        SCOPED_TRACE(c.name);
        cv::Mat warped;
        // Without WARP_INVERSE_MAP the matrix is taken as source to destination, so the same
        // matrix serves as the truth for points going from the photograph to the warped image.
        cv::warpPerspective(photo, warped, c.homography, c.size, cv::INTER_LINEAR);
        const Features moved = Detect(warped);
        const std::vector<cv::DMatch> matches = RatioMatches(original, moved);
        // Stops the test before findHomography, which needs at least four pairs, is given too few.
        ASSERT_GE(matches.size(), 100u);
        std::vector<cv::Point2f> from, to;
        for (const cv::DMatch& m : matches) {
            from.push_back(original.keypoints[m.queryIdx].pt);
            to.push_back(moved.keypoints[m.trainIdx].pt);
        }
        // Pairs more than 3 pixels off the model count as outliers, so the wrong matches that
        // survive the ratio test do not bend the estimate.
        const cv::Mat estimated = cv::findHomography(from, to, cv::RANSAC, 3.0);
        ASSERT_FALSE(estimated.empty());
        EXPECT_LT(MaxCornerError(estimated, c.homography, photo.size()), 2.0);
    }
}

// Two photographs of a graffiti wall from viewpoints far apart: the wall's
// homography found through our features agrees with the one OpenCV's SIFT
// finds, over the inner part of the first photograph.
TEST(Surf, MatchesTwoPhotographsOfAWallAsSiftDoes) {
    const cv::Mat first = cv::imread(TestDataPath("images/graf1.png"), cv::IMREAD_GRAYSCALE);
    const cv::Mat second = cv::imread(TestDataPath("images/graf3.png"), cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Runs the same matching and RANSAC for whichever detector it is given, so that a difference
    // in the result comes from the features. The inlier count is 0 when no mask was produced.
    auto wallHomography = [&](const cv::Ptr<cv::Feature2D>& detector, int& inliers) {
        const Features a = Detect(first, detector);
        const Features b = Detect(second, detector);
        std::vector<cv::Point2f> from, to;
        for (const cv::DMatch& m : RatioMatches(a, b)) {
            from.push_back(a.keypoints[m.queryIdx].pt);
            to.push_back(b.keypoints[m.trainIdx].pt);
        }
        cv::Mat mask;
        const cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 3.0, mask);
        inliers = mask.empty() ? 0 : cv::countNonZero(mask);
        return h;
    };
    int ourInliers = 0, siftInliers = 0;
    const cv::Mat ours = wallHomography(Surf::create(), ourInliers);
    const cv::Mat sift = wallHomography(cv::SIFT::create(), siftInliers);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(sift.empty());
    EXPECT_GE(ourInliers, 40);
    std::vector<cv::Point2f> grid, byOurs, bySift;
    // Nine rows by nine columns, 81 points, from (80, 64) to (720, 576).
    for (int y = 64; y <= 576; y += 64)
        for (int x = 80; x <= 720; x += 80) grid.emplace_back(static_cast<float>(x), static_cast<float>(y));
    cv::perspectiveTransform(grid, byOurs, ours);
    cv::perspectiveTransform(grid, bySift, sift);
    // Neither homography is the exact truth, so the limit is a loose 12 pixels on their
    // disagreement.
    for (size_t k = 0; k < grid.size(); ++k) EXPECT_LT(cv::norm(byOurs[k] - bySift[k]), 12.0) << "at " << grid[k];
}

// Turning the image must turn every key point's angle as it turns OpenCV's
// own SIFT key points: angles are measured in image axes, x towards y.
TEST(Surf, AnglesTurnWithTheImageAsOpenCvAnglesDo) {
    cv::Mat small;
    cv::resize(ParkPhoto(), small, cv::Size(960, 600), 0, 0, cv::INTER_AREA);
    const cv::Mat rotation = cv::getRotationMatrix2D(cv::Point2f(480, 300), 30, 1.0);
    cv::Mat turned;
    cv::warpAffine(small, turned, rotation, small.size(), cv::INTER_LINEAR);

    // Returns the median change of angle, in degrees, between matched key points of the two
    // images, or -1 if no match survives.
    auto medianTurn = [&](const cv::Ptr<cv::Feature2D>& detector) {
        const Features a = Detect(small, detector);
        const Features b = Detect(turned, detector);
        std::vector<double> turns;
        for (const cv::DMatch& m : RatioMatches(a, b)) {
            const cv::KeyPoint& p = a.keypoints[m.queryIdx];
            const cv::KeyPoint& q = b.keypoints[m.trainIdx];
            // Where the rotation sends p. Only matches that land within 2 pixels of it are
            // counted, which keeps false pairs out of the median.
            const double x =
                rotation.at<double>(0, 0) * p.pt.x + rotation.at<double>(0, 1) * p.pt.y + rotation.at<double>(0, 2);
            const double y =
                rotation.at<double>(1, 0) * p.pt.x + rotation.at<double>(1, 1) * p.pt.y + rotation.at<double>(1, 2);
            // Adding 720 keeps the argument of fmod positive, as fmod keeps the sign of its input:
            // from 40 to 10 degrees is -30, then 690, then 330.
            if (std::hypot(q.pt.x - x, q.pt.y - y) < 2) turns.push_back(std::fmod(q.angle - p.angle + 720.0, 360.0));
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // double. The code below therefore still has to cope with an empty list.
        EXPECT_GE(turns.size(), 50u);
        std::nth_element(turns.begin(), turns.begin() + turns.size() / 2, turns.end());
        return turns.empty() ? -1.0 : turns[turns.size() / 2];
    };
    const double ours = medianTurn(Surf::create());
    const double sift = medianTurn(cv::SIFT::create());
    // getRotationMatrix2D turns counter-clockwise on screen for a positive angle, while key point
    // angles grow from x towards y, clockwise on screen. A turn by +30 thus shows as -30, or 330.
    // Checking SIFT first confirms that convention before our angles are held to it.
    EXPECT_NEAR(sift, 330.0, 2.0);
    EXPECT_NEAR(ours, sift, 2.0);
}

// A quarter turn maps the pixel grid onto itself, and every filter of an
// octave onto the same filter, so each key point must come back exactly: same
// place, same size, angle turned by 90 degrees, same descriptor.
TEST(Surf, AQuarterTurnMovesEveryKeyPointExactly) {
    const cv::Mat& photo = ParkPhoto();
    cv::Mat turned;
    cv::rotate(photo, turned, cv::ROTATE_90_CLOCKWISE);  // (x, y) -> (rows - 1 - y, x)
    const Features a = Detect(photo);
    const Features b = Detect(turned);
    ASSERT_EQ(a.keypoints.size(), b.keypoints.size());
    size_t sameAngle = 0;
    for (size_t k = 0; k < a.keypoints.size(); ++k) {
        const cv::KeyPoint& p = a.keypoints[k];
        // For example, (100, 200) in the 1200-row photograph moves to (1200 - 1 - 200, 100) =
        // (999, 100).
        const cv::Point2f expected(photo.rows - 1 - p.pt.y, p.pt.x);
        int match = -1;
        // The order of key points may differ between the two images, so each is looked up by
        // place. Size is compared too, since key points of different scales can share a centre.
        for (size_t m = 0; m < b.keypoints.size() && match < 0; ++m)
            if (cv::norm(b.keypoints[m].pt - expected) < 1e-3 && b.keypoints[m].size == p.size)
                match = static_cast<int>(m);
        ASSERT_GE(match, 0) << "key point " << k << " at " << p.pt << " not found at " << expected;
        const cv::KeyPoint& q = b.keypoints[match];
        EXPECT_EQ(q.octave, p.octave);
        EXPECT_EQ(q.class_id, p.class_id);
        const double turn = std::fmod(q.angle - p.angle + 720.0, 360.0);
        // Angles are counted here rather than required one by one; the check after the loop allows
        // for a few that differ.
        sameAngle += std::abs(turn - 90.0) < 0.5;
        EXPECT_LT(cv::norm(a.descriptors.row(static_cast<int>(k)), b.descriptors.row(match)), 0.1);
    }
    // The comparison is strict, so an empty result fails too: 0 is not greater than 0.
    EXPECT_GT(sameAngle, a.keypoints.size() * 99 / 100);
}

TEST(Surf, KeyPointsAndDescriptorsOfARealPhotographAreWellFormed) {
    const Features f = Detect(ParkPhoto());
    ASSERT_GT(f.keypoints.size(), 1000u);
    ASSERT_EQ(f.descriptors.type(), CV_32F);
    ASSERT_EQ(f.descriptors.rows, static_cast<int>(f.keypoints.size()));
    ASSERT_EQ(f.descriptors.cols, 64);
    std::vector<int> perOctave(4, 0);
    for (size_t k = 0; k < f.keypoints.size(); ++k) {
        const cv::KeyPoint& kp = f.keypoints[k];
        // These two checks must stop the test, because octave is used below as an index into four
        // counters and as a shift count.
        ASSERT_GE(kp.octave, 0);
        ASSERT_LT(kp.octave, 4);
        ++perOctave[kp.octave];
        EXPECT_GT(kp.response, 100.0f);
        EXPECT_TRUE(kp.class_id == 1 || kp.class_id == -1);
        EXPECT_GE(kp.angle, 0.0f);
        EXPECT_LT(kp.angle, 360.0f);
        // The smallest size allowed doubles with each octave: 9, 18, 36 and 72.
        EXPECT_GE(kp.size, 9.0f * (1 << kp.octave));
        EXPECT_TRUE(kp.pt.x >= 0 && kp.pt.y >= 0 && kp.pt.x < 1920 && kp.pt.y < 1200);
        EXPECT_NEAR(cv::norm(f.descriptors.row(static_cast<int>(k))), 1.0, 1e-4);
    }
    for (int octave = 0; octave < 4; ++octave) EXPECT_GT(perOctave[octave], 0) << "octave " << octave;
}

TEST(Surf, ABlackImageGivesNoKeyPoints) {
    const Features f = Detect(cv::Mat(1200, 1920, CV_8UC1, cv::Scalar(0)));
    EXPECT_TRUE(f.keypoints.empty());
    EXPECT_EQ(f.descriptors.rows, 0);
}

// A dark disc is found at its centre, at a size proportional to its radius,
// with the Laplacian sign of a dark blob; a bright one has the other sign.
TEST(Surf, FindsDiscsAtTheirCentreAndScale) {
    const cv::Point2d centre(300.3, 290.6);
    std::vector<double> sizePerRadius;
    for (const double radius : {4.0, 8.0, 16.0, 32.0}) {
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "radius " << radius << (dark ? " dark" : " bright"));
            cv::Mat image(600, 600, CV_8UC1, cv::Scalar(dark ? 190 : 60));
            // Four fractional bits: cv::circle reads the centre and radius in sixteenths of a
            // pixel. The centre becomes (4805, 4650), that is (300.3125, 290.625), so the disc
            // really sits off the pixel grid.
            constexpr int shift = 4;
            cv::circle(image, cv::Point(cvRound(centre.x * 16), cvRound(centre.y * 16)), cvRound(radius * 16),
                       cv::Scalar(dark ? 60 : 190), cv::FILLED, cv::LINE_AA, shift);
            const Features f = Detect(image);
            ASSERT_FALSE(f.keypoints.empty());
            // Other, weaker key points may appear around the disc, so only the one with the
            // highest response is judged.
            const cv::KeyPoint strongest =
                *std::max_element(f.keypoints.begin(), f.keypoints.end(),
                                  [](const cv::KeyPoint& a, const cv::KeyPoint& b) { return a.response < b.response; });
            // The tolerance is 1 pixel for radii 4 and 8, then 1.6 for 16 and 3.2 for 32.
            EXPECT_LT(cv::norm(cv::Point2d(strongest.pt) - centre), std::max(1.0, 0.1 * radius));
            EXPECT_EQ(strongest.class_id, dark ? 1 : -1);
            sizePerRadius.push_back(strongest.size / radius);
        }
    }
    const auto [low, high] = std::minmax_element(sizePerRadius.begin(), sizePerRadius.end());
    // Over the eight discs the largest ratio of size to radius may exceed the smallest by less
    // than 30 percent.
    EXPECT_LT(*high / *low, 1.3) << "size / radius from " << *low << " to " << *high;
}

TEST(Surf, ResultsDoNotDependOnTheThreadCount) {
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const Features single = Detect(ParkPhoto());
    // The thread count is global to the process, so it is put back before the second run, which
    // also makes that run the parallel one.
    cv::setNumThreads(threads);
    const Features parallel = Detect(ParkPhoto());
    ASSERT_EQ(single.keypoints.size(), parallel.keypoints.size());
    // Comparison is by index and exact, so the order of the key points must not depend on threads
    // either.
    for (size_t k = 0; k < single.keypoints.size(); ++k) {
        EXPECT_EQ(single.keypoints[k].pt, parallel.keypoints[k].pt);
        EXPECT_EQ(single.keypoints[k].angle, parallel.keypoints[k].angle);
    }
    EXPECT_EQ(cv::norm(single.descriptors, parallel.descriptors, cv::NORM_INF), 0.0);
}

TEST(Surf, DescribesProvidedKeyPointsAsItDescribesItsOwn) {
    cv::Mat small;
    cv::resize(ParkPhoto(), small, cv::Size(960, 600), 0, 0, cv::INTER_AREA);
    const Features own = Detect(small);
    std::vector<cv::KeyPoint> given = own.keypoints;
    // -1 is OpenCV's mark for an angle that is not known. The descriptors can only agree if
    // compute finds the orientation again, and the last check sees that it is written back to the
    // key point.
    for (cv::KeyPoint& kp : given) kp.angle = -1;
    cv::Mat descriptors;
    Surf::create()->compute(small, given, descriptors);
    ASSERT_EQ(given.size(), own.keypoints.size());
    EXPECT_EQ(cv::norm(descriptors, own.descriptors, cv::NORM_INF), 0.0);
    EXPECT_EQ(given[0].angle, own.keypoints[0].angle);
}

TEST(Surf, DropsProvidedKeyPointsItCannotDescribe) {
    cv::Mat small;
    cv::resize(ParkPhoto(), small, cv::Size(960, 600), 0, 0, cv::INTER_AREA);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Kept are the first, seventh and eighth, in that order. The others have a NaN coordinate, a
    // negative size, a NaN size, or a centre left of or below the 960 x 600 image. A huge or tiny
    // size alone is no reason to drop a key point.
    std::vector<cv::KeyPoint> given = {{480, 300, 20}, {nan, 300, 20}, {480, 300, -4}, {480, 300, nan},
                                       {-50, 300, 20}, {480, 900, 20}, {5, 5, 1e9f},   {10, 590, 0.5f}};
    cv::Mat descriptors;
    Surf::create()->compute(small, given, descriptors);
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[0].pt, cv::Point2f(480, 300));
    EXPECT_EQ(given[1].size, 1e9f);
    EXPECT_EQ(given[2].pt, cv::Point2f(10, 590));
    ASSERT_EQ(descriptors.rows, 3);
    // A length of 1 also rules out NaN and all-zero rows, even for the key point far larger than
    // the image.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(cv::norm(descriptors.row(k)), 1.0, 1e-4) << k;
}

TEST(Surf, AcceptsColourImagesAndAMask) {
    const cv::Mat& gray = ParkPhoto();
    cv::Mat colour;
    cv::cvtColor(gray, colour, cv::COLOR_GRAY2BGR);
    // Three equal channels convert back to the same grey, so the counts must agree.
    EXPECT_EQ(Detect(colour).keypoints.size(), Detect(gray).keypoints.size());

    cv::Mat leftHalf(gray.size(), CV_8UC1, cv::Scalar(0));
    leftHalf(cv::Rect(0, 0, 960, 1200)).setTo(255);
    std::vector<cv::KeyPoint> masked;
    cv::Mat descriptors;
    Surf::create()->detectAndCompute(gray, leftHalf, masked, descriptors);
    ASSERT_FALSE(masked.empty());
    EXPECT_EQ(descriptors.rows, static_cast<int>(masked.size()));
    // The last column the mask allows is 959; the bound leaves room for positions refined to a
    // fraction of a pixel.
    for (const cv::KeyPoint& kp : masked) EXPECT_LT(kp.pt.x, 960.5f);
}

TEST(Surf, RejectsImagesAndMasksItCannotRead) {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    const cv::Ptr<Surf> surf = Surf::create();
    EXPECT_THROW(
        surf->detectAndCompute(cv::Mat(100, 100, CV_32FC1, cv::Scalar(0.5)), cv::noArray(), keypoints, descriptors),
        cv::Exception);
    EXPECT_THROW(
        surf->detectAndCompute(cv::Mat(100, 100, CV_8UC2, cv::Scalar(9)), cv::noArray(), keypoints, descriptors),
        cv::Exception);
    EXPECT_THROW(surf->detectAndCompute(cv::Mat(100, 100, CV_8UC1, cv::Scalar(9)), cv::Mat(50, 50, CV_8UC1), keypoints,
                                        descriptors),
                 cv::Exception);
    EXPECT_THROW(Surf::create(100, 0, 3), cv::Exception);
    EXPECT_THROW(Surf::create(100, 4, 0), cv::Exception);
    // An empty image is not an error, unlike the inputs above: it yields empty results.
    surf->detectAndCompute(cv::Mat(), cv::noArray(), keypoints, descriptors);
    EXPECT_TRUE(keypoints.empty());
    EXPECT_TRUE(descriptors.empty());
}

// 4200 x 4200 white pixels sum past 2^32: box sums must still be exact.
TEST(Surf, IntegralImageBoxSumsStayExactPastTwoToThe32) {
    // The total is 4200 x 4200 x 255 = 4,498,200,000, above 4,294,967,296, while each box asked
    // for below has a small sum.
    const surf::IntegralImage integral(cv::Mat(4200, 4200, CV_8UC1, cv::Scalar(255)));
    // The end coordinates are exclusive: 4000 to 4200 and 4100 to 4200 span 200 by 100 pixels.
    EXPECT_EQ(integral.BoxSum(4000, 4100, 4200, 4200), 200 * 100 * 255);
    EXPECT_EQ(integral.BoxSum(0, 4199, 4200, 4200), 4200 * 255);
    int area = 0;
    // Clipping leaves 4190 to 4200 and 0 to 10, and area reports the 100 pixels that remain.
    EXPECT_EQ(integral.ClippedBoxSum(4190, -5, 4300, 10, area), 10 * 10 * 255);
    EXPECT_EQ(area, 100);
}

TEST(Surf, SmallImagesUseTheOctavesThatFit) {
    cv::Mat tiny;
    cv::resize(ParkPhoto(), tiny, cv::Size(120, 75), 0, 0, cv::INTER_AREA);
    const Features f = Detect(tiny);
    for (const cv::KeyPoint& kp : f.keypoints) EXPECT_LT(kp.octave, 2);
    // An image of 10 x 10 must give an empty result without throwing.
    EXPECT_TRUE(Detect(cv::Mat(10, 10, CV_8UC1, cv::Scalar(128))).keypoints.empty());
}

TEST(Surf, ExtendedAndUprightVariants) {
    cv::Mat small;
    cv::resize(ParkPhoto(), small, cv::Size(960, 600), 0, 0, cv::INTER_AREA);
    const cv::Ptr<Surf> extended = Surf::create(100, 4, 3, true, false);
    // The size announced by the detector has to match the columns it really writes, checked below.
    EXPECT_EQ(extended->descriptorSize(), 128);
    const Features e = Detect(small, extended);
    ASSERT_FALSE(e.keypoints.empty());
    ASSERT_EQ(e.descriptors.cols, 128);
    EXPECT_NEAR(cv::norm(e.descriptors.row(0)), 1.0, 1e-4);

    const Features u = Detect(small, Surf::create(100, 4, 3, false, true));
    ASSERT_FALSE(u.keypoints.empty());
    // Upright key points carry exactly 0, not the -1 of an unknown angle.
    for (const cv::KeyPoint& kp : u.keypoints) EXPECT_EQ(kp.angle, 0.0f);
}
