/*
 * Words the off-map warning and shows it: OffMapText builds the string, and SubmitOffMapNote draws
 * whatever text it is given as part of the current ImGui frame.
 */
#include "app/OffMapNote.h"

#include <imgui.h>

#include <cstdio>

std::string OffMapText(float metres) {
    char distance[32];
    // Below 1000 the distance is given in whole metres, so 250 gives "250 m", while 12345 gives
    // "12.3 km".
    if (metres >= 1000.0f) {
        std::snprintf(distance, sizeof distance, "%.1f km", static_cast<double>(metres) / 1000.0);
    } else {
        std::snprintf(distance, sizeof distance, "%.0f m", static_cast<double>(metres));
    }
    return std::string("The vehicle is ") + distance +
           " from every road of the map:\nits position lies outside the extract (latitude and longitude swapped?)";
}

void SubmitOffMapNote(const std::string& text, int windowWidth, int windowHeight) {
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav;
    // Above the map's credit, clear of the overlay's corner.
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(windowWidth) * 0.5f, static_cast<float>(windowHeight) - 30.0f),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (ImGui::Begin("off map", nullptr, kFlags))
        ImGui::TextColored(ImVec4(1.0f, 0.7f, 0.2f, 1.0f), "%s", text.c_str());
    ImGui::End();
}
