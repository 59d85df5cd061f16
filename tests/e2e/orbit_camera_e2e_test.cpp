// The inspection camera on a known box opened with `korvane view`: after each preset,
// an orbit drag, a wheel notch and zoom to fit, every corner lands where the camera
// matrices put it; the point size keys grow the squares in place; X draws the ground
// grid and the scale bar, and two picks measure the box's edge.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "support/Process.h"
#include "support/Screen.h"
#include "support/TempDir.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

constexpr float kFieldOfView = 1.0471976f;
constexpr float kPi = 3.14159265f;
// The box in the sensor's axes (x forward, y left, z up), away from the origin, where
// the frame's empty slots are drawn.
const glm::vec3 kLow{4.0f, -1.5f, -0.5f};
const glm::vec3 kHigh{7.0f, 0.5f, 1.0f};

// Sensor axes to the viewer's y-up axes.
glm::vec3 Viewer(const glm::vec3& sensor) {
    return {sensor.x, sensor.z, -sensor.y};
}

std::vector<glm::vec3> Corners() {
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(Viewer({i & 1 ? kHigh.x : kLow.x, i & 2 ? kHigh.y : kLow.y, i & 4 ? kHigh.z : kLow.z}));
    }
    return corners;
}

std::string BoxScan() {
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        const float point[4] = {i & 1 ? kHigh.x : kLow.x, i & 2 ? kHigh.y : kLow.y, i & 4 ? kHigh.z : kLow.z, 0.5f};
        bytes.append(reinterpret_cast<const char*>(point), sizeof point);
    }
    return bytes;
}

// The camera worked out from the box: its centre looked at along `direction` from just
// far enough that the bounding sphere fills the narrower field of view of 640 x 480.
struct Expected {
    glm::vec3 target;
    glm::vec3 direction;
    float distance;
};

Expected Framed(const glm::vec3& direction) {
    const glm::vec3 low = Viewer(kLow), high = Viewer(kHigh);
    const glm::vec3 lo = glm::min(low, high), hi = glm::max(low, high);
    const float radius = glm::length(hi - lo) / 2.0f;
    const float halfVertical = kFieldOfView / 2.0f;
    const float halfHorizontal = std::atan(std::tan(halfVertical) * 640.0f / 480.0f);
    return {(lo + hi) * 0.5f, glm::normalize(direction), radius / std::sin(std::min(halfVertical, halfHorizontal))};
}

glm::vec3 Spherical(float yaw, float pitch) {
    return {std::sin(pitch) * std::cos(yaw), std::cos(pitch), std::sin(pitch) * std::sin(yaw)};
}

