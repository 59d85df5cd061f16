#pragma once
#include <cstddef>
#include <iterator>

#include "lidar/ColoringLegend.h"
#include "lidar/ColoringUniforms.h"
#include "lidar/IntensityRamp.h"

// One colouring of the point cloud. Its program is shaders/point.vert with the
// fragment shader; the setups may be null.
struct ColoringMode {
    char key;  // the key that selects it
    const char* name;
    const char* fragmentShader;
    void (*onLink)(ShaderProgram& program);
    void (*onDraw)(const LiDARPointCloud& cloud, ShaderProgram& program);
    ColoringLegend legend;
};

// Every colouring, in the order of their keys; the first is the one at start.
// The point cloud, the keys, the key table and the status overlay read this.
inline constexpr ColoringMode kColoringModes[] = {
    {'1',
     "intensity",
     "shaders/intensityColoring.frag",
     UploadIntensityRamp,
     nullptr,
     {kIntensityRamp.data(), kIntensityRamp.size(), "0", "1 intensity"}},
    {'2', "camera images", "shaders/textureColoring.frag", nullptr, UploadTextureUniforms, {}},
    {'3', "ground plane", "shaders/groundColoring.frag", nullptr, UploadGroundUniforms, {}},
};
inline constexpr size_t kColoringModeCount = std::size(kColoringModes);

// The index of the mode that the key selects; kColoringModeCount for none.
constexpr size_t ColoringModeOfKey(int key) {
    for (size_t i = 0; i < kColoringModeCount; ++i) {
        if (kColoringModes[i].key == key) return i;
    }
    return kColoringModeCount;
}
