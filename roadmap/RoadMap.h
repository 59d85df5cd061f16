#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "gfx/ShaderProgram.h"
#include "lidar/GroundPlane.h"
#include "roadmap/RoadLayer.h"
#include "roadmap/SegmentRuns.h"
#include "roadmap/VehicleTrack.h"
#include "shm/SHMManager.h"

// The roads of the map extract, drawn as flat bands around the vehicle and
// turned with its heading, under the point cloud.
class RoadMap {
public:
#ifdef TESSMAR
    // Fixed extract and metadata names.
    explicit RoadMap(Console console = {});
#else
    // Reads and uploads the whole extract. An extract that cannot be read throws
    // libosmium's error after everything built so far has been released; the
    // metadata device is opened only after the map has loaded.
    RoadMap(const DeviceConfig& map, const std::string& mapPath, Console console = {});
#endif
    ~RoadMap();
    RoadMap(const RoadMap&) = delete;
    RoadMap& operator=(const RoadMap&) = delete;

    // Once per frame, whether or not the map is shown: keeps the frame's
    // matrix (and plane), and follows a new metadata record.
#ifdef TESSMAR
    void Update(const glm::mat4& viewProjection);
#else
    void Update(const glm::mat4& viewProjection, const GroundPlane& plane);
#endif
    // Draws the ways of every layer that can reach the view into the current
    // viewport, in file order; with cullWays false, every way.
    void Render();

    Console console;  // before the track, which reports through it
    std::vector<std::unique_ptr<RoadLayer>> layers;
    std::unique_ptr<SHMManager> metadataShm;
    VehicleTrack track;  // the vehicle's map point, recent positions and heading rotation
    ShaderProgram roadProgram;
    glm::mat4 viewProjection{1.0f};
    GroundPlane groundPlane;  // stays unfitted where the plane does not reach the road map
    bool cullWays = true;
    std::vector<int32_t> visibleWays;  // of the layer last drawn; reused from frame to frame
    // Metres from the vehicle's latest position to the nearest way of the extract (at
    // least: to its band's box); negative before the first position.
    float nearestWayMetres = -1.0f;
    std::vector<SegmentRun> runs;  // the draws of the layer last drawn; reused likewise

private:
    void Load(const DeviceConfig& metadata, const std::string& mapPath);
    void Follow(const glm::mat4& frameViewProjection);
};
