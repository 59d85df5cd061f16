#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "formats/CameraImageFormat.h"
#include "panorama/AxisAngle.h"
#include "panorama/CalibrationPanorama.h"
#include "panorama/CameraGrayscale.h"
#include "panorama/HomographyEstimator.h"
#include "panorama/PairHomography.h"
#include "panorama/PanoramaTurn.h"
#include "panorama/RotationFit.h"
#include "panorama/RotationRansac.h"
#include "panorama/surf/Surf.h"
#include "support/RealPhotoPair.h"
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
    std::vector<std::array<float, 9>> Rotations() const {
        std::vector<std::array<float, 9>> rotations;
        for (size_t i = 0; i < yaws.size(); ++i) rotations.push_back(R(i));
        return rotations;
    }
    RigCalibration Calibration() const { return RigCalibration(Intrinsics(), Rotations(), width, height); }
};

Rig MakeRig(int cameras, int width, int height, double spacing = 20) {
    // A 69-degree horizontal field of view: neighbours overlap by 70 %.
    Rig rig{width, height, 1400.0 * width / 1920, {}};
    for (int i = 0; i < cameras; ++i) rig.yaws.push_back(((cameras - 1) / 2.0 - i) * spacing);
    return rig;
}

// A picture as the viewer gets it: sent as a payload, converted back (bottom row first).
cv::Mat AsReceived(const cv::Mat& view) {
    const std::vector<uint8_t> payload = EncodeCameraPayload(view);
    cv::Mat gray;
    CameraGrayscale(payload.data() + kCameraHeaderBytes, view.cols, view.rows, gray);
    return gray;
}

// Camera i's picture as the viewer gets it.
cv::Mat GrayView(const Rig& rig, size_t camera) {
    return AsReceived(RenderCameraView(Photo(), kPhotoHfov, rig.R(camera), rig.K(), rig.width, rig.height));
}

std::vector<cv::Mat> GrayViews(const Rig& rig) {
    std::vector<cv::Mat> grays;
    for (size_t i = 0; i < rig.yaws.size(); ++i) grays.push_back(GrayView(rig, i));
    return grays;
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

std::string Printed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct Outcome {
    EstimationResult result;
    std::string printed;
    bool ok() const { return result.ok; }
};

Outcome Estimate(RigCalibration calibration, std::vector<cv::Mat> grays, EstimationSettings settings = {}) {
    EstimationResult result = HomographyEstimator(std::move(calibration), std::move(grays), settings).Estimate();
    const std::string printed = Printed(result.lines);
    return {std::move(result), printed};
}

Outcome Estimate(const Rig& rig, std::vector<cv::Mat> grays) {
    return Estimate(rig.Calibration(), std::move(grays));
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
        try {
            grays = new std::vector<cv::Mat>(GrayViews(*rig));
        } catch (const std::exception& error) {
            setUpError = error.what();
            return;
        }
        outcome = new Outcome(Estimate(*rig, *grays));
        estimated = new std::vector<glm::mat3>(CanvasMatrices(outcome->result, 0));
    }
    void SetUp() override { ASSERT_TRUE(setUpError.empty()) << setUpError; }
    static void TearDownTestSuite() {
        delete outcome;
        delete estimated;
        delete grays;
        delete rig;
    }

    static Rig* rig;
    static std::vector<cv::Mat>* grays;
    static std::vector<glm::mat3>* estimated;
    static Outcome* outcome;
    static inline std::string setUpError;
};

Rig* FourCameras::rig = nullptr;
std::vector<cv::Mat>* FourCameras::grays = nullptr;
std::vector<glm::mat3>* FourCameras::estimated = nullptr;
Outcome* FourCameras::outcome = nullptr;

TEST_F(FourCameras, EveryCanvasMatrixMatchesTheTruthWithinTwoPixels) {
    ASSERT_TRUE(outcome->ok()) << outcome->printed;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(outcome->result.estimated[i]) << "camera " << i;
        EXPECT_LT(MaxPixelError(*rig, FromUploadForm((*estimated)[i]), TrueCanvasMatrix(*rig, i, 0), (*grays)[i]), 2.0)
            << "camera " << i;
    }
}

