#pragma once
#include <string>
#include <vector>

#include "panorama/EstimationResult.h"

// The panorama's lines of the status overlay: where the picture comes from (the
// calibration or an estimate), whether an estimation runs, the last one's time, and
// per pair its status and inliers.
std::vector<std::string> PanoramaStatusLines(const EstimationResult& placement, bool estimating);

// Submits those lines to the user-interface layer's current window.
void PanoramaStatusRows(const EstimationResult* placement, bool estimating);
