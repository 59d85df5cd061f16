#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "panorama/CameraGrayscale.h"
#include "panorama/HomographyEstimator.h"
#include "panorama/surf/Surf.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/sources/cameras/CameraView.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The photograph as a 90-degree view: sharp in the cameras below (about 0.7 of its
// pixels per camera pixel); the outer cameras' outer edges see past it, into black.
constexpr double kPhotoHfov = 90;

const cv::Mat& Photo() {
    static const cv::Mat photo = ReadImage(TestDataPath("images/park-4000x3000.jpg"));
    return photo;
}

// A row of cameras at the vehicle's origin, `spacing` degrees apart, camera 0 leftmost,
// the middle pair either side of straight ahead, all tilted down a little (towards
// the leaves on the grass, away from the plain white of the dogs); all with one K.
struct Rig {
    int width;
    int height;
    double focal;
    std::vector<double> yaws;  // degrees, positive to the left
    double pitch = 10;         // degrees down

    std::array<float, 9> R(size_t camera) const { return TurnedCameraRotation(yaws[camera], pitch); }

    std::array<float, 9> K() const {
        return {static_cast<float>(focal), 0, width / 2.0f, 0, static_cast<float>(focal), height / 2.0f, 0, 0, 1};
    }
    std::vector<std::array<float, 9>> Intrinsics() const { return std::vector<std::array<float, 9>>(yaws.size(), K()); }
};

Rig MakeRig(int cameras, int width, int height, double spacing = 20) {
    // A 69-degree horizontal field of view: neighbours overlap by 70 %.
    Rig rig{width, height, 1400.0 * width / 1920, {}};
    for (int i = 0; i < cameras; ++i) rig.yaws.push_back(((cameras - 1) / 2.0 - i) * spacing);
    return rig;
}

// Camera i's picture as the viewer gets it: rendered, sent as a payload, converted back.
cv::Mat GrayView(const Rig& rig, size_t camera) {
    const cv::Mat view = RenderCameraView(Photo(), kPhotoHfov, rig.R(camera), rig.K(), rig.width, rig.height);
    const std::vector<uint8_t> payload = EncodeCameraPayload(view);
    cv::Mat gray;
    CameraGrayscale(payload.data() + kCameraHeaderBytes, rig.width, rig.height, gray);
    return gray;
}

void FillGrayImages(HomographyEstimator& estimator, const Rig& rig) {
    for (size_t i = 0; i < rig.yaws.size(); ++i) estimator.grayImages[i] = GrayView(rig, i);
}

// X_i exactly: canvas point -> the virtual camera's texture coordinates -> its viewing
// direction -> camera i's direction -> camera i's texture coordinates. The virtual
// camera has camera m's K and tilt and looks halfway between cameras m - 1 and m,
// turned right by the user's angle.
cv::Matx33d TrueCanvasMatrix(const Rig& rig, size_t camera, double userAngle) {
    const size_t m = rig.yaws.size() / 2;
    const cv::Matx33d T(1.0 / rig.width, 0, 0, 0, -1.0 / rig.height, 1, 0, 0, 1);
    const cv::Matx33d canvas(1, 0, -1.5, 0, 1, 0, 0, 0, 1);
    const double middleYaw = m == 0 ? rig.yaws[0] : (rig.yaws[m - 1] + rig.yaws[m]) / 2;
    const cv::Matx33d virtualR = RowByRow(TurnedCameraRotation(middleYaw - userAngle * 180 / kPi, rig.pitch));
    const cv::Matx33d K = RowByRow(rig.K());
    return T * K * RowByRow(rig.R(camera)) * virtualR.t() * (T * K).inv() * canvas;
}

// The stored (upload-form) matrix back as X.
cv::Matx33d FromUploadForm(const glm::mat3& stored) {
    cv::Matx33d X;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) X(r, c) = stored[r][c];
    }
    return X;
}