TEST_F(FourCameras, PrintsThePairsFromTheMiddleOutwards) {
    ASSERT_TRUE(outcome->ok()) << outcome->printed;
    const std::vector<std::string> expected = {"UPDATING HOMOGRAPHIES...",
                                               "img2 -> img1: SUCCESS!",
                                               "CALCULATING ROTATION AND NEW HOMOGRAPHY FOR MIDDLE IMAGE...",
                                               "Rotation between img2 -> img1:",
                                               "img1 -> img0: SUCCESS!",
                                               "img2 -> img3: SUCCESS!"};
    EXPECT_EQ(StepLines(outcome->printed), expected) << outcome->printed;

    // The outer pairs' matrices in OpenCV's text form, each after "H:" and before a blank line.
    const std::vector<PairOutcome>& pairs = outcome->result.pairs;
    ASSERT_EQ(pairs.size(), 3u);
    for (const auto& [prefix, pair] : {std::pair<std::string, PairOutcome>{"img1 -> img0: SUCCESS!\nH:\n", pairs[1]},
                                       std::pair<std::string, PairOutcome>{"img2 -> img3: SUCCESS!\nH:\n", pairs[2]}}) {
        EXPECT_NE(outcome->printed.find(prefix + Formatted(cv::Mat(pair.homography)) + "\n\n"), std::string::npos)
            << prefix << outcome->printed;
        EXPECT_GE(pair.inliers, 20);
        EXPECT_LE(pair.inliers, pair.matches);
    }
    // The rotation report: 20 degrees about the cameras' vertical axis.
    const std::vector<std::string> lines = Lines(outcome->printed);
    const auto report = std::find(lines.begin(), lines.end(), "Rotation between img2 -> img1:");
    ASSERT_GE(lines.end() - report, 6);
    ASSERT_EQ(report[1].rfind("angle (deg): ", 0), 0u);
    EXPECT_NEAR(std::stod(report[1].substr(13)), 20.0, 0.2);
    EXPECT_EQ(report[2], "axis:");
    EXPECT_EQ(report[3] + "\n" + report[4] + "\n" + report[5], Formatted(cv::Mat(outcome->result.middleAxis)));
    // The axis is the vehicle's up axis, seen from camera 2.
    const cv::Vec3d up = RowByRow(rig->R(2)) * cv::Vec3d(0, 0, 1);
    EXPECT_NEAR(std::abs(up.dot(outcome->result.middleAxis)), 1.0, 1e-3);
}

TEST_F(FourCameras, TurningByZeroReproducesTheEstimate) {
    ASSERT_TRUE(outcome->ok()) << outcome->printed;
    const TurnedPanorama turned = Rotate(outcome->result, 0);
    ASSERT_TRUE(turned.ok);
    EXPECT_EQ(turned.lines,
              std::vector<std::string>{"ROTATING BY AN ABSOLUTE OF 0 DEGREES (COMPARED TO FRONT FACING)..."});
    ExpectSameMatrices(turned.homographies, *estimated, 1e-5);
}

TEST_F(FourCameras, TheAngleIsAbsoluteWhateverStepsLayBetween) {
    ASSERT_TRUE(outcome->ok()) << outcome->printed;
    const double five = 5 * kPi / 180;
    const TurnedPanorama direct = Rotate(outcome->result, five);
    for (const double degrees : {-3.0, 1.0, 12.0}) ASSERT_TRUE(Rotate(outcome->result, degrees * kPi / 180).ok);
    const TurnedPanorama last = Rotate(outcome->result, five);
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.lines,
              std::vector<std::string>{"ROTATING BY AN ABSOLUTE OF 5 DEGREES (COMPARED TO FRONT FACING)..."});
    ExpectSameMatrices(last.homographies, direct.homographies, 1e-5);
    // And the turned canvas is where a virtual camera turned 5 degrees to the right sees it.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LT(
            MaxPixelError(*rig, FromUploadForm(direct.homographies[i]), TrueCanvasMatrix(*rig, i, five), (*grays)[i]),
            2.0)
            << "camera " << i;
    }
}

TEST_F(FourCameras, TheCalibrationAlonePlacesEveryCameraWithinOnePixel) {
    const EstimationResult calibrated = CalibrationPanorama(rig->Calibration());
    ASSERT_TRUE(calibrated.ok);
    EXPECT_TRUE(calibrated.lines.empty());
    for (const double angle : {0.0, 7 * kPi / 180}) {
        const std::vector<glm::mat3> placed = CanvasMatrices(calibrated, angle);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FALSE(calibrated.estimated[i]);
            EXPECT_LT(MaxPixelError(*rig, FromUploadForm(placed[i]), TrueCanvasMatrix(*rig, i, angle)), 1.0)
                << "camera " << i << ", angle " << angle;
        }
    }
}

