/*
 * Places the map's credit in a small ImGui window that takes no input and is positioned anew in
 * every frame that submits it.
 */
#include "app/MapAttribution.h"

#include <imgui.h>

void SubmitMapAttribution(int windowWidth, int windowHeight) {
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav;
    // The pivot (1, 1) anchors the window's own bottom-right corner, so it stays 4 pixels from
    // both edges whatever its size.
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(windowWidth) - 4.0f, static_cast<float>(windowHeight) - 4.0f),
                            ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4.0f, 1.0f));
    if (ImGui::Begin("attribution", nullptr, kFlags)) ImGui::TextUnformatted(kMapAttribution);
    // End must follow Begin even when Begin returns false.
    ImGui::End();
    ImGui::PopStyleVar();
}