cv::Vec2d Apply(const cv::Matx33d& X, double x, double y) {
    const cv::Vec3d q = X * cv::Vec3d(x, y, 1);
    return {q[0] / q[2], q[1] / q[2]};
}

// The largest distance in camera pixels between where `X` and the truth put a canvas
// point, over a grid of the canvas points that the truth puts inside the camera's
// image and, given its grayscale image, on the photograph (not on the black beyond,
// where a homography fitted to the overlap only extrapolates what nobody sees).
double MaxPixelError(const Rig& rig, const cv::Matx33d& X, const cv::Matx33d& truth, const cv::Mat& gray = cv::Mat()) {
    double worst = 0;
    int inside = 0;
    for (double x = 0; x <= 4; x += 0.02) {
        for (double y = -0.2; y <= 1.2; y += 0.02) {
            const cv::Vec2d want = Apply(truth, x, y);
            if (want[0] < 0 || want[0] >= 1 || want[1] < 0 || want[1] >= 1) continue;
            if (!gray.empty() &&
                gray.at<uint8_t>(static_cast<int>(want[1] * gray.rows), static_cast<int>(want[0] * gray.cols)) == 0) {
                continue;
            }
            const cv::Vec2d got = Apply(X, x, y);
            ++inside;
            worst = std::max(worst, std::hypot((got[0] - want[0]) * rig.width, (got[1] - want[1]) * rig.height));
        }
    }
    EXPECT_GT(inside, 100) << "the grid barely meets the image";
    return worst;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines that name a step of the estimation, in the order they were printed.
std::vector<std::string> StepLines(const std::string& printed) {
    std::vector<std::string> steps;
    for (const std::string& line : Lines(printed)) {
        if (line.rfind("img", 0) == 0 || line.rfind("UPDATING", 0) == 0 || line.rfind("CALCULATING", 0) == 0 ||
            line.rfind("Rotation between", 0) == 0 || line.rfind("ONE IMAGE", 0) == 0) {
            steps.push_back(line);
        }
    }
    return steps;
}

std::string Formatted(const cv::Mat& matrix) {
    std::ostringstream out;
    out << matrix;
    return out.str();
}

struct Outcome {
    bool ok;
    std::string printed;
};

Outcome Estimate(HomographyEstimator& estimator, std::vector<glm::mat3>& homographies) {
    // FLANN's randomised trees draw from std::rand: the same matches whatever ran before.
    std::srand(1);
    testing::internal::CaptureStdout();
    const bool ok = estimator.UpdateHomographies(homographies);
    return {ok, testing::internal::GetCapturedStdout()};
}

Outcome Turn(HomographyEstimator& estimator, double angle, std::vector<glm::mat3>& homographies) {
    testing::internal::CaptureStdout();
    const bool ok = estimator.Rotate(angle, homographies);
    return {ok, testing::internal::GetCapturedStdout()};
}

void ExpectSameMatrices(const std::vector<glm::mat3>& a, const std::vector<glm::mat3>& b, double tolerance) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(a[i][c][r], b[i][c][r], tolerance) << "camera " << i;
        }
    }
}

// The full-size case: four 1920 x 1200 cameras, estimated once for every test that
// needs it (the detection is the expensive part).
class FourCameras : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A failure here would only skip the tests: each of them fails with it instead.
        rig = new Rig(MakeRig(4, 1920, 1200));
        estimator = new HomographyEstimator(rig->Intrinsics(), rig->width, rig->height);
        try {
            FillGrayImages(*estimator, *rig);
        } catch (const std::exception& error) {
            setUpError = error.what();
            return;
        }
        estimated = new std::vector<glm::mat3>(4);
        outcome = new Outcome(Estimate(*estimator, *estimated));
    }
    void SetUp() override { ASSERT_TRUE(setUpError.empty()) << setUpError; }
    static void TearDownTestSuite() {
        delete outcome;
        delete estimated;
        delete estimator;
        delete rig;
    }

    static Rig* rig;
    static HomographyEstimator* estimator;
    static std::vector<glm::mat3>* estimated;
    static Outcome* outcome;
    static inline std::string setUpError;
};