TEST_F(FourCameras, ACameraThatSeesAnotherSceneIsRefusedAndTheOthersStillStitch) {
    std::vector<cv::Mat> views = *grays;
    const cv::Mat other = ReadImage(TestDataPath("images/graf1.png"));
    cv::Mat resized;
    cv::resize(other, resized, cv::Size(rig->width, rig->height));
    views[3] = AsReceived(resized);
    const Outcome wrong = Estimate(*rig, views);
    ASSERT_TRUE(wrong.ok()) << wrong.printed;
    const std::vector<std::string> steps = StepLines(wrong.printed);
    ASSERT_EQ(steps.size(), 7u) << wrong.printed;
    EXPECT_EQ(steps[5].rfind("img2 -> img3: FAILED! (", 0), 0u) << wrong.printed;
    EXPECT_EQ(steps[6], "img3: PLACED FROM THE CALIBRATION");
    EXPECT_FALSE(wrong.result.pairs[2].accepted);
    EXPECT_FALSE(wrong.result.estimated[3]);
    const std::vector<glm::mat3> placed = CanvasMatrices(wrong.result, 0);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(wrong.result.estimated[i]);
        EXPECT_LT(MaxPixelError(*rig, FromUploadForm(placed[i]), TrueCanvasMatrix(*rig, i, 0), views[i]), 2.0)
            << "camera " << i;
    }
    // The refused camera lies where the calibration puts it, not in a smear.
    EXPECT_LT(MaxPixelError(*rig, FromUploadForm(placed[3]), TrueCanvasMatrix(*rig, 3, 0)), 2.0);
}

// Smaller cameras where the property does not need the full size.
constexpr int kSmallWidth = 960;
constexpr int kSmallHeight = 600;

TEST(HomographyEstimator, AtSeventeenPercentOverlapEveryPairIsWithinThreePixelsOrRefused) {
    // 30-degree fields of view 25 degrees apart, on two photographs of the project.
    Rig rig{kSmallWidth, kSmallHeight, kSmallWidth / 2 / std::tan(15 * kPi / 180), {37.5, 12.5, -12.5, -37.5}};
    for (const char* photo : {"images/park-4000x3000.jpg", "images/aero1.jpg"}) {
        SCOPED_TRACE(photo);
        const cv::Mat picture = ReadImage(TestDataPath(photo));
        std::vector<cv::Mat> views;
        for (size_t i = 0; i < 4; ++i)
            views.push_back(AsReceived(RenderCameraView(picture, 100, rig.R(i), rig.K(), rig.width, rig.height)));
        const Outcome outcome = Estimate(rig, views);
        ASSERT_TRUE(outcome.ok()) << outcome.printed;
        const std::vector<glm::mat3> placed = CanvasMatrices(outcome.result, 0);
        for (size_t i = 0; i < 4; ++i) {
            // Placed by its pair or by the calibration, each camera lies where it belongs.
            EXPECT_LT(MaxPixelError(rig, FromUploadForm(placed[i]), TrueCanvasMatrix(rig, i, 0), views[i]), 3.0)
                << "camera " << i << (outcome.result.estimated[i] ? " (estimated)" : " (calibration)") << "\n"
                << outcome.printed;
        }
    }
}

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
        const std::vector<cv::Mat> grays = GrayViews(rig);
        const Outcome outcome = Estimate(rig, grays);
        ASSERT_TRUE(outcome.ok()) << outcome.printed;
        EXPECT_EQ(StepLines(outcome.printed), c.steps) << outcome.printed;
        const std::vector<glm::mat3> placed = CanvasMatrices(outcome.result, 0);
        for (int i = 0; i < c.cameras; ++i) {
            EXPECT_LT(MaxPixelError(rig, FromUploadForm(placed[i]), TrueCanvasMatrix(rig, i, 0), grays[i]), 2.0)
                << "camera " << i;
        }
    }
}

