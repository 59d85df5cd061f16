#include "app/StatusOverlay.h"

#include <imgui.h>

#include "app/KeyTable.h"
#include "app/PanoramaStatus.h"
#include "lidar/ColoringModes.h"

namespace {

void DeviceRow(const char* name, const DeviceStatus* status, DeviceStatus::Clock::time_point now) {
    const DeviceStatus none;
    const DeviceStatus& shown = status != nullptr ? *status : none;
    const DeviceStatus::State state = shown.StateAt(now);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(name);
    ImGui::TableNextColumn();
    ImGui::Text("%llu", static_cast<unsigned long long>(shown.Frames()));
    ImGui::TableNextColumn();
    if (state == DeviceStatus::State::kWaiting) {
        ImGui::TextUnformatted("-");
    } else {
        ImGui::Text("%.1f s", shown.SecondsSinceLast(now));
    }
    ImGui::TableNextColumn();
    const ImVec4 colour = state == DeviceStatus::State::kLive    ? ImVec4(0.4f, 1.0f, 0.4f, 1.0f)
                          : state == DeviceStatus::State::kStale ? ImVec4(1.0f, 0.6f, 0.2f, 1.0f)
                                                                 : ImVec4(0.8f, 0.8f, 0.8f, 1.0f);
    ImGui::TextColored(colour, "%s", StateName(state));
}

void Devices(const StatusOverlayView& view) {
    const DeviceStatus::Clock::time_point now = DeviceStatus::Clock::now();
    if (!ImGui::BeginTable("devices", 4, ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_SizingFixedFit)) return;
    ImGui::TableSetupColumn("device");
    ImGui::TableSetupColumn("frames");
    ImGui::TableSetupColumn("last");
    ImGui::TableSetupColumn("state");
    ImGui::TableHeadersRow();
    DeviceRow("LiDAR", view.lidar, now);
    DeviceRow("cameras", view.cameras, now);
    DeviceRow("metadata", view.metadata, now);
    ImGui::EndTable();
}

void Vehicle(const VehicleTrack* vehicle) {
    if (vehicle == nullptr || vehicle->positionCount == 0) {
        ImGui::TextUnformatted("vehicle: no position yet");
        return;
    }
    const GeoPosition latest = vehicle->recentPositions[static_cast<size_t>(vehicle->positionCount > 1 ? 1 : 0)];
    ImGui::Text("vehicle: lat %.7f  lon %.7f", static_cast<double>(latest.x), static_cast<double>(latest.y));
    if (vehicle->headingKnown) {
        ImGui::Text("heading: %.1f deg", static_cast<double>(vehicle->headingRadians) * 57.29577951308232);
    } else {
        ImGui::TextUnformatted("heading: not known yet");
    }
}

// The legend's stops as a bar from its low label (left) to its high one (right).
void Legend(const ColoringLegend& legend) {
    if (legend.stopCount < 2) return;
    const float width = 200.0f;
    const float height = ImGui::GetTextLineHeight();
    ImGui::TextUnformatted(legend.low);
    ImGui::SameLine();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float step = width / static_cast<float>(legend.stopCount - 1);
    for (size_t i = 0; i + 1 < legend.stopCount; ++i) {
        const auto& from = legend.stops[i];
        const auto& to = legend.stops[i + 1];
        const ImU32 left = ImGui::ColorConvertFloat4ToU32(ImVec4(from[0], from[1], from[2], 1.0f));
        const ImU32 right = ImGui::ColorConvertFloat4ToU32(ImVec4(to[0], to[1], to[2], 1.0f));
        const float x = start.x + step * static_cast<float>(i);
        draw->AddRectFilledMultiColor(ImVec2(x, start.y), ImVec2(x + step, start.y + height), left, right, right, left);
    }
    ImGui::Dummy(ImVec2(width, height));
    ImGui::SameLine();
    ImGui::TextUnformatted(legend.high);
}

void Coloring(size_t index) {
    if (index >= kColoringModeCount) return;
    const ColoringMode& mode = kColoringModes[index];
    ImGui::Text("colouring: %s (%c)", mode.name, mode.key);
    Legend(mode.legend);
}

void Keys() {
    if (!ImGui::BeginTable("keys", 2, ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_SizingFixedFit)) return;
    for (const KeyBinding& binding : KeyTable()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(binding.keys.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(binding.effect.c_str());
    }
    ImGui::EndTable();
}

}  // namespace

void SubmitStatusOverlay(const StatusOverlayView& view) {
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav;
    ImGui::SetNextWindowPos(ImVec2(8.0f, 8.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (ImGui::Begin("status", nullptr, kFlags)) {
        Devices(view);
        ImGui::Separator();
        Vehicle(view.vehicle);
        ImGui::Text("%.1f frames per second", static_cast<double>(view.framesPerSecond));
        Coloring(view.coloring);
        ImGui::Separator();
        PanoramaStatusRows(view.panorama, view.panoramaEstimating);
        ImGui::Separator();
        Keys();
    }
    ImGui::End();
}