Rig* FourCameras::rig = nullptr;
HomographyEstimator* FourCameras::estimator = nullptr;
std::vector<glm::mat3>* FourCameras::estimated = nullptr;
Outcome* FourCameras::outcome = nullptr;

TEST_F(FourCameras, EveryCanvasMatrixMatchesTheTruthWithinTwoPixels) {
    ASSERT_TRUE(outcome->ok) << outcome->printed;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LT(MaxPixelError(*rig, FromUploadForm((*estimated)[i]), TrueCanvasMatrix(*rig, i, 0),
                                estimator->grayImages[i]),
                  2.0)
            << "camera " << i;
    }
}

TEST_F(FourCameras, PrintsThePairsFromTheMiddleOutwards) {
    ASSERT_TRUE(outcome->ok) << outcome->printed;
    const std::vector<std::string> expected = {"UPDATING HOMOGRAPHIES...",
                                               "img2 -> img1: SUCCESS!",
                                               "CALCULATING ROTATION AND NEW HOMOGRAPHY FOR MIDDLE IMAGE...",
                                               "Rotation between img2 -> img1:",
                                               "img1 -> img0: SUCCESS!",
                                               "img2 -> img3: SUCCESS!"};
    EXPECT_EQ(StepLines(outcome->printed), expected) << outcome->printed;

    // The outer pairs' matrices in OpenCV's text form, each after "H:" and before a blank line.
    for (const auto& [prefix, stored] : {std::pair<std::string, int>{"img1 -> img0: SUCCESS!\nH:\n", 0},
                                         std::pair<std::string, int>{"img2 -> img3: SUCCESS!\nH:\n", 3}}) {
        EXPECT_NE(outcome->printed.find(prefix + Formatted(estimator->pairHomographies[stored]) + "\n\n"),
                  std::string::npos)
            << prefix << outcome->printed;
    }
    // The rotation report: 20 degrees about the cameras' vertical axis.
    const std::vector<std::string> lines = Lines(outcome->printed);
    const auto report = std::find(lines.begin(), lines.end(), "Rotation between img2 -> img1:");
    ASSERT_GE(lines.end() - report, 6);
    ASSERT_EQ(report[1].rfind("angle (deg): ", 0), 0u);
    EXPECT_NEAR(std::stod(report[1].substr(13)), 20.0, 0.2);
    EXPECT_EQ(report[2], "axis:");
    EXPECT_EQ(report[3] + "\n" + report[4] + "\n" + report[5], Formatted(estimator->middleAxis));
    // The axis is the vehicle's up axis, seen from camera 2.
    const cv::Vec3d up = RowByRow(rig->R(2)) * cv::Vec3d(0, 0, 1);
    EXPECT_NEAR(std::abs(up.dot(cv::Vec3d(estimator->middleAxis))), 1.0, 1e-3);
}

TEST_F(FourCameras, TurningByZeroReproducesTheEstimate) {
    ASSERT_TRUE(outcome->ok) << outcome->printed;
    std::vector<glm::mat3> turned = *estimated;
    const Outcome turn = Turn(*estimator, 0, turned);
    ASSERT_TRUE(turn.ok);
    EXPECT_EQ(turn.printed, "ROTATING BY AN ABSOLUTE OF 0 DEGREES (COMPARED TO FRONT FACING)...\n");
    ExpectSameMatrices(turned, *estimated, 1e-5);
}