TEST(HomographyEstimator, OneCameraIsCentredAndCannotTurn) {
    const Rig rig = MakeRig(1, 64, 48);
    cv::Mat gray(48, 64, CV_8UC1, cv::Scalar(0));
    gray.at<uint8_t>(30, 7) = 1;
    const Outcome outcome = Estimate(rig, {gray});
    ASSERT_TRUE(outcome.ok());
    const std::vector<glm::mat3> placed = CanvasMatrices(outcome.result, 0);
    const cv::Matx33d canvas(1, 0, -1.5, 0, 1, 0, 0, 0, 1);
    EXPECT_LT(cv::norm(FromUploadForm(placed[0]) - canvas, cv::NORM_INF), 1e-6);

    const TurnedPanorama turned = Rotate(outcome.result, 0.1);
    EXPECT_TRUE(turned.ok);
    EXPECT_EQ(turned.lines, std::vector<std::string>{"CANNOT ROTATE: ONLY ONE IMAGE IS PRESENT!"});
    ExpectSameMatrices(turned.homographies, placed, 0);
}

TEST(HomographyEstimator, OneCameraWithoutImageDataFails) {
    // Very dark pixels that all convert to gray 0 count as no image.
    const cv::Mat darkBlue(48, 64, CV_8UC3, cv::Scalar(1, 0, 0));
    const Outcome outcome = Estimate(MakeRig(1, 64, 48), {AsReceived(darkBlue)});
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.printed, "UPDATING HOMOGRAPHIES...\nONE IMAGE: FAILED! (NO IMAGE DATA PROVIDED)\n");
}

TEST(HomographyEstimator, ABlackCameraFallsBackToTheCalibrationAndTheOthersStitch) {
    const Rig rig = MakeRig(4, kSmallWidth, kSmallHeight);
    std::vector<cv::Mat> grays = GrayViews(rig);
    grays[0] = cv::Mat::zeros(rig.height, rig.width, CV_8UC1);
    const Outcome outcome = Estimate(rig, grays);
    ASSERT_TRUE(outcome.ok()) << outcome.printed;
    const std::vector<std::string> steps = StepLines(outcome.printed);
    ASSERT_EQ(steps.size(), 7u) << outcome.printed;
    EXPECT_EQ(steps[1], "img2 -> img1: SUCCESS!");
    // The pair with the black image fails, and the pairs after it are still tried.
    EXPECT_EQ(steps[4], "img1 -> img0: FAILED! (NOT ENOUGH POINTS)") << outcome.printed;
    EXPECT_EQ(steps[5], "img0: PLACED FROM THE CALIBRATION");
    EXPECT_EQ(steps[6], "img2 -> img3: SUCCESS!");
    const std::vector<glm::mat3> placed = CanvasMatrices(outcome.result, 0);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outcome.result.estimated[i], i != 0) << "camera " << i;
        EXPECT_LT(
            MaxPixelError(rig, FromUploadForm(placed[i]), TrueCanvasMatrix(rig, i, 0), i == 0 ? cv::Mat() : grays[i]),
            2.0)
            << "camera " << i;
    }
}

TEST(HomographyEstimator, ABlackImageFailsEveryPairItTakesPartIn) {
    const Rig rig = MakeRig(2, kSmallWidth, kSmallHeight);
    for (const int black : {0, 1}) {
        std::vector<cv::Mat> grays = GrayViews(rig);
        grays[black] = cv::Mat::zeros(rig.height, rig.width, CV_8UC1);
        const Outcome outcome = Estimate(rig, grays);
        ASSERT_EQ(outcome.result.pairs.size(), 1u);
        EXPECT_FALSE(outcome.result.pairs[0].accepted) << "black camera " << black;
        EXPECT_NE(
            outcome.printed.find("img1 -> img0: FAILED! (NOT ENOUGH POINTS)\n\nimg0: PLACED FROM THE CALIBRATION\n"),
            std::string::npos)
            << outcome.printed;
        EXPECT_EQ(outcome.printed.find("CALCULATING"), std::string::npos);
    }
}

// Features set by hand, so that the matcher meets exact distances: query i of camera 0
// lies 1 from train i of camera 1 and far from every other train descriptor.
struct HandMadeMatch {
    float best;    // distance to its own train descriptor
    float second;  // distance to a second train descriptor next to it
};

