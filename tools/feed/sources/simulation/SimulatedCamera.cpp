/*
 * Renders a camera view by casting one ray per pixel into the world index. The calibration is
 * inverted once into a pixel-to-world matrix and the camera's position, which all rays share.
 * Threads write to separate rows of one image, so they need no lock.
 */
#include "tools/feed/sources/simulation/SimulatedCamera.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "tools/feed/sources/simulation/SurfaceShading.h"

namespace {

glm::mat3 RowByRow(const std::array<float, 9>& m) {
    // glm is column-major: the transpose of the columns read in is the matrix as written.
    return glm::transpose(glm::mat3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]));
}

}  // namespace

cv::Mat RenderCamera(const WorldIndex& index, const VehiclePose& pose, float mountHeight, const CameraMount& camera,
                     unsigned threads) {
    const glm::mat3 R = RowByRow(camera.R);
    // A LiDAR point p becomes q = R * p + t in camera axes, so p = transpose(R) * (q - t). The
    // transpose serves as the inverse, which requires R to be a pure rotation; the camera centre,
    // q = 0, is at -transpose(R) * t.
    const glm::mat3 toLidar = glm::transpose(R) * glm::inverse(RowByRow(camera.K));
    const float c = std::cos(pose.yaw), s = std::sin(pose.yaw);
    // The vehicle's turn about the vertical, as columns.
    const glm::mat3 yaw(c, s, 0, -s, c, 0, 0, 0, 1);
    const glm::vec3 centre = glm::vec3(pose.position, mountHeight) +
                             yaw * (-(glm::transpose(R) * glm::vec3(camera.t[0], camera.t[1], camera.t[2])));
    const glm::mat3 toWorld = yaw * toLidar;
    // The angle one pixel spans near the image centre: a focal length of 1000 pixels gives 0.001
    // rad. The floor avoids a division by zero.
    const float pixelAngle = 1.0f / std::max(1e-6f, std::abs(camera.K[0]));

    cv::Mat image(camera.height, camera.width, CV_8UC3);
    auto renderRows = [&](int first, int step) {
        for (int row = first; row < camera.height; row += step) {
            cv::Vec3b* out = image.ptr<cv::Vec3b>(row);
            for (int column = 0; column < camera.width; ++column) {
                const glm::vec3 direction = glm::normalize(toWorld * glm::vec3(column + 0.5f, row + 0.5f, 1.0f));
                out[column] = SurfaceColour(index, index.Cast(centre, direction, kCameraRange), direction, pixelAngle);
            }
        }
    };
    // With 4 threads the calling one takes rows 0, 4, 8 and so on, and three workers start at rows
    // 1, 2 and 3. A request for 0 threads still renders on the caller.
    const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(camera.height)));
    std::vector<std::thread> workers;
    // Interleaved rows: the sky at the top and the busy street below are shared evenly.
    for (unsigned i = 1; i < count; ++i) workers.emplace_back(renderRows, static_cast<int>(i), static_cast<int>(count));
    renderRows(0, static_cast<int>(count));
    for (std::thread& worker : workers) worker.join();
    return image;
}
