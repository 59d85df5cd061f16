/*
 * Aligns a row of cameras by matching neighbouring images outwards from the middle one and
 * chaining the pair homographies back to it. Estimate starts from the calibration's placement and
 * replaces entries as the pairs are worked through. Features are detected on demand and cached,
 * since a camera with two neighbours takes part in two pairs. All text collects in one stream that
 * becomes the result's lines at the end; neither stream nor cache is cleared, so an object serves
 * one Estimate call.
 */
#include "panorama/HomographyEstimator.h"

#include <chrono>
#include <cmath>

#include "panorama/AxisAngle.h"
#include "panorama/CalibrationPanorama.h"
#include "panorama/PairHomography.h"
#include "panorama/RotationFit.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Blank lines inside the text are kept, but the final line end adds none: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// The feature slots are sized through this->grayImages because the parameter of the same name has
// been moved from by then.
HomographyEstimator::HomographyEstimator(RigCalibration calibration, std::vector<cv::Mat> grayImages,
                                         EstimationSettings settings)
    : calibration(std::move(calibration)),
      grayImages(std::move(grayImages)),
      settings(std::move(settings)),
      features(this->grayImages.size()) {}

// Projects a 33 x 33 grid of the image into each neighbour and returns one pixel rectangle around
// all samples that land there, so both overlaps share it.
cv::Rect HomographyEstimator::DetectionRegion(int camera) const {
    const cv::Mat& gray = grayImages[camera];
    constexpr int kSteps = 32;
    // The bounds start crossed, so left > right still holds if no sample lands in a neighbour.
    double left = 1, right = 0, bottom = 1, top = 0;
    for (const int neighbour : {camera - 1, camera + 1}) {
        if (neighbour < 0 || neighbour >= calibration.CameraCount()) continue;
        // Unnormalised: q2 is the depth of the direction in the neighbour's frame.
        const cv::Matx33d H = calibration.Projection(neighbour) * calibration.Rotation(camera, neighbour) *
                              calibration.Projection(camera).inv();
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                const double s = static_cast<double>(i) / kSteps, t = static_cast<double>(j) / kSteps;
                const cv::Vec3d q = H * cv::Vec3d(s, t, 1);
                // Comparing with q2 instead of dividing by it avoids a division by zero and drops
                // directions behind the neighbour. For example, q = (1, 1, 2) stands for (0.5,
                // 0.5) and is inside.
                if (q[2] <= 0 || q[0] < 0 || q[0] > q[2] || q[1] < 0 || q[1] > q[2]) continue;
                left = std::min(left, s);
                right = std::max(right, s);
                bottom = std::min(bottom, t);
                top = std::max(top, t);
            }
        }
    }
    if (left > right) return {};
    // The true edge can lie up to one grid step beyond the last sample that landed, hence the
    // extra step: 0.1 + 1/32 = 0.13125 of the image on each side.
    const double margin = settings.overlapMargin + 1.0 / kSteps;
    const cv::Point from(static_cast<int>(std::floor((left - margin) * gray.cols)),
                         static_cast<int>(std::floor((bottom - margin) * gray.rows)));
    const cv::Point to(static_cast<int>(std::ceil((right + margin) * gray.cols)),
                       static_cast<int>(std::ceil((top + margin) * gray.rows)));
    return cv::Rect(from, to) & cv::Rect(0, 0, gray.cols, gray.rows);
}

// The vector of slots is never resized, so the two references that EstimatePair holds at once stay
// valid.
const ImageFeatures& HomographyEstimator::FeaturesOf(int camera) {
    if (!features[camera]) {
        features[camera] = DetectFeatures(grayImages[camera], DetectionRegion(camera), settings.detection);
    }
    return *features[camera];
}

PairOutcome HomographyEstimator::EstimatePair(int a, int b) {
    PairFit fit = PairHomography(FeaturesOf(a), FeaturesOf(b), grayImages[a].size(), grayImages[b].size(),
                                 PairProjections{calibration.Projection(a), calibration.Projection(b)});
    PairOutcome& outcome = fit.outcome;
    outcome.from = a;
    outcome.to = b;
    // An accepted fit is judged once more, against the calibration. From here the reason alone
    // decides, so a failed fit must arrive with one, or it would count as accepted.
    if (outcome.accepted) outcome.reason = RefusalReason(outcome, calibration, settings.acceptance);
    outcome.accepted = outcome.reason.empty();
    if (outcome.accepted) {
        out << "SUCCESS!\nH:\n" << cv::Mat(outcome.homography) << "\n\n";
    } else {
        out << "FAILED! (" << outcome.reason << ")\n\n";
    }
    return fit.outcome;
}