std::pair<ImageFeatures, ImageFeatures> HandMadeFeatures(const std::vector<HandMadeMatch>& matches) {
    const int count = static_cast<int>(matches.size());
    ImageFeatures query, train;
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
    return {query, train};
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [query, train] = HandMadeFeatures(c.matches);
        const PairOutcome pair = PairHomography(query, train, cv::Size(64, 48), cv::Size(64, 48)).outcome;
        EXPECT_EQ(pair.accepted, c.found) << pair.reason;
        if (c.found) {
            EXPECT_EQ(pair.reason, "");
            EXPECT_EQ(pair.inliers, 4);
            // The shift of 4 and 2 pixels, in texture units of the 64 x 48 images.
            const cv::Vec3d moved = pair.homography * cv::Vec3d(30 / 64.0, 25 / 48.0, 1);
            EXPECT_NEAR(moved[0] / moved[2], 34 / 64.0, 1e-3);
            EXPECT_NEAR(moved[1] / moved[2], 27 / 48.0, 1e-3);
        } else {
            EXPECT_EQ(pair.reason, "NOT ENOUGH POINTS");
        }
    }
}

TEST(HomographyEstimator, IdenticalImagesGiveTheIdentity) {
    const Rig rig = MakeRig(2, kSmallWidth, kSmallHeight);
    const cv::Mat gray = GrayView(rig, 0);
    const ImageFeatures features = DetectFeatures(gray, cv::Rect(0, 0, gray.cols, gray.rows), DetectionSettings());
    const PairOutcome pair = PairHomography(features, features, gray.size(), gray.size()).outcome;
    ASSERT_TRUE(pair.accepted) << pair.reason;
    EXPECT_LT(cv::norm(pair.homography - cv::Matx33d::eye(), cv::NORM_INF), 1e-3) << pair.homography;

    // The whole estimation of two cameras calibrated alike: no rotation between them,
    // both images centred.
    Rig same = rig;
    same.yaws = {rig.yaws[0], rig.yaws[0]};
    const Outcome outcome = Estimate(same, {gray, gray.clone()});
    ASSERT_TRUE(outcome.ok()) << outcome.printed;
    EXPECT_NE(outcome.printed.find("img1 -> img0: SUCCESS!\nH:\n" +
                                   Formatted(cv::Mat(outcome.result.pairs[0].homography)) + "\n\n"),
              std::string::npos)
        << outcome.printed;
    EXPECT_LT(outcome.result.middleAngle, 1e-3);
    EXPECT_NEAR(cv::norm(outcome.result.middleAxis), 1.0, 1e-12);
    const cv::Matx33d canvas(1, 0, -1.5, 0, 1, 0, 0, 0, 1);
    const std::vector<glm::mat3> placed = CanvasMatrices(outcome.result, 0);
    for (size_t i = 0; i < 2; ++i) EXPECT_LT(MaxPixelError(rig, FromUploadForm(placed[i]), canvas), 2.0);
}

TEST(HomographyEstimator, RotationFromPairsOfIdenticalDirectionsIsTheIdentity) {
    const cv::Mat directions = (cv::Mat_<double>(3, 4) << 1, 0, 0, 0.3, 0, 1, 0, -2, 0, 0, 1, 0.5);
    const cv::Mat R = RotationFromPairs(directions, directions);
    EXPECT_LT(cv::norm(R - cv::Mat::eye(3, 3, CV_64F), cv::NORM_INF), 1e-12) << R;

    // A known turn is recovered from the directions it carries onto others.
    const cv::Mat turn = cv::Mat(RowByRow(TurnedCameraRotation(20, 5)) * RowByRow(TurnedCameraRotation(0, 5)).t());
    const cv::Mat recovered = RotationFromPairs(turn * directions, directions);
    EXPECT_LT(cv::norm(recovered - turn, cv::NORM_INF), 1e-6) << recovered;  // R from floats
}

TEST(HomographyEstimator, AnImageInTwoPairsIsAnalysedOncePerEstimation) {
    const Rig rig = MakeRig(3, kSmallWidth, kSmallHeight);
    int calls = 0;
    EstimationSettings settings;
    // The real detector, counting the images it looks for key points in.
    settings.detection.findKeyPoints = [&calls](const cv::Mat& image, double threshold) {
        ++calls;
        return FindSurfKeyPoints(image, threshold);
    };
    const std::vector<cv::Mat> grays = GrayViews(rig);
    ASSERT_TRUE(Estimate(rig.Calibration(), grays, settings).ok());
    EXPECT_EQ(calls, 3);
    // The next estimation analyses every image again.
    ASSERT_TRUE(Estimate(rig.Calibration(), grays, settings).ok());
    EXPECT_EQ(calls, 6);
}