TEST_F(FourCameras, TheAngleIsAbsoluteWhateverStepsLayBetween) {
    ASSERT_TRUE(outcome->ok) << outcome->printed;
    const double five = 5 * kPi / 180;
    std::vector<glm::mat3> direct = *estimated, stepped = *estimated;
    ASSERT_TRUE(Turn(*estimator, five, direct).ok);
    for (const double degrees : {-3.0, 1.0, 12.0}) ASSERT_TRUE(Turn(*estimator, degrees * kPi / 180, stepped).ok);
    const Outcome last = Turn(*estimator, five, stepped);
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.printed, "ROTATING BY AN ABSOLUTE OF 5 DEGREES (COMPARED TO FRONT FACING)...\n");
    ExpectSameMatrices(stepped, direct, 1e-5);
    // And the turned canvas is where a virtual camera turned 5 degrees to the right sees it.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LT(
            MaxPixelError(*rig, FromUploadForm(direct[i]), TrueCanvasMatrix(*rig, i, five), estimator->grayImages[i]),
            2.0)
            << "camera " << i;
    }
}

// Smaller cameras where the property does not need the full size.
constexpr int kSmallWidth = 960;
constexpr int kSmallHeight = 600;

struct CountCase {
    int cameras;
    std::vector<std::string> steps;
};

TEST(HomographyEstimator, EachCameraCountFollowsItsCase) {
    const std::vector<CountCase> cases = {
        {1, {"UPDATING HOMOGRAPHIES...", "ONE IMAGE: TRANSLATE TO CENTER AND NO ROTATION CALCULATED!"}},
        {2,
         {"UPDATING HOMOGRAPHIES...", "img1 -> img0: SUCCESS!",
          "CALCULATING ROTATION AND NEW HOMOGRAPHY FOR MIDDLE IMAGE...", "Rotation between img1 -> img0:"}},
        {3,
         {"UPDATING HOMOGRAPHIES...", "img1 -> img0: SUCCESS!",
          "CALCULATING ROTATION AND NEW HOMOGRAPHY FOR MIDDLE IMAGE...",
          "Rotation between img1 -> img0:", "img1 -> img2: SUCCESS!"}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cameras) + " cameras");
        const Rig rig = MakeRig(c.cameras, 1920, 1200);
        HomographyEstimator estimator(rig.Intrinsics(), rig.width, rig.height);
        EXPECT_EQ(estimator.middleIndex, c.cameras / 2);
        FillGrayImages(estimator, rig);
        std::vector<glm::mat3> homographies(c.cameras);
        const Outcome outcome = Estimate(estimator, homographies);
        ASSERT_TRUE(outcome.ok) << outcome.printed;
        EXPECT_EQ(StepLines(outcome.printed), c.steps) << outcome.printed;
        for (int i = 0; i < c.cameras; ++i) {
            EXPECT_LT(MaxPixelError(rig, FromUploadForm(homographies[i]), TrueCanvasMatrix(rig, i, 0),
                                    estimator.grayImages[i]),
                      2.0)
                << "camera " << i;
        }
    }
}

TEST(HomographyEstimator, OneCameraIsCentredAndCannotTurn) {
    HomographyEstimator estimator({MakeRig(1, 64, 48).K()}, 64, 48);
    estimator.grayImages[0] = cv::Mat(48, 64, CV_8UC1, cv::Scalar(0));
    estimator.grayImages[0].at<uint8_t>(30, 7) = 1;
    std::vector<glm::mat3> homographies(1);
    ASSERT_TRUE(Estimate(estimator, homographies).ok);
    const cv::Matx33d canvas(1, 0, -1.5, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(FromUploadForm(homographies[0]), canvas);

    const std::vector<glm::mat3> before = homographies;
    const Outcome turn = Turn(estimator, 0.1, homographies);
    EXPECT_TRUE(turn.ok);
    EXPECT_EQ(turn.printed, "CANNOT ROTATE: ONLY ONE IMAGE IS PRESENT!\n");
    ExpectSameMatrices(homographies, before, 0);
}

TEST(HomographyEstimator, OneCameraWithoutImageDataFails) {
    // Very dark pixels that all convert to gray 0 count as no image.
    const cv::Mat darkBlue(48, 64, CV_8UC3, cv::Scalar(1, 0, 0));
    const std::vector<uint8_t> payload = EncodeCameraPayload(darkBlue);
    HomographyEstimator estimator({MakeRig(1, 64, 48).K()}, 64, 48);
    CameraGrayscale(payload.data() + kCameraHeaderBytes, 64, 48, estimator.grayImages[0]);
    std::vector<glm::mat3> homographies(1);
    const Outcome outcome = Estimate(estimator, homographies);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.printed, "UPDATING HOMOGRAPHIES...\nONE IMAGE: FAILED! (NO IMAGE DATA PROVIDED)\n");
}

