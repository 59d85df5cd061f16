#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "roadmap/RoadStyle.h"

// Colour and width of a way together.
struct RoadStyle {
    RoadColor color;
    float width = 0.0f;
};

// Both style tables folded into one lookup, so that a way's highway value is
// compared once instead of once per table: every value either table names gets
// the style the two tables give it, everything else the two fallbacks.
class RoadStyleIndex {
public:
    RoadStyleIndex();

    // Index into Styles() for a highway value (exact, case-sensitive); a null
    // value (no highway tag) gets the fallback.
    uint8_t Find(const char* highwayValue) const;
    const std::vector<RoadStyle>& Styles() const { return styles; }

private:
    struct Entry {
        std::string value;
        uint8_t style;
    };
    std::vector<Entry> entries;
    std::vector<RoadStyle> styles;  // the fallback first
};
