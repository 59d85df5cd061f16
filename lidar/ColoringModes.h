#pragma once
#include <cstddef>
#include <iterator>

#include "lidar/ColoringLegend.h"
#include "lidar/ColoringUniforms.h"
#include "lidar/GroundLegend.h"
#include "lidar/IntensityRamp.h"
#include "lidar/LiDARPointCloud.h"
#include "lidar/ValueRange.h"

// One colouring of the point cloud. Its program is shaders/point.vert with the
// fragment shader; the setups may be null.
struct ColoringMode {
    char key;  // the key that selects it
    const char* name;
    const char* fragmentShader;
    void (*onLink)(ShaderProgram& program);
    void (*onDraw)(const LiDARPointCloud& cloud, ShaderProgram& program);
    ColoringLegend legend;
    // The values the ramp spans now, for the legend's numbers; null: the labels alone.
    ValueRange (*range)(const LiDARPointCloud& cloud);
};

// Every colouring, in the order of their keys; the first is the one at start.
// The point cloud, the keys, the key table and the status overlay read this.
inline constexpr ColoringMode kColoringModes[] = {
    {'1',
     "intensity",
     "shaders/intensityColoring.frag",
     UploadIntensityRamp,
     UploadIntensityRange,
     {kIntensityRamp.data(), kIntensityRamp.size(), "", " intensity"},
     [](const LiDARPointCloud& cloud) { return cloud.IntensityRange(); }},
    {'2', "camera images", "shaders/textureColoring.frag", nullptr, UploadTextureUniforms, {}, nullptr},
    {'3',
     "ground plane",
     "shaders/groundColoring.frag",
     nullptr,
     UploadGroundUniforms,
     {kGroundLegend.data(), kGroundLegend.size(), "ground", "2 m off it"},
     nullptr},
    {'4',
     "height",
     "shaders/heightColoring.frag",
     UploadIntensityRamp,
     UploadHeightRange,
     {kIntensityRamp.data(), kIntensityRamp.size(), " m", " m height"},
     [](const LiDARPointCloud& cloud) { return cloud.Ranges().height; }},
    {'5',
     "range",
     "shaders/rangeColoring.frag",
     UploadIntensityRamp,
     UploadDistanceRange,
     {kIntensityRamp.data(), kIntensityRamp.size(), " m", " m from the sensor"},
     [](const LiDARPointCloud& cloud) { return cloud.Ranges().range; }},
};
inline constexpr size_t kColoringModeCount = std::size(kColoringModes);

// The index of the mode that the key selects; kColoringModeCount for none.
constexpr size_t ColoringModeOfKey(int key) {
    for (size_t i = 0; i < kColoringModeCount; ++i) {
        if (kColoringModes[i].key == key) return i;
    }
    return kColoringModeCount;
}