TEST(HomographyEstimator, ABlackCameraEndsTheEstimationAtItsPair) {
    const Rig rig = MakeRig(4, kSmallWidth, kSmallHeight);
    HomographyEstimator estimator(rig.Intrinsics(), rig.width, rig.height);
    FillGrayImages(estimator, rig);
    estimator.grayImages[0] = cv::Mat::zeros(rig.height, rig.width, CV_8UC1);
    std::vector<glm::mat3> homographies(4);
    const Outcome outcome = Estimate(estimator, homographies);
    EXPECT_FALSE(outcome.ok);
    const std::vector<std::string> steps = StepLines(outcome.printed);
    ASSERT_EQ(steps.size(), 5u) << outcome.printed;
    EXPECT_EQ(steps[1], "img2 -> img1: SUCCESS!");
    // The pair with the black image fails, one way or the other, and nothing after it is tried.
    const std::string& failed = steps[4];
    EXPECT_TRUE(failed == "img1 -> img0: FAILED! (NOT ENOUGH POINTS)" ||
                failed.rfind("img1 -> img0: FAILED! (", 0) == 0)
        << failed;
    EXPECT_EQ(outcome.printed.find("img2 -> img3"), std::string::npos);
}

TEST(HomographyEstimator, ABlackImageFailsEveryPairItTakesPartIn) {
    const Rig rig = MakeRig(2, kSmallWidth, kSmallHeight);
    for (const int black : {0, 1}) {
        HomographyEstimator estimator(rig.Intrinsics(), rig.width, rig.height);
        FillGrayImages(estimator, rig);
        estimator.grayImages[black] = cv::Mat::zeros(rig.height, rig.width, CV_8UC1);
        testing::internal::CaptureStdout();
        const cv::Mat H = estimator.EstimatePair(1, 0);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(H.empty()) << "black camera " << black;
        EXPECT_EQ(printed.rfind("FAILED!", 0), 0u) << printed;
        EXPECT_EQ(printed.substr(printed.size() - 2), "\n\n");
    }
}

// Features set by hand, so that the matcher meets exact distances: query i of camera 0
// lies 1 from train i of camera 1 and far from every other train descriptor.
struct HandMadeMatch {
    float best;    // distance to its own train descriptor
    float second;  // distance to a second train descriptor next to it
};

void SetHandMadeFeatures(HomographyEstimator& estimator, const std::vector<HandMadeMatch>& matches) {
    const int count = static_cast<int>(matches.size());
    HomographyEstimator::Features& query = estimator.features[0];
    HomographyEstimator::Features& train = estimator.features[1];
    query = {};
    train = {};
    query.descriptors = cv::Mat::zeros(count, 64, CV_32F);
    train.descriptors = cv::Mat::zeros(2 * count, 64, CV_32F);
    // Corners of a square seen shifted: any four of them fix a homography.
    const cv::Point2f corners[] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}, {30, 25}};
    for (int i = 0; i < count; ++i) {
        query.descriptors.at<float>(i, i) = 100;
        train.descriptors.at<float>(2 * i, i) = 100;
        train.descriptors.at<float>(2 * i, 40) = matches[i].best;
        train.descriptors.at<float>(2 * i + 1, i) = 100;
        train.descriptors.at<float>(2 * i + 1, 50) = matches[i].second;
        query.keypoints.emplace_back(corners[i], 10.0f);
        train.keypoints.emplace_back(corners[i] + cv::Point2f(4, 2), 10.0f);
        train.keypoints.emplace_back(cv::Point2f(1, 1), 10.0f);
    }
    std::fill(estimator.featuresReady.begin(), estimator.featuresReady.end(), true);
}

