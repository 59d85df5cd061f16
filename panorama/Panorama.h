#pragma once
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "formats/DeviceConfig.h"
#include "gfx/GlHolders.h"
#include "gfx/ShaderProgram.h"
#include "panorama/HomographyEstimator.h"
#include "shm/SHMManager.h"

// The camera view: takes every camera's image from shared memory, keeps a copy of
// each and one texture per camera, stitches them into one panorama on request and
// draws it. Needs a current GL context from construction to destruction.
class Panorama {
public:
    Panorama(int32_t cameraCount, int32_t imageWidth, int32_t imageHeight);
    virtual ~Panorama();
    Panorama(const Panorama&) = delete;
    Panorama& operator=(const Panorama&) = delete;

    // Attaches the shared memory, builds the warp program, the quad, the image
    // blocks and textures and the estimator. Always true.
    bool Init(DeviceConfig camera, std::vector<std::array<float, 9>> cameraIntrinsics);
    // Once per frame, with the whole window's size: follows the window, takes new
    // images if they were published, and runs a requested estimation, then a turn.
    void Update(int32_t windowWidth, int32_t windowHeight);
    // Draws the stitched cameras into the current viewport.
    void Render();

    // Key h: estimate again at the next Update.
    void RequestEstimation() { estimateRequested = true; }
    // Arrow keys: turn by `step` radians at the next Update.
    void StepRotation(double step);

    int32_t CameraCount() const { return cameraCount; }
    int32_t ImageWidth() const { return imageWidth; }
    int32_t ImageHeight() const { return imageHeight; }
    // Camera i's last payload: the 54-byte header, then the rows.
    const uint8_t* Image(int32_t camera) const { return images[camera].data(); }
    // True when the last Update took new images.
    bool ImagesArrived() const { return imagesArrived; }
    // The camera device's frames, for the status overlay; null before Init.
    const DeviceStatus* FrameStatus() const { return cameraMemory ? &cameraMemory->Status() : nullptr; }

    GLuint TextureName(int32_t camera) const { return textures[camera].Name(); }
    const std::vector<glm::mat3>& Homographies() const { return homographies; }
    glm::vec2 ScaleFactor() const { return scaleFactor; }
    bool HomographiesValid() const { return homographiesValid; }
    bool EstimateRequested() const { return estimateRequested; }
    bool RotateRequested() const { return rotateRequested; }
    double RotationAngle() const { return rotationAngle; }
    GLuint ProgramName() const { return warpProgram.Name(); }
    // Null without a camera device.
    const HomographyEstimator* Estimator() const { return estimator.get(); }

private:
    void BuildQuad();
    void CreateTexture(Texture& texture);
    void TakeImages();
    void Estimate();

    std::unique_ptr<SHMManager> cameraMemory;
    uint32_t bufferSize;
    uint32_t headerSize;
    uint32_t pixelCapacity;
    glm::vec4 borderColor{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t cameraCount;
    int32_t imageWidth;
    int32_t imageHeight;
    GpuBuffer quadBuffer;
    VertexArray quadArray;
    ShaderProgram warpProgram;
    std::vector<Texture> textures;
    std::vector<glm::mat3> homographies;
    std::vector<std::vector<uint8_t>> images;
    glm::vec2 scaleFactor{1.0f, 1.0f};
    bool homographiesValid = false;
    std::unique_ptr<HomographyEstimator> estimator;
    std::vector<std::array<float, 9>> intrinsics;
    bool estimateRequested = true;
    bool rotateRequested = false;
    double rotationAngle = 0.0;
    bool imagesArrived = false;
};
