/*
 * Looks up the highway values of both tables at construction and stores each distinct pair of
 * colour and width a single time. Find then returns a small index into those pairs.
 */
#include "roadmap/RoadStyleIndex.h"

#include <cstring>

namespace {

bool SameColor(const RoadColor& a, const RoadColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

}  // namespace

RoadStyleIndex::RoadStyleIndex() {
    const StyleTable<RoadColor> colors = RoadColorTable();
    const StyleTable<float> widths = RoadWidthTable();
    // Reuses an equal style: "footway" and "cycleway" sit in different width rows but agree in
    // colour and width, so they get one index.
    const auto styleIndex = [this](const RoadStyle& style) {
        for (size_t i = 0; i < styles.size(); ++i)
            if (SameColor(styles[i].color, style.color) && styles[i].width == style.width)
                return static_cast<uint8_t>(i);
        styles.push_back(style);
        return static_cast<uint8_t>(styles.size() - 1);
    };
    // Must come first: Find returns 0 for null and unknown values.
    styleIndex({colors.fallback, widths.fallback});
    const auto add = [&](const std::string& value) {
        for (const Entry& entry : entries)
            if (entry.value == value) return;
        entries.push_back({value, styleIndex({colors.StyleFor(value.c_str()), widths.StyleFor(value.c_str())})});
    };
    for (const StyleGroup<RoadColor>& group : colors.groups)
        for (const std::string& value : group.highwayValues) add(value);
    for (const StyleGroup<float>& group : widths.groups)
        for (const std::string& value : group.highwayValues) add(value);
}

uint8_t RoadStyleIndex::Find(const char* highwayValue) const {
    if (highwayValue == nullptr) return 0;
    const size_t length = std::strlen(highwayValue);
    // Lengths are compared first, so "primary" is ruled out against "primary_link" without reading
    // its bytes, and memcmp stays within both strings.
    for (const Entry& entry : entries)
        if (entry.value.size() == length && std::memcmp(entry.value.data(), highwayValue, length) == 0)
            return entry.style;
    return 0;
}