TEST(HomographyEstimator, FourMatchesSurvivingTheRatioTestAreEnoughThreeAreNot) {
    const HandMadeMatch clear{1, 50}, tie{3, 4}, justUnder{3, 4.01f};
    struct Case {
        const char* what;
        std::vector<HandMadeMatch> matches;
        bool found;
    };
    const Case cases[] = {
        {"four clear matches", {clear, clear, clear, clear}, true},
        {"three clear matches", {clear, clear, clear}, false},
        {"a best match at exactly 0.75 of the second best is rejected", {clear, clear, clear, tie}, false},
        {"just under 0.75 it is kept", {clear, clear, clear, justUnder}, true},
        {"five, one of them a tie", {clear, tie, clear, clear, clear}, true},
    };
    const Rig rig = MakeRig(2, 64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HomographyEstimator estimator(rig.Intrinsics(), rig.width, rig.height);
        for (cv::Mat& gray : estimator.grayImages) gray = cv::Mat::zeros(48, 64, CV_8UC1);
        SetHandMadeFeatures(estimator, c.matches);
        testing::internal::CaptureStdout();
        const cv::Mat H = estimator.EstimatePair(0, 1);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (c.found) {
            ASSERT_FALSE(H.empty()) << printed;
            EXPECT_EQ(printed.rfind("SUCCESS!\nH:\n", 0), 0u) << printed;
            // The shift of 4 and 2 pixels, in texture units of the 64 x 48 images.
            const cv::Mat moved = H * (cv::Mat_<double>(3, 1) << 30 / 64.0, 25 / 48.0, 1);
            EXPECT_NEAR(moved.at<double>(0) / moved.at<double>(2), 34 / 64.0, 1e-3);
            EXPECT_NEAR(moved.at<double>(1) / moved.at<double>(2), 27 / 48.0, 1e-3);
        } else {
            EXPECT_TRUE(H.empty());
            EXPECT_EQ(printed, "FAILED! (NOT ENOUGH POINTS)\n\n");
        }
    }
}

