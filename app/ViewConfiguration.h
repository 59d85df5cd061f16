#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "app/ViewCommand.h"

// The configuration `korvane view` writes for scans: a LiDAR device, a camera device per
// image (looking ahead, a 60° field of view, at the first image's size made to fit a
// camera buffer) and a map section only when an extract is given; every shared-memory
// name starts with `prefix`. Throws std::runtime_error for an image that cannot be read.
nlohmann::json ScanViewConfiguration(const ViewRequest& request, const std::string& prefix);
