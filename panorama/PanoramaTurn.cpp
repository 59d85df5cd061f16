/*
 * Computes, for a placement and an angle, the matrix that takes canvas points to each camera's
 * texture coordinates. Rotate wraps CanvasMatrices with a validity check and a console line.
 */
#include "panorama/PanoramaTurn.h"

#include <sstream>

#include "panorama/AxisAngle.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The form the warp program takes a matrix in: column r holds row r of X.
glm::mat3 UploadForm(const cv::Matx33d& X) {
    // glm indexes the column first, so X(0, 2) lands in column 0, row 2.
    glm::mat3 stored;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) stored[r][c] = static_cast<float>(X(r, c));
    }
    return stored;
}

}  // namespace

std::vector<glm::mat3> CanvasMatrices(const EstimationResult& placement, double angle) {
    const size_t N = placement.fromMiddle.size();
    // One camera faces the front whatever the angle: it cannot turn.
    const double turn = N > 1 ? angle - 0.5 * placement.middleAngle : 0.0;
    // Shifts x by 1.5: with no turn, canvas x = 2 falls on texture x = 0.5, the middle camera's
    // centre.
    const cv::Matx33d canvas(1, 0, -1.5, 0, 1, 0, 0, 0, 1);
    const cv::Matx33d& P = placement.middleProjection;
    cv::Matx33d Xm = P * AxisAngleRotation(placement.middleAxis, turn) * P.inv() * canvas;
    Xm *= 1.0 / Xm(2, 2);
    std::vector<glm::mat3> homographies;
    // Read right to left: canvas to middle camera, then on to camera i.
    for (const cv::Matx33d& G : placement.fromMiddle) homographies.push_back(UploadForm(G * Xm));
    return homographies;
}

TurnedPanorama Rotate(const EstimationResult& placement, double angle) {
    TurnedPanorama turned;
    if (!placement.ok) return turned;
    if (placement.fromMiddle.size() == 1) {
        turned.lines.push_back("CANNOT ROTATE: ONLY ONE IMAGE IS PRESENT!");
    } else {
        std::ostringstream line;
        line << "ROTATING BY AN ABSOLUTE OF " << angle * 180 / kPi << " DEGREES (COMPARED TO FRONT FACING)...";
        turned.lines.push_back(line.str());
    }
    // A single image still counts as a success, with matrices for no turn.
    turned.ok = true;
    turned.homographies = CanvasMatrices(placement, angle);
    return turned;
}
