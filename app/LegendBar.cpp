/*
 * Draws a colour scale in one row: low label, gradient, high label. It mixes ImGui's layout with
 * direct drawing into the current window, so it must be called between that window's Begin and
 * End.
 */
#include "app/LegendBar.h"

#include <imgui.h>

#include <cstdio>
#include <string>

namespace {

std::string Label(const char* text, const std::optional<ValueRange>& range, bool high) {
    if (!range) return text;
    char number[32];
    std::snprintf(number, sizeof number, "%.3g", static_cast<double>(high ? range->high : range->low));
    return number + std::string(text);
}

}  // namespace

void DrawLegendBar(const ColoringLegend& legend, const std::optional<ValueRange>& range) {
    // A single stop would make the step below divide by zero, and none would wrap the unsigned
    // count.
    if (legend.stopCount < 2) return;
    const float width = 200.0f;
    const float height = ImGui::GetTextLineHeight();
    ImGui::TextUnformatted(Label(legend.low, range, false).c_str());
    ImGui::SameLine();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Stops are spread evenly: five of them give four segments of 50 pixels.
    const float step = width / static_cast<float>(legend.stopCount - 1);
    for (size_t i = 0; i + 1 < legend.stopCount; ++i) {
        const auto& from = legend.stops[i];
        const auto& to = legend.stops[i + 1];
        const ImU32 left = ImGui::ColorConvertFloat4ToU32(ImVec4(from[0], from[1], from[2], 1.0f));
        const ImU32 right = ImGui::ColorConvertFloat4ToU32(ImVec4(to[0], to[1], to[2], 1.0f));
        const float x = start.x + step * static_cast<float>(i);
        draw->AddRectFilledMultiColor(ImVec2(x, start.y), ImVec2(x + step, start.y + height), left, right, right, left);
    }
    // Shapes in the draw list do not move the layout cursor, so an empty item of the same size
    // reserves the space before the high label.
    ImGui::Dummy(ImVec2(width, height));
    ImGui::SameLine();
    ImGui::TextUnformatted(Label(legend.high, range, true).c_str());
}
