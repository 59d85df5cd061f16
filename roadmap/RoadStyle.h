#pragma once
#include <string>
#include <vector>

// Colour of a road band, RGB in 0..1.
struct RoadColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// One row of a style table: the highway values it covers and their style.
template <typename Style>
struct StyleGroup {
    std::vector<std::string> highwayValues;
    Style style;
};

// A style table is tried row by row, the first row containing the value wins;
// values outside every row, and ways without a highway tag, get the fallback.
template <typename Style>
struct StyleTable {
    std::vector<StyleGroup<Style>> groups;
    Style fallback;

    // Exact, case-sensitive match; a null value means the way has no highway tag.
    const Style& StyleFor(const char* highwayValue) const {
        if (highwayValue == nullptr) return fallback;
        for (const StyleGroup<Style>& group : groups)
            for (const std::string& value : group.highwayValues)
                if (value == highwayValue) return group.style;
        return fallback;
    }
};

StyleTable<RoadColor> RoadColorTable();
StyleTable<float> RoadWidthTable();
