#pragma once
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "formats/DeviceConfig.h"
#include "gfx/BorderSampler.h"
#include "gfx/GlHolders.h"
#include "gfx/ShaderProgram.h"
#include "gfx/SharedGlContext.h"
#include "panorama/EstimationResult.h"
#include "panorama/EstimationWorker.h"
#include "panorama/HomographyEstimator.h"
#include "panorama/ImageChanges.h"
#include "panorama/ImageStream.h"
#include "panorama/RigCalibration.h"
#include "shm/FrameBuffer.h"
#include "shm/SHMManager.h"

// The camera view: takes every camera's image from shared memory through an ImageStream
// (a copy of each and a texture array with a layer per camera, filled on a thread of its
// own when it has a shared context), and draws them into one panorama: placed by the
// calibration at once, then by each estimation, which runs on a worker thread while
// the frames go on. Needs a current GL context from construction to destruction.
class Panorama {
public:
    // The panorama's console lines go to `console`, on the frame thread.
    Panorama(int32_t cameraCount, int32_t imageWidth, int32_t imageHeight, Console console = {});
    virtual ~Panorama();
    Panorama(const Panorama&) = delete;
    Panorama& operator=(const Panorama&) = delete;

    // Attaches the shared memory, builds the warp program, the quad, the image
    // blocks and textures, and places the cameras by their K and R. With
    // `uploadContext` the images are read and uploaded on a thread of their own.
    // Always true.
    bool Init(DeviceConfig camera, std::vector<std::array<float, 9>> cameraIntrinsics,
              std::vector<std::array<float, 9>> cameraRotations, const SharedGlContextMaker& uploadContext = {});
    // Once per frame, with the whole window's size: follows the window, takes new
    // images if they were published, takes a finished estimation (printing its lines),
    // starts a requested one once every camera has delivered an image and none runs,
    // then applies a turn.
    void Update(int32_t windowWidth, int32_t windowHeight);
    // Draws the stitched cameras into the current viewport.
    void Render();

    // Key h: estimate again; while one runs, once more after it.
    void RequestEstimation() { estimateRequested = true; }
    // Arrow keys: turn by `step` radians at the next Update.
    void StepRotation(double step);

    int32_t CameraCount() const { return cameraCount; }
    int32_t ImageWidth() const { return imageWidth; }
    int32_t ImageHeight() const { return imageHeight; }
    // Camera i's last payload: the 54-byte header, then the rows.
    const uint8_t* Image(int32_t camera) const { return stream->Image(camera).data(); }
    // True when the last Update took new images.
    bool ImagesArrived() const { return imagesArrived; }
    // Camera i's images, counted when they change, for the status overlay.
    const DeviceStatus& ImageStatus(int32_t camera) const { return imageChanges[camera].Status(); }
    // Whether a thread of their own reads and uploads the images.
    bool ImagesStreamed() const { return stream && stream->Streaming(); }

    // The images as a 2D array texture, layer i camera i's: the point cloud's texture
    // colouring samples it too, so that every image is uploaded once.
    // Its name changes when new images are shown.
    GLuint ImageTextures() const { return stream->Textures(); }
    const std::vector<glm::mat3>& Homographies() const { return homographies; }
    glm::vec2 ScaleFactor() const { return scaleFactor; }
    bool HomographiesValid() const { return homographiesValid; }
    bool EstimateRequested() const { return estimateRequested; }
    bool RotateRequested() const { return rotateRequested; }
    double RotationAngle() const { return rotationAngle; }
    GLuint ProgramName() const { return warpProgram.Name(); }
    // What is drawn: the calibration's placement or the last estimation's.
    const EstimationResult& Placement() const { return placement; }
    bool EstimationRunning() const { return worker && worker->Busy(); }
    // The grayscale images the last estimation was started with.
    const std::vector<cv::Mat>& GrayImages() const { return grayImages; }
    // Blocks until a started estimation has finished; the next Update takes it.
    void FinishEstimation();

private:
    void BuildQuad();
    void TakeEstimation();
    void StartEstimation();
    void Report(const std::vector<std::string>& lines) const;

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
    std::unique_ptr<ImageStream> stream;
    // Transparent outside the images, whatever the texture's other users sample it with.
    Sampler sampler;
    std::vector<glm::mat3> homographies;
    std::vector<ImageChanges> imageChanges;
    glm::vec2 scaleFactor{1.0f, 1.0f};
    bool homographiesValid = false;
    std::vector<std::array<float, 9>> intrinsics;
    std::optional<RigCalibration> calibration;
    EstimationResult placement;
    std::vector<cv::Mat> grayImages;
    bool estimateRequested = true;
    bool rotateRequested = false;
    double rotationAngle = 0.0;
    bool imagesArrived = false;
    // Every camera has delivered an image (they arrive together, with each flip of the flag).
    bool imagesDelivered = false;
    bool waitingReported = false;
    Console console;
    // Last, so that it ends first: a running estimation is waited for.
    std::unique_ptr<EstimationWorker> worker;
};
