/*
 * Builds two small ImGui windows anew on each call from a StatusOverlayView: the full status
 * overlay and the colouring's legend alone. The overlay is put together from top to bottom by
 * helpers that submit into whichever window is open, so they belong between its Begin and End. A
 * null device or vehicle becomes a waiting row or a short line of text. Both entry points need an
 * ImGui frame in progress.
 */
#include "app/StatusOverlay.h"

#include <imgui.h>

#include <string>

#include "app/DegreesText.h"
#include "app/KeyTable.h"
#include "app/LegendBar.h"
#include "app/PanoramaStatus.h"
#include "lidar/ColoringModes.h"

namespace {

// `what` names a frame of the device in its silence: "frame", or "image" for a camera,
// whose frames are counted when its image changes.
void DeviceRow(const char* name, const DeviceStatus* status, const char* what, DeviceStatus::Clock::time_point now) {
    // A null status is replaced by a default-made one, so the rest of the row needs no null
    // checks.
    const DeviceStatus none;
    const DeviceStatus& shown = status != nullptr ? *status : none;
    const DeviceStatus::State state = shown.StateAt(now);
    // The cells follow the column order set up in Devices: name, frames, last, state.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(name);
    ImGui::TableNextColumn();
    ImGui::Text("%llu", static_cast<unsigned long long>(shown.Frames()));
    ImGui::TableNextColumn();
    // A waiting device has no last frame to count the seconds from.
    if (state == DeviceStatus::State::kWaiting) {
        ImGui::TextUnformatted("-");
    } else {
        ImGui::Text("%.1f s", shown.SecondsSinceLast(now));
    }
    ImGui::TableNextColumn();
    const ImVec4 colour = state == DeviceStatus::State::kLive    ? ImVec4(0.4f, 1.0f, 0.4f, 1.0f)
                          : state == DeviceStatus::State::kStale ? ImVec4(1.0f, 0.6f, 0.2f, 1.0f)
                                                                 : ImVec4(0.8f, 0.8f, 0.8f, 1.0f);
    ImGui::TextColored(colour, "%s", StateText(shown, what, now).c_str());
}

void Devices(const StatusOverlayView& view) {
    // Taken once, so that the ages and states of all rows refer to the same moment.
    const DeviceStatus::Clock::time_point now = DeviceStatus::Clock::now();
    // ImGui wants EndTable only when BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("devices", 4, ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_SizingFixedFit)) return;
    ImGui::TableSetupColumn("device");
    ImGui::TableSetupColumn("frames");
    ImGui::TableSetupColumn("last");
    ImGui::TableSetupColumn("state");
    ImGui::TableHeadersRow();
    DeviceRow("LiDAR", view.lidar, "frame", now);
    // A camera's number is its index, so a null entry still takes a row and the later numbers do
    // not shift.
    for (size_t i = 0; i < view.cameraImages.size(); ++i) {
        const std::string name = "camera " + std::to_string(i);
        DeviceRow(name.c_str(), view.cameraImages[i], "image", now);
    }
    DeviceRow("metadata", view.metadata, "frame", now);
    ImGui::EndTable();
}

void Vehicle(const VehicleTrack* vehicle) {
    if (vehicle == nullptr || vehicle->positionCount == 0) {
        ImGui::TextUnformatted("vehicle: no position yet");
        return;
    }
    // Slot 1 is read as the latest once more than one position was counted, slot 0 while there is
    // just one. x is the latitude, y the longitude.
    const GeoPosition latest = vehicle->recentPositions[static_cast<size_t>(vehicle->positionCount > 1 ? 1 : 0)];
    ImGui::Text("vehicle: lat %s  lon %s", DegreesText(latest.x, 90).c_str(), DegreesText(latest.y, 180).c_str());
    if (vehicle->headingKnown) {
        // Radians to degrees: 1.5708 reads "90.0 deg".
        ImGui::Text("heading: %.1f deg", static_cast<double>(vehicle->headingRadians) * 57.29577951308232);
    } else {
        ImGui::TextUnformatted("heading: not known yet");
    }
}

void Coloring(size_t index, const std::optional<ValueRange>& range) {
    // Guards the table read below; an index past the end shows no colouring at all.
    if (index >= kColoringModeCount) return;
    const ColoringMode& mode = kColoringModes[index];
    ImGui::Text("colouring: %s (%c)", mode.name, mode.key);
    DrawLegendBar(mode.legend, range);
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
    // Unlike EndTable, End is due whatever Begin returned, so it stands outside this test.
    if (ImGui::Begin("status", nullptr, kFlags)) {
        Devices(view);
        ImGui::Separator();
        ImGui::Text("LiDAR: %zu points in the last frame", view.lidarPoints);
        Vehicle(view.vehicle);
        ImGui::Text("%.1f frames per second", static_cast<double>(view.framesPerSecond));
        Coloring(view.coloring, view.coloringRange);
        ImGui::Separator();
        PanoramaStatusRows(view.panorama, view.panoramaEstimating);
        ImGui::Separator();
        Keys();
    }
    ImGui::End();
}

void SubmitColoringLegend(const StatusOverlayView& view) {
    if (view.coloring >= kColoringModeCount) return;
    const ColoringMode& mode = kColoringModes[view.coloring];
    // With fewer than two stops there is no ramp to show, and so no window, not even the mode's
    // name.
    if (mode.legend.stopCount < 2) return;
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav;
    // Bottom left: clear of the overlay's corner and of the map's credit.
    ImGui::SetNextWindowPos(ImVec2(8.0f, ImGui::GetIO().DisplaySize.y - 8.0f), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (ImGui::Begin("legend", nullptr, kFlags)) {
        ImGui::Text("%s (%c)", mode.name, mode.key);
        DrawLegendBar(mode.legend, view.coloringRange);
    }
    ImGui::End();
}
