/*
 * Builds the colour and width tables for highway values; the two group the values differently, so
 * a value's row in one says nothing about its row in the other.
 */
#include "roadmap/RoadStyle.h"

StyleTable<RoadColor> RoadColorTable() {
    return {
        {
            {{"primary", "primary_link"}, {252.0f / 255.0f, 214.0f / 255.0f, 164.0f / 255.0f}},
            {{"residential", "secondary", "secondary_link", "tertiary", "tertiary_link", "living_street",
              "unclassified", "pedestrian"},
             {0.9f, 0.9f, 0.9f}},
            {{"footway", "steps", "cycleway", "path", "track"}, {243.0f / 255.0f, 154.0f / 255.0f, 138.0f / 255.0f}},
            {{"service"}, {0.85f, 0.85f, 0.85f}},
        },
        {0.156f, 0.156f, 0.156f}};
}

// "primary_link" has the colour of "primary" but a width of 12, not 18. A value in no row, such as
// "motorway", gets 2, the same as the last two rows.
StyleTable<float> RoadWidthTable() {
    return {{
                {{"primary"}, 18.0f},
                {{"residential", "secondary", "tertiary", "secondary_link", "tertiary_link", "living_street",
                  "primary_link"},
                 12.0f},
                {{"footway", "steps", "path", "track"}, 2.0f},
                {{"service", "pedestrian", "unclassified", "cycleway"}, 2.0f},
            },
            2.0f};
}