TEST(HomographyEstimator, IdenticalImagesGiveTheIdentity) {
    const Rig rig = MakeRig(2, kSmallWidth, kSmallHeight);
    HomographyEstimator estimator(rig.Intrinsics(), rig.width, rig.height);
    estimator.grayImages[0] = GrayView(rig, 0);
    estimator.grayImages[1] = estimator.grayImages[0].clone();
    testing::internal::CaptureStdout();
    const cv::Mat H = estimator.EstimatePair(0, 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(H.empty()) << printed;
    EXPECT_LT(cv::norm(H - cv::Mat::eye(3, 3, CV_64F), cv::NORM_INF), 1e-3) << H;
    EXPECT_EQ(printed, "SUCCESS!\nH:\n" + Formatted(H) + "\n\n");

    // The whole estimation: no rotation between the middle pair, both images centred.
    std::vector<glm::mat3> homographies(2);
    const Outcome outcome = Estimate(estimator, homographies);
    ASSERT_TRUE(outcome.ok) << outcome.printed;
    EXPECT_LT(estimator.middleAngle, 1e-3);
    EXPECT_NEAR(cv::norm(estimator.middleAxis), 1.0, 1e-12);
    const cv::Matx33d canvas(1, 0, -1.5, 0, 1, 0, 0, 0, 1);
    for (size_t i = 0; i < 2; ++i) EXPECT_LT(MaxPixelError(rig, FromUploadForm(homographies[i]), canvas), 2.0);
}

TEST(HomographyEstimator, RotationFromPairsOfIdenticalDirectionsIsTheIdentity) {
    const cv::Mat directions = (cv::Mat_<double>(3, 4) << 1, 0, 0, 0.3, 0, 1, 0, -2, 0, 0, 1, 0.5);
    const cv::Mat R = HomographyEstimator::RotationFromPairs(directions, directions);
    EXPECT_LT(cv::norm(R - cv::Mat::eye(3, 3, CV_64F), cv::NORM_INF), 1e-12) << R;

    // A known turn is recovered from the directions it carries onto others.
    const cv::Mat turn = cv::Mat(RowByRow(TurnedCameraRotation(20, 5)) * RowByRow(TurnedCameraRotation(0, 5)).t());
    const cv::Mat recovered = HomographyEstimator::RotationFromPairs(turn * directions, directions);
    EXPECT_LT(cv::norm(recovered - turn, cv::NORM_INF), 1e-6) << recovered;  // R from floats
}

// The real detector, counting the images it is given.
class CountingSurf : public cv::Feature2D {
public:
    void detectAndCompute(cv::InputArray image, cv::InputArray mask, std::vector<cv::KeyPoint>& keypoints,
                          cv::OutputArray descriptors, bool useProvided) override {
        ++calls;
        surf->detectAndCompute(image, mask, keypoints, descriptors, useProvided);
    }
    int calls = 0;

private:
    cv::Ptr<Surf> surf = Surf::create(100, 4, 3, false, false);
};

TEST(HomographyEstimator, AnImageInTwoPairsIsAnalysedOncePerEstimation) {
    const Rig rig = MakeRig(3, kSmallWidth, kSmallHeight);
    HomographyEstimator estimator(rig.Intrinsics(), rig.width, rig.height);
    const cv::Ptr<CountingSurf> counting = cv::makePtr<CountingSurf>();
    estimator.detector = counting;
    FillGrayImages(estimator, rig);
    std::vector<glm::mat3> homographies(3);
    ASSERT_TRUE(Estimate(estimator, homographies).ok);
    EXPECT_EQ(counting->calls, 3);
    // The next estimation analyses every image again.
    ASSERT_TRUE(Estimate(estimator, homographies).ok);
    EXPECT_EQ(counting->calls, 6);
}

TEST(HomographyEstimator, NothingToAlignWithoutCamerasOrBeforeAnEstimation) {
    HomographyEstimator none({}, 1920, 1200);
    std::vector<glm::mat3> homographies;
    Outcome outcome = Estimate(none, homographies);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.printed, "");
    outcome = Turn(none, 0.1, homographies);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.printed, "");

    const Rig rig = MakeRig(2, 64, 48);
    HomographyEstimator fresh(rig.Intrinsics(), rig.width, rig.height);
    homographies.assign(2, glm::mat3(0.0f));
    EXPECT_FALSE(Turn(fresh, 0.1, homographies).ok);
    ExpectSameMatrices(homographies, std::vector<glm::mat3>(2, glm::mat3(0.0f)), 0);
}

TEST(HomographyEstimator, StartsWithBlankImagesAndTheNormalisation) {
    const Rig rig = MakeRig(2, 640, 480);
    HomographyEstimator estimator(rig.Intrinsics(), 640, 480);
    EXPECT_EQ(estimator.cameraCount, 2);
    for (const cv::Mat& gray : estimator.grayImages) {
        EXPECT_EQ(gray.size(), cv::Size(1920, 1200));
        EXPECT_EQ(cv::countNonZero(gray), 0);
    }
    // T takes calibration pixels (v down from the top) to texture coordinates (t up from the bottom).
    const cv::Mat corner = estimator.normalization * (cv::Mat_<double>(3, 1) << 640, 0, 1);
    EXPECT_DOUBLE_EQ(corner.at<double>(0), 1.0);
    EXPECT_DOUBLE_EQ(corner.at<double>(1), 1.0);
    const cv::Mat centre = estimator.projections[1] * (cv::Mat_<double>(3, 1) << 0, 0, 1);
    EXPECT_DOUBLE_EQ(centre.at<double>(0) / centre.at<double>(2), 0.5);
    EXPECT_DOUBLE_EQ(centre.at<double>(1) / centre.at<double>(2), 0.5);
}

}  // namespace