TEST(HomographyEstimator, NothingToAlignWithoutCamerasOrBeforeAnEstimation) {
    const Outcome none = Estimate(RigCalibration({}, {}, 1920, 1200), {});
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.printed, "");
    const TurnedPanorama turned = Rotate(none.result, 0.1);
    EXPECT_FALSE(turned.ok);
    EXPECT_TRUE(turned.lines.empty());
    EXPECT_TRUE(turned.homographies.empty());
    EXPECT_FALSE(Rotate(EstimationResult(), 0.1).ok);
}

TEST(HomographyEstimator, StartsWithBlankImagesAndTheNormalisation) {
    const Rig rig = MakeRig(2, 640, 480);
    const RigCalibration calibration = rig.Calibration();
    EXPECT_EQ(calibration.CameraCount(), 2);
    EXPECT_EQ(calibration.Middle(), 1);
    // T takes calibration pixels (v down from the top) to texture coordinates (t up from the bottom).
    const cv::Vec3d corner = calibration.Projection(0) * RowByRow(rig.K()).inv() * cv::Vec3d(640, 0, 1);
    EXPECT_NEAR(corner[0] / corner[2], 1.0, 1e-12);
    EXPECT_NEAR(corner[1] / corner[2], 1.0, 1e-12);
    const cv::Vec3d centre = calibration.Projection(1) * cv::Vec3d(0, 0, 1);
    EXPECT_DOUBLE_EQ(centre[0] / centre[2], 0.5);
    EXPECT_DOUBLE_EQ(centre[1] / centre[2], 0.5);
}

}  // namespace

// The worst distance, in pixels of a, between where the estimate (texture coordinates
// of b to those of a) and the reference (pixels of a to pixels of b) put b's pixels that
// the reference puts inside a; `compared` counts them.
double WorstAgainstReference(const RealPhotoPair& pair, const cv::Matx33d& estimate, int& compared) {
    const cv::Matx33d T(1.0 / pair.a.cols, 0, 0, 0, -1.0 / pair.a.rows, 1, 0, 0, 1);
    const cv::Matx33d estimateInPixels = T.inv() * estimate * T;
    const cv::Matx33d referenceBToA = pair.reference.inv();
    double worst = 0;
    compared = 0;
    for (int y = 0; y < pair.b.rows; y += 8) {
        for (int x = 0; x < pair.b.cols; x += 8) {
            const cv::Vec3d want = referenceBToA * cv::Vec3d(x, y, 1);
            const double wx = want[0] / want[2], wy = want[1] / want[2];
            if (wx < 0 || wy < 0 || wx >= pair.a.cols || wy >= pair.a.rows) continue;
            const cv::Vec3d got = estimateInPixels * cv::Vec3d(x, y, 1);
            worst = std::max(worst, std::hypot(got[0] / got[2] - wx, got[1] / got[2] - wy));
            ++compared;
        }
    }
    return worst;
}

TEST(HomographyEstimator, RealPairsAgreeWithASiftReferenceOrAreRefused) {
    for (const auto& [first, second] :
         {std::pair{"images/leuvenA.jpg", "images/leuvenB.jpg"}, std::pair{"images/aero1.jpg", "images/aero3.jpg"}}) {
        SCOPED_TRACE(first);
        const RealPhotoPair pair = MakeRealPhotoPair(first, second);
        const RigCalibration calibration(pair.intrinsics, pair.rotations, pair.a.cols, pair.a.rows);
        const Outcome outcome = Estimate(calibration, {AsReceived(pair.a), AsReceived(pair.b)});
        ASSERT_TRUE(outcome.ok()) << outcome.printed;
        const PairOutcome& estimated = outcome.result.pairs.at(0);
        std::printf("%s: %d matches, %d inliers, %s\n", first, estimated.matches, estimated.inliers,
                    estimated.accepted ? "accepted" : estimated.reason.c_str());
        if (!estimated.accepted) {
            EXPECT_NE(outcome.printed.find("img1 -> img0: FAILED! (" + estimated.reason +
                                           ")\n\nimg0: PLACED FROM THE CALIBRATION\n"),
                      std::string::npos)
                << outcome.printed;
            continue;
        }
        // The estimate maps texture points of b (camera 1) to a (camera 0); the reference
        // pixels of a to b. Compare where both put b's pixels that the reference puts in a.
        int compared = 0;
        const double worst = WorstAgainstReference(pair, estimated.homography, compared);
        EXPECT_GT(compared, 1000);
        EXPECT_LT(worst, 4.0) << outcome.printed;
    }
}