// Screen pixels of the corners: the window's 640 x 480 is all 3D view (no cameras).
std::vector<cv::Point2f> Projected(const Expected& camera) {
    const glm::mat4 view =
        glm::lookAtRH(camera.target - camera.direction * camera.distance, camera.target, glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(kFieldOfView, 640.0f / 480.0f, 0.01f, 1000.0f);
    std::vector<cv::Point2f> pixels;
    for (const glm::vec3& corner : Corners()) {
        const glm::vec4 clip = projection * view * glm::vec4(corner, 1.0f);
        const float x = (clip.x / clip.w + 1.0f) * 0.5f * 640.0f;
        const float y = (1.0f - clip.y / clip.w) * 0.5f * 480.0f;
        pixels.emplace_back(kViewerWindow.x + x, kViewerWindow.y + y);
    }
    return pixels;
}

// The centres of the lit spots of the window, each point a small square.
std::vector<cv::Point2f> Spots(const cv::Mat& screen) {
    if (screen.empty()) return {};
    cv::Mat lit;
    cv::Mat gray;
    cv::cvtColor(screen(kViewerWindow), gray, cv::COLOR_BGR2GRAY);
    cv::threshold(gray, lit, 30, 255, cv::THRESH_BINARY);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(lit, labels, stats, centroids);
    std::vector<cv::Point2f> spots;
    for (int i = 1; i < count; ++i) {
        spots.emplace_back(kViewerWindow.x + static_cast<float>(centroids.at<double>(i, 0)),
                           kViewerWindow.y + static_cast<float>(centroids.at<double>(i, 1)));
    }
    return spots;
}

// The largest distance from an expected corner inside the window to its nearest spot.
float WorstMiss(const std::vector<cv::Point2f>& expected, const std::vector<cv::Point2f>& spots) {
    float worst = 0;
    for (const cv::Point2f& e : expected) {
        const cv::Rect inside(kViewerWindow.x + 3, kViewerWindow.y + 3, kViewerWindow.width - 6,
                              kViewerWindow.height - 6);
        if (!inside.contains(cv::Point(static_cast<int>(e.x), static_cast<int>(e.y)))) continue;
        float nearest = 1e9f;
        for (const cv::Point2f& s : spots) nearest = std::min(nearest, static_cast<float>(cv::norm(e - s)));
        worst = std::max(worst, nearest);
    }
    return worst;
}

// The screen once every corner is within 3 pixels of a spot, or after 20 s; kept as a PNG.
float MissOnceDrawn(const std::string& name, const Expected& camera) {
    const std::vector<cv::Point2f> expected = Projected(camera);
    const auto end = std::chrono::steady_clock::now() + 20s;
    float miss = 1e9f;
    cv::Mat shot;
    do {
        std::this_thread::sleep_for(200ms);
        shot = CaptureScreen();
        if (!shot.empty()) miss = WorstMiss(expected, Spots(shot));
    } while (miss > 3.0f && std::chrono::steady_clock::now() < end);
    if (!shot.empty()) cv::imwrite(std::string(BUILD_DIR) + "/inspection-" + name + ".png", shot);
    return miss;
}

// Rows of the window across which the ground grid's bluish grey runs (its lines seen
// from the front), counted as separate lines; lines that merge towards the horizon count once.
int GridLines(const cv::Mat& screen) {
    if (screen.empty()) return 0;
    const cv::Mat window = screen(kViewerWindow);
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < window.rows; ++y) {
        int grey = 0;
        for (int x = 0; x < window.cols; ++x) {
            const cv::Vec3b p = window.at<cv::Vec3b>(y, x);
            grey += p[0] >= 30 && p[0] <= 160 && p[0] >= p[2] + 5 && std::abs(p[1] - p[2]) <= 6;
        }
        const bool across = grey > window.cols / 2;
        lines += across && !inLine;
        inLine = across;
    }
    return lines;
}

