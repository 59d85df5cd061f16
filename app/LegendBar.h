#pragma once
#include <optional>

#include "lidar/ColoringLegend.h"
#include "lidar/ValueRange.h"

// A colouring's legend in the current user-interface window: a bar through its stops,
// with its labels at the ends, after the range's numbers when it has one ("0.02" ...
// "0.87 intensity"). No stops: nothing.
void DrawLegendBar(const ColoringLegend& legend, const std::optional<ValueRange>& range);
