/*
 * Draws sizes over the 3D view by projecting points in viewer axes to window pixels and adding 2D
 * shapes and text to ImGui's background list. One spacing, derived from the eye's distance to the
 * target, sets the grid's step, the axes' length and the scale bar, so the three can be compared.
 * SubmitSceneGuides must run between ImGui's NewFrame and Render.
 */
#include "app/SceneGuides.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/FlyCamera.h"

namespace {

constexpr int kGridLinesEachSide = 20;

// The window pixel of a point; nothing when it lies behind (or at) the eye.
std::optional<ImVec2> Pixel(const SceneGuidesView& view, const glm::vec3& p) {
    const glm::vec4 clip = view.viewProjection * glm::vec4(p, 1.0f);
    if (clip.w <= 0.05f) return std::nullopt;
    return ImVec2(
        (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(view.viewport.width),
        static_cast<float>(view.top) + (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(view.viewport.height));
}

// Drawn only when both ends project; with one end behind the eye the whole line is left out.
void Segment(ImDrawList* draw, const SceneGuidesView& view, const glm::vec3& a, const glm::vec3& b, ImU32 colour,
             float thickness) {
    const std::optional<ImVec2> from = Pixel(view, a), to = Pixel(view, b);
    if (from && to) draw->AddLine(*from, *to, colour, thickness);
}

std::string Metres(float metres) {
    char text[32];
    std::snprintf(text, sizeof text, metres >= 1.0f ? "%.0f m" : "%.2g m", static_cast<double>(metres));
    return text;
}

void Grid(ImDrawList* draw, const SceneGuidesView& view, float spacing) {
    const ImU32 line = IM_COL32(110, 110, 130, 140);
    // Snapped to a multiple of the spacing, so the lines stay put on the ground while the target
    // moves: with spacing 10 and target x 13 the centre is 10 and the lines run from -190 to 210.
    const float cx = std::round(view.target.x / spacing) * spacing;
    const float cz = std::round(view.target.z / spacing) * spacing;
    const float reach = spacing * kGridLinesEachSide;
    for (int i = -kGridLinesEachSide; i <= kGridLinesEachSide; ++i) {
        const float offset = spacing * static_cast<float>(i);
        Segment(draw, view, {cx + offset, view.groundHeight, cz - reach}, {cx + offset, view.groundHeight, cz + reach},
                line, 1.0f);
        Segment(draw, view, {cx - reach, view.groundHeight, cz + offset}, {cx + reach, view.groundHeight, cz + offset},
                line, 1.0f);
    }
}

// Sensor x forward (red), y left (green), z up (blue), one grid spacing long.
void Axes(ImDrawList* draw, const SceneGuidesView& view, float length) {
    const glm::vec3 origin(0.0f);
    Segment(draw, view, origin, {length, 0, 0}, IM_COL32(255, 60, 60, 255), 2.0f);
    // Left is viewer -z and up is viewer y, hence the minus sign and the swapped axes.
    Segment(draw, view, origin, {0, 0, -length}, IM_COL32(60, 255, 60, 255), 2.0f);
    Segment(draw, view, origin, {0, length, 0}, IM_COL32(80, 120, 255, 255), 2.0f);
}

void ScaleBar(ImDrawList* draw, const SceneGuidesView& view, float spacing) {
    // The height in metres that the view covers at the target's depth, shared out over its pixel
    // rows. At 0.02 m per pixel a spacing of 10 m gives a bar of 500 pixels.
    const float metresPerPixel =
        2.0f * view.distance * std::tan(kSceneFieldOfView / 2.0f) / static_cast<float>(view.viewport.height);
    const float pixels = spacing / metresPerPixel;
    const float y = static_cast<float>(view.top + view.viewport.height) - 40.0f;
    const float x = (static_cast<float>(view.viewport.width) - pixels) * 0.5f;
    const ImU32 white = IM_COL32(240, 240, 240, 255);
    draw->AddRectFilled(ImVec2(x, y), ImVec2(x + pixels, y + 4.0f), white);
    const std::string label = Metres(spacing) + " at the target";
    draw->AddText(ImVec2(x, y + 6.0f), white, label.c_str());
}

void Measurement(ImDrawList* draw, const SceneGuidesView& view) {
    const ImU32 mark = IM_COL32(255, 255, 0, 255);
    for (const glm::vec3& p : view.measured) {
        if (const std::optional<ImVec2> at = Pixel(view, p)) draw->AddCircle(*at, 6.0f, mark, 12, 2.0f);
    }
    if (view.measured.size() < 2) return;
    Segment(draw, view, view.measured[0], view.measured[1], mark, 2.0f);
    // The midpoint is taken in space and then projected; perspective can shift it from the middle
    // of the drawn line.
    const std::optional<ImVec2> middle = Pixel(view, (view.measured[0] + view.measured[1]) * 0.5f);
    if (!middle) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f m",
                  static_cast<double>(MeasuredDistance(view.measured[0], view.measured[1])));
    draw->AddText(ImVec2(middle->x + 6.0f, middle->y - 16.0f), mark, text);
}

}  // namespace

float GridSpacing(float distance) {
    // Distance 30 halves to 15, whose logarithm 1.18 floors to 1: spacing 10. The lower bound
    // keeps the logarithm finite at distance zero.
    return std::pow(10.0f, std::floor(std::log10(std::max(distance * 0.5f, 1e-3f))));
}

float MeasuredDistance(const glm::vec3& from, const glm::vec3& to) {
    return glm::length(to - from);
}

void SubmitSceneGuides(const SceneGuidesView& view) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    if (view.guides) {
        const float spacing = GridSpacing(view.distance);
        Grid(draw, view, spacing);
        Axes(draw, view, spacing);
        ScaleBar(draw, view, spacing);
    }
    // Outside the test above, so picked points show with the guides off too; last, so they lie
    // over the grid.
    Measurement(draw, view);
}
