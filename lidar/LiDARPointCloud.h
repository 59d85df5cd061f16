#pragma once
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/Variant.h"
#include "console/Console.h"
#include "formats/DeviceConfig.h"
#include "formats/LidarFrameFormat.h"
#include "gfx/BorderSampler.h"
#include "gfx/GlHolders.h"
#include "gfx/ShaderProgram.h"
#include "lidar/GroundPlane.h"
#include "lidar/GroundPlaneFit.h"
#include "lidar/RoadMapGround.h"
#include "lidar/ValueRange.h"
#include "shm/FrameBuffer.h"
#include "shm/SHMManager.h"

// One camera's R, t and K in the form the texture colouring uploads them:
// R column by column (the shader sees R as configured), K in its configured
// order (the shader sees Kᵀ).
struct CameraCalibration {
    std::array<float, 9> R;
    std::array<float, 3> t;
    std::array<float, 9> K;
};

// The LiDAR view: takes the producer's frames from shared memory, keeps them
// in viewer axes on the CPU and in two GL buffers, draws them in one of the
// colourings of lidar/ColoringModes.h and fits the ground plane on request.
// Needs a current GL context from construction to destruction.
class LiDARPointCloud {
public:
    LiDARPointCloud(int32_t cameraCount, int32_t imageWidth, int32_t imageHeight, Console console = {});
    virtual ~LiDARPointCloud();
    LiDARPointCloud(const LiDARPointCloud&) = delete;
    LiDARPointCloud& operator=(const LiDARPointCloud&) = delete;

    // Attaches the shared memory, builds the programs, buffers (of `framePoints` points,
    // at most kLidarMaxPointCount), camera textures and calibrations. Always true:
    // problems are reported and the view goes on.
    bool Init(DeviceConfig lidar, std::vector<std::array<float, 9>> rotations,
              std::vector<std::array<float, 3>> translations, std::vector<std::array<float, 9>> intrinsics,
              size_t framePoints = kLidarPointCount);
    // Once per frame: keeps the matrix, takes a new frame if one was published,
    // and fits the ground plane when one was requested.
    void Update(glm::mat4 viewProjection);
    // Draws all points into the current viewport with the current colouring.
    void Render();

    // An index into kColoringModes (lidar/ColoringModes.h); others are ignored.
    void SetColoringMode(size_t mode);
    // A request by key fits at the next update, frame or not.
    void RequestGroundPlane() {
        planeRequested = true;
        fitWaitsForFrame = false;
    }
    // Replaces camera layers 0 to 3 (as far as there are cameras and images) with
    // bitmap images: a 54-byte header, then bottom-up BGR rows padded to 4 bytes,
    // imageWidth × imageHeight pixels. Layers from 4 on are left as they are.
    void UploadCameraImages(const std::vector<const uint8_t*>& bitmaps);
    // The texture colouring samples `textures` instead of its own array from now on: a
    // 2D array texture of cameraCount layers of imageWidth x imageHeight that its owner
    // (the panorama) keeps up to date. The own array is released.
    void ShareCameraTextures(GLuint textures);

    // The LiDAR device's frames; null before Init.
    const DeviceStatus* FrameStatus() const { return lidarMemory ? &lidarMemory->Status() : nullptr; }
    int32_t CameraCount() const { return cameraCount; }
    int32_t ImageWidth() const { return imageWidth; }
    int32_t ImageHeight() const { return imageHeight; }
    // The array the texture colouring samples: its own or the shared one.
    GLuint CameraTextures() const {
        return sharedCameraTextures != 0 ? sharedCameraTextures : cameraTextures ? cameraTextures->Name() : 0;
    }
    // borderColor outside the images, whichever array is sampled.
    GLuint CameraSampler() const { return cameraSampler.Name(); }
    // The last fit, as the ground colouring shows it.
    const GroundPlane& Ground() const { return groundPlane; }
    // The last fit that is plausible ground, for the road map.
    const GroundPlane& RoadMapGround() const { return roadMapGround; }

    size_t Coloring() const { return coloringMode; }
    // The robust ranges of the frame shown (lidar/ValueRange.h).
    const FrameRanges& Ranges() const { return ranges; }
    // The frame's points that are not empty slots.
    size_t FramePoints() const { return framePoints; }
    // What the intensity colouring spans: the configured range, else the frame's.
    ValueRange IntensityRange() const { return configuredIntensityRange.value_or(ranges.intensity); }
    void SetIntensityRange(ValueRange range) { configuredIntensityRange = range; }
    // The point size in pixels, 5 at start; each step one pixel, kept within 1 to 20.
    float PointSize() const { return 5.0f + extraPointSize; }
    void StepPointSize(int steps);
    bool PlaneRequested() const { return planeRequested; }
    const std::vector<glm::vec3>& Positions() const { return positions; }
    const std::vector<float>& Intensities() const { return intensities; }
    const std::vector<CameraCalibration>& Calibrations() const { return calibrations; }
    const glm::mat4& ViewProjection() const { return viewProjection; }
    float MaxDistance() const { return maxDistance; }
    GLuint PositionBuffer() const { return positionBuffer.Name(); }
    GLuint IntensityBuffer() const { return intensityBuffer.Name(); }
    GLuint VertexArrayName() const { return vertexArray.Name(); }
    GLuint ProgramName(size_t mode) const { return programs.size() > mode ? programs[mode].Name() : 0; }
    // "calibrations[i].R_t", ".t", ".K" per calibrated camera.
    const std::vector<std::array<std::string, 3>>& CalibrationUniforms() const { return calibrationUniforms; }

private:
    void BuildPrograms();
    void CreateCameraTextures();
    void UploadFrame();

    int32_t pointCount = static_cast<int32_t>(kLidarPointCount);
    int32_t valuesPerPoint = static_cast<int32_t>(kLidarValuesPerPoint);
    Console console;
    int32_t cameraCount;
    glm::vec4 borderColor{0.2f, 0.2f, 0.2f, 1.0f};
    int32_t imageWidth;
    int32_t imageHeight;
    std::vector<glm::vec3> positions;
    std::vector<float> intensities;
    // The last frame copied out of shared memory, made once: a fresh allocation per frame
    // means fresh pages every frame.
    shm::FrameBuffer frameCopy;
    float extraPointSize = 0.0f;  // added to the shader's 5 px by the point-size keys
    FrameRanges ranges;
    size_t framePoints = 0;
    std::optional<ValueRange> configuredIntensityRange;
    std::unique_ptr<SHMManager> lidarMemory;
    std::unique_ptr<PlaneFitter> planeFitter;
    bool planeRequested = false;
    // The start-up request waits for the first frame: with the producer already
    // running, the first update usually comes before it.
    bool fitWaitsForFrame = false;
    bool waitAnnounced = false;  // the wait is told once
    GroundPlane groundPlane;
    GroundPlane roadMapGround;
    float maxDistance = variant::kMaxDistance;
    std::vector<ShaderProgram> programs;
    VertexArray vertexArray;
    GpuBuffer positionBuffer;
    GpuBuffer intensityBuffer;
    glm::mat4 viewProjection{1.0f};
    size_t coloringMode = 0;
    std::optional<Texture> cameraTextures;
    GLuint sharedCameraTextures = 0;
    Sampler cameraSampler;
    std::vector<CameraCalibration> calibrations;
    // Made once rather than every frame.
    std::vector<std::array<std::string, 3>> calibrationUniforms;
};