cv::Matx33d HomographyEstimator::AlignMiddle(EstimationResult& result) {
    const int m = calibration.Middle();
    out << "img" << m << " -> img" << m - 1 << ": ";
    const PairOutcome middle = EstimatePair(m, m - 1);
    result.pairs.push_back(middle);
    // On refusal the axis and angle stay as CalibrationPanorama set them.
    if (!middle.accepted) {
        out << "img" << m - 1 << ": PLACED FROM THE CALIBRATION\n";
        return calibration.PairHomography(m, m - 1);
    }
    result.estimated[m] = result.estimated[m - 1] = true;
    out << "CALCULATING ROTATION AND NEW HOMOGRAPHY FOR MIDDLE IMAGE...\n";
    const cv::Mat A(calibration.Projection(m - 1));
    // Under a pure rotation R the homography is P_(m-1) * R * P_m^-1 up to scale, so B matches A *
    // R. Transposed, that is R^T acting on columns, hence the transposes on the way in and out.
    const cv::Mat B = cv::Mat(middle.homography) * cv::Mat(calibration.Projection(m));
    const AxisAngle rotation = AxisAngleOf(cv::Matx33d(cv::Mat(RotationFromPairs(B.t(), A.t()).t())));
    result.middleAxis = rotation.axis;
    result.middleAngle = rotation.angle;
    out << "Rotation between img" << m << " -> img" << m - 1 << ":\nangle (deg): " << rotation.angle * 180 / kPi
        << "\naxis:\n"
        << cv::Mat(rotation.axis) << "\n\n";
    return middle.homography;
}

EstimationResult HomographyEstimator::Estimate() {
    const auto start = std::chrono::steady_clock::now();
    const int N = calibration.CameraCount(), m = calibration.Middle();
    EstimationResult result = CalibrationPanorama(calibration);
    if (N == 0) return result;
    out << "UPDATING HOMOGRAPHIES...\n";
    if (N == 1) {
        // An image whose pixels are all zero counts as no data.
        result.ok = cv::countNonZero(grayImages[0]) > 0;
        result.estimated[0] = result.ok;
        out << (result.ok ? "ONE IMAGE: TRANSLATE TO CENTER AND NO ROTATION CALCULATED!\n"
                          : "ONE IMAGE: FAILED! (NO IMAGE DATA PROVIDED)\n");
    } else {
        // The identity starts the chain to the right; the next line starts the one to the left.
        // Both must be set before place runs, which reads the inner camera's entry.
        result.fromMiddle[m] = cv::Matx33d::eye();
        result.fromMiddle[m - 1] = AlignMiddle(result);
        // Outwards, each camera from its inner neighbour: by its pair, or the calibration.
        const auto place = [&](int inner, int outer) {
            out << "img" << inner << " -> img" << outer << ": ";
            const PairOutcome pair = EstimatePair(inner, outer);
            result.pairs.push_back(pair);
            result.estimated[outer] = pair.accepted;
            if (!pair.accepted) out << "img" << outer << ": PLACED FROM THE CALIBRATION\n";
            const cv::Matx33d H = pair.accepted ? pair.homography : calibration.PairHomography(inner, outer);
            // Applied right to left: middle to inner, then inner to outer. With m = 2,
            // fromMiddle[0] is H(1 to 0) * H(2 to 1).
            result.fromMiddle[outer] = H * result.fromMiddle[inner];
        };
        // Five cameras with m = 2 run (1, 0), then (2, 3) and (3, 4), so the inner camera is
        // placed before the outer one needs it.
        for (int i = m - 2; i >= 0; --i) place(i + 1, i);
        for (int j = m; j <= N - 2; ++j) place(j, j + 1);
    }
    result.lines = Lines(out.str());
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}