// White pixels of the scale bar and its label, at the bottom of the window.
int ScaleBarPixels(const cv::Mat& screen) {
    if (screen.empty()) return 0;
    const cv::Mat bottom = screen(cv::Rect(kViewerWindow.x, kViewerWindow.y + kViewerWindow.height - 50, 640, 50));
    int white = 0;
    for (int y = 0; y < bottom.rows; ++y) {
        for (int x = 0; x < bottom.cols; ++x) {
            const cv::Vec3b p = bottom.at<cv::Vec3b>(y, x);
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    return white;
}

}  // namespace

TEST(OrbitCamera, PresetsOrbitWheelAndFitPutABoxsCornersWhereTheMatricesSay) {
    const TempDir folder;
    const std::string scan = folder.Write("box.bin", BoxScan());
    ChildProcess viewer({KORVANE_BIN, "view", scan});
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    // The presets frame the points of the frame shown: wait for it.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (Spots(CaptureScreen()).size() < 4 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);

    ASSERT_TRUE(PressViewerKey("7"));
    EXPECT_LE(MissOnceDrawn("top", Framed(Spherical(0.0f, 3.1f))), 3.0f);
    ASSERT_TRUE(PressViewerKey("8"));
    const Expected front = Framed({-1, 0, 0});
    EXPECT_LE(MissOnceDrawn("front", front), 3.0f);
    ASSERT_TRUE(PressViewerKey("9"));
    EXPECT_LE(MissOnceDrawn("side", Framed({0, 0, 1})), 3.0f);

    ASSERT_TRUE(PressViewerKey("8"));
    ASSERT_LE(MissOnceDrawn("front-again", front), 3.0f);
    // From the front, orbit: a drag of 60 px right and 30 px down turns by 0.6 and 0.3 rad.
    ASSERT_TRUE(PressViewerKey("o"));
    ASSERT_TRUE(DragInViewer(1, {400, 300}, {460, 330}));
    Expected orbited = front;
    orbited.direction = Spherical(kPi + 0.6f, kPi / 2 + 0.3f);
    EXPECT_LE(MissOnceDrawn("orbit", orbited), 3.0f);

    // A wheel notch with the cursor on the box's centre: 0.85 of the distance, the centre
    // stays (corners that leave the window are not looked for).
    ASSERT_TRUE(WheelInViewer({kViewerWindow.x + 320, kViewerWindow.y + 240}, 1));
    Expected closer = orbited;
    closer.distance *= 0.85f;
    EXPECT_LE(MissOnceDrawn("wheel", closer), 3.0f);

    // Off the centre, the point under the cursor at the target's depth is what stays put.
    const cv::Point cursor(kViewerWindow.x + 420, kViewerWindow.y + 180);
    ASSERT_TRUE(WheelInViewer(cursor, 1));
    const glm::vec3 eye = closer.target - closer.direction * closer.distance;
    const glm::vec3 right = glm::normalize(glm::cross(closer.direction, glm::vec3(0, 1, 0)));
    const glm::vec3 screenUp = glm::cross(right, closer.direction);
    const float halfTangent = std::tan(kFieldOfView / 2.0f);
    const float ndcX = 2.0f * 420.0f / 640.0f - 1.0f, ndcY = 1.0f - 2.0f * 180.0f / 480.0f;
    const glm::vec3 anchor =
        eye + (closer.direction + right * (ndcX * halfTangent * 640.0f / 480.0f) + screenUp * (ndcY * halfTangent)) *
                  closer.distance;
    Expected towards = closer;
    towards.target = anchor + (closer.target - anchor) * 0.85f;
    towards.distance *= 0.85f;
    EXPECT_LE(MissOnceDrawn("wheel-off-centre", towards), 3.0f);

    // Zoom to fit brings back the framing, along the orbited direction.
    ASSERT_TRUE(PressViewerKey("f"));
    EXPECT_LE(MissOnceDrawn("fit", orbited), 3.0f);

    // The point size keys: each press one pixel more on every side of the 5 px squares.
    const auto area = [](const cv::Mat& screen) {
        cv::Mat gray, lit, labels, stats, centroids;
        cv::cvtColor(screen(kViewerWindow), gray, cv::COLOR_BGR2GRAY);
        cv::threshold(gray, lit, 30, 255, cv::THRESH_BINARY);
        const int count = cv::connectedComponentsWithStats(lit, labels, stats, centroids);
        int largest = 0;
        for (int i = 1; i < count; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
        return largest;
    };
    EXPECT_LE(area(CaptureScreen()), 36) << "5 x 5 squares";
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PressViewerKey("plus"));
    const auto grown = std::chrono::steady_clock::now() + 20s;
    cv::Mat bigger;
    do {
        std::this_thread::sleep_for(200ms);
        bigger = CaptureScreen();
    } while (!bigger.empty() && area(bigger) < 81 && std::chrono::steady_clock::now() < grown);
    cv::imwrite(std::string(BUILD_DIR) + "/inspection-bigger-points.png", bigger);
    EXPECT_GE(area(bigger), 81) << "9 x 9 squares";
    EXPECT_LE(area(bigger), 100);
    EXPECT_LE(MissOnceDrawn("bigger-points", orbited), 3.0f) << "the same places";

    // A measurement between two corners 2 m apart (sensor y), clicked where the front view
    // draws them, with the guides on for the picture.
    ASSERT_TRUE(PressViewerKey("minus"));
    ASSERT_TRUE(PressViewerKey("minus"));
    ASSERT_TRUE(PressViewerKey("minus"));
    ASSERT_TRUE(PressViewerKey("minus"));
    ASSERT_TRUE(PressViewerKey("8"));
    ASSERT_LE(MissOnceDrawn("front-for-measuring", front), 3.0f);
    EXPECT_EQ(GridLines(CaptureScreen()), 0) << "no guides before X";
    ASSERT_TRUE(PressViewerKey("x"));
    const cv::Mat guides =
        ScreenOnce("inspection-guides", [](const cv::Mat& s) { return GridLines(s) >= 4 && ScaleBarPixels(s) > 100; });
    EXPECT_GE(GridLines(guides), 4) << "the ground grid under the box";
    EXPECT_GT(ScaleBarPixels(guides), 100) << "the scale bar";
    const std::vector<cv::Point2f> corners = Projected(front);
    for (const size_t corner : {0u, 2u}) ASSERT_TRUE(CtrlClickInViewer(corners[corner]));
    ASSERT_TRUE(viewer.WaitFor("Distance: ", 10)) << viewer.Out();
    const std::string out = viewer.Out();
    const double distance = std::stod(out.substr(out.find("Distance: ") + 10));
    EXPECT_NEAR(distance, 2.0, 0.02) << out;
    ScreenOnce(
        "inspection-measured", [](const cv::Mat&) { return false; }, 1.0);
    ASSERT_TRUE(PressViewerKey("x"));

    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Out() << viewer.Err();
}