// Turned cameras with K known fix the homography up to three angles: the street seen
// from two directions, which a general homography fitted to the same matches gets
// tens of pixels wrong, stitches within a pixel and a half of SIFT's reference. (The
// aerial pair has no such reference: SIFT's rests on 4 inliers of 14 matches.)
TEST(HomographyEstimator, TheStreetPairIsAcceptedAsTheRotationBetweenItsCameras) {
    const RealPhotoPair pair = MakeRealPhotoPair("images/leuvenA.jpg", "images/leuvenB.jpg");
    const RigCalibration calibration(pair.intrinsics, pair.rotations, pair.a.cols, pair.a.rows);
    const Outcome outcome = Estimate(calibration, {AsReceived(pair.a), AsReceived(pair.b)});
    ASSERT_TRUE(outcome.ok()) << outcome.printed;
    const PairOutcome& estimated = outcome.result.pairs.at(0);
    ASSERT_TRUE(estimated.accepted) << outcome.printed;
    EXPECT_GE(estimated.inliers, 20);
    EXPECT_NE(outcome.printed.find("img1 -> img0: SUCCESS!"), std::string::npos) << outcome.printed;
    int compared = 0;
    EXPECT_LT(WorstAgainstReference(pair, estimated.homography, compared), 1.5) << outcome.printed;
    EXPECT_GT(compared, 1000);
}

// Directions of camera a seen by camera b turned by a known rotation, at texture
// points of a 960 x 600 camera, with a share of false matches among them.
TEST(RotationRansac, FindsTheTurnAmongFalseMatchesAndNoneInNoise) {
    const Rig rig{960, 600, 700, {10, -10}};
    const RigCalibration calibration = rig.Calibration();
    const cv::Matx33d Pa = calibration.Projection(0), Pb = calibration.Projection(1);
    const cv::Matx33d turn = calibration.Rotation(0, 1);
    cv::RNG random(7);
    struct Case {
        const char* what;
        int trueMatches;
        int falseMatches;
    };
    for (const Case c : {Case{"30 true among 120 false", 30, 120}, Case{"no true match among 150", 0, 150}}) {
        SCOPED_TRACE(c.what);
        std::vector<cv::Point2f> from, to;
        while (static_cast<int>(from.size()) < c.trueMatches) {
            const cv::Vec3d s(random.uniform(0.0, 1.0), random.uniform(0.0, 1.0), 1);
            const cv::Vec3d q = Pb * turn * Pa.inv() * s;
            if (q[2] <= 0 || q[0] / q[2] < 0 || q[0] / q[2] > 1 || q[1] / q[2] < 0 || q[1] / q[2] > 1) continue;
            // Key points are found to about half a pixel.
            from.emplace_back(static_cast<float>(s[0] + random.gaussian(0.5 / rig.width)),
                              static_cast<float>(s[1] + random.gaussian(0.5 / rig.height)));
            to.emplace_back(static_cast<float>(q[0] / q[2]), static_cast<float>(q[1] / q[2]));
        }
        for (int k = 0; k < c.falseMatches; ++k) {
            from.emplace_back(random.uniform(0.f, 1.f), random.uniform(0.f, 1.f));
            to.emplace_back(random.uniform(0.f, 1.f), random.uniform(0.f, 1.f));
        }
        const RotationInliers found = RotationRansac(from, to, Pa, Pb);
        if (c.trueMatches == 0) {
            // Chance agreement stays far below any acceptance.
            EXPECT_LT(found.count, 8);
            continue;
        }
        EXPECT_GE(found.count, c.trueMatches);
        EXPECT_LT(found.count, c.trueMatches + 4);
        // Where the found and the true turn put a's corners in b, within a pixel.
        for (const cv::Vec3d& corner :
             {cv::Vec3d(0, 0, 1), cv::Vec3d(1, 0, 1), cv::Vec3d(0, 1, 1), cv::Vec3d(1, 1, 1)}) {
            const cv::Vec3d got = Pb * found.rotation * Pa.inv() * corner, want = Pb * turn * Pa.inv() * corner;
            EXPECT_LT(std::hypot((got[0] / got[2] - want[0] / want[2]) * rig.width,
                                 (got[1] / got[2] - want[1] / want[2]) * rig.height),
                      1.0);
        }
    }
}
