/*
 * Turns an estimation result into the overlay's panorama text. One function builds the lines as
 * plain strings without touching ImGui; the other handles a null result and submits each line to
 * the window open at the time.
 */
#include "app/PanoramaStatus.h"

#include <imgui.h>

#include <cstdio>

std::vector<std::string> PanoramaStatusLines(const EstimationResult& placement, bool estimating) {
    std::vector<std::string> lines;
    const size_t cameras = placement.estimated.size();
    size_t estimated = 0;
    for (const bool camera : placement.estimated) estimated += camera ? 1 : 0;
    // Stands when no camera is estimated, and also when there are none at all: 0 equals 0, so the
    // next test asks for cameras > 0 too.
    std::string source = "panorama: from the calibration";
    if (estimated == cameras && cameras > 0) source = "panorama: from the estimate";
    if (estimated > 0 && estimated < cameras) {
        source = "panorama: from the estimate (" + std::to_string(estimated) + " of " + std::to_string(cameras) +
                 " cameras), the rest from the calibration";
    }
    lines.push_back(source);
    if (estimating) lines.push_back("estimating...");
    // A time of zero gives no line; 0.25 seconds reads "250 ms".
    if (placement.seconds > 0) {
        char time[64];
        std::snprintf(time, sizeof time, "last estimation: %.0f ms", placement.seconds * 1e3);
        lines.emplace_back(time);
    }
    for (const PairOutcome& pair : placement.pairs) {
        std::string line = "img" + std::to_string(pair.from) + " -> img" + std::to_string(pair.to) + ": ";
        line += pair.accepted ? "SUCCESS" : "FAILED (" + pair.reason + ")";
        line += ", " + std::to_string(pair.inliers) + " inliers of " + std::to_string(pair.matches) + " matches";
        lines.push_back(line);
    }
    return lines;
}

void PanoramaStatusRows(const EstimationResult* placement, bool estimating) {
    if (placement == nullptr) {
        ImGui::TextUnformatted("panorama: no camera");
        return;
    }
    // Unformatted, so a percent sign in a failure's reason is printed as it is.
    for (const std::string& line : PanoramaStatusLines(*placement, estimating)) ImGui::TextUnformatted(line.c_str());
}
