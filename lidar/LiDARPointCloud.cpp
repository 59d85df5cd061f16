/*
 * Moves LiDAR frames from shared memory into CPU arrays and two GL buffers, and draws them as
 * points. Init fixes the number of points and with it the size of the frame copy, the arrays and
 * the draw call. After that, Update takes in a new frame, measures it and runs a requested plane
 * fit, and Render draws whatever Update left behind. The table of colouring modes ties setup to
 * drawing: one index selects both the program and its per-draw hook.
 */
#include "lidar/LiDARPointCloud.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <new>
#include <string>

#include "formats/CameraImageFormat.h"
#include "gfx/VertexArraySetup.h"
#include "lidar/ColoringModes.h"

namespace {

const char* const kVertexShader = "shaders/point.vert";

// Example for R: r[1], row 0 and column 1, moves to index 3, which GL reads as column 1, row 0. K
// keeps its order, so k[2] arrives in column 0, row 2, and the shader has to work with the
// transpose.
CameraCalibration UploadForm(const std::array<float, 9>& r, const std::array<float, 3>& t,
                             const std::array<float, 9>& k) {
    // GL reads matrices column by column: R is reordered so the shader sees it as
    // configured, K goes as it is.
    return CameraCalibration{{r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]}, t, k};
}

}  // namespace

LiDARPointCloud::LiDARPointCloud(int32_t cameraCount, int32_t imageWidth, int32_t imageHeight, Console console)
    : console(std::move(console)), cameraCount(cameraCount), imageWidth(imageWidth), imageHeight(imageHeight) {}

LiDARPointCloud::~LiDARPointCloud() {
    // GL puts off deleting a program that is still current, so none may be in use when the
    // programs go.
    for (size_t i = 0; i < programs.size(); ++i) glUseProgram(0);
    lidarMemory.reset();
    planeFitter.reset();
    calibrations.clear();
    // Empty once a shared array has taken over; that one belongs to its owner and is not released
    // here.
    if (cameraTextures) cameraTextures->Release();
    cameraSampler.Release();
    intensityBuffer.Release();
    positionBuffer.Release();
    vertexArray.Release();
    programs.clear();
    intensities.clear();
    positions.clear();
}

bool LiDARPointCloud::Init(DeviceConfig lidar, std::vector<std::array<float, 9>> rotations,
                           std::vector<std::array<float, 3>> translations, std::vector<std::array<float, 9>> intrinsics,
                           size_t framePoints) {
    pointCount = static_cast<int32_t>(std::min(framePoints, kLidarMaxPointCount));
    // One byte count sizes both the shared memory reader and the local copy, so a read and its
    // destination agree.
    const uint64_t frameBytes = LidarFrameBytes(static_cast<size_t>(pointCount));
    lidarMemory = std::make_unique<SHMManager>(lidar.flagName, lidar.bufferPairs, frameBytes);
    if (lidar.bufferPairs.empty()) console.Error("[LiDAR] No buffer pair configured: no point cloud frame can arrive.");

    planeFitter = std::make_unique<PlaneFitter>();
    planeRequested = true;
    fitWaitsForFrame = true;
    maxDistance = variant::kMaxDistance;

    frameCopy = shm::FrameBuffer(frameBytes);

    // A position of all zeros marks an empty slot, so before the first frame every slot counts as
    // empty.
    positions.assign(static_cast<size_t>(pointCount), glm::vec3(0.0f));
    intensities.assign(static_cast<size_t>(pointCount), 0.0f);

    BuildPrograms();
    UploadFrame();
    // Attributes 0 and 1 match the locations bound to pointPos and pointIntensity in
    // BuildPrograms; both buffers are tightly packed.
    SetupVertexArray(vertexArray, {
                                      {0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), 0, positionBuffer},
                                      {1, 1, GL_FLOAT, GL_FALSE, sizeof(float), 0, intensityBuffer},
                                  });
    CreateCameraTextures();

    // Cameras without a complete calibration in the configuration get none.
    const size_t calibrated = std::min(
        {static_cast<size_t>(std::max(cameraCount, 0)), rotations.size(), translations.size(), intrinsics.size()});
    // The shortest list decides: 5 cameras with 4 rotations, 4 translations and 3 intrinsics give
    // 3 calibrations. Both vectors grow together, so an index is valid in one exactly when it is
    // in the other.
    for (size_t i = 0; i < calibrated; ++i) {
        calibrations.push_back(UploadForm(rotations[i], translations[i], intrinsics[i]));
        const std::string element = "calibrations[" + std::to_string(i) + "]";
        calibrationUniforms.push_back({element + ".R_t", element + ".t", element + ".K"});
    }
    return true;
}

// Programs are stored in table order, since Render uses one index for both. The link hook may
// leave its program in use, which is why the binding is cleared at the end.
void LiDARPointCloud::BuildPrograms() {
    programs.clear();
    for (const ColoringMode& mode : kColoringModes) {
        programs.push_back(
            BuildProgram(kVertexShader, mode.fragmentShader, {{0, "pointPos"}, {1, "pointIntensity"}}, console));
        if (mode.onLink) mode.onLink(programs.back());
    }
    glUseProgram(0);
}

void LiDARPointCloud::CreateCameraTextures() {
    cameraTextures.emplace();
    glBindTexture(GL_TEXTURE_2D_ARRAY, cameraTextures->Name());
    // Only level 0 gets storage, without contents. The default minifying filter expects mipmaps
    // and would leave the texture incomplete, so a plain linear one is set below.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, imageWidth, imageHeight, cameraCount, 0, GL_BGR, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BORDER_COLOR, glm::value_ptr(borderColor));
    cameraSampler = BorderSampler({borderColor.r, borderColor.g, borderColor.b, borderColor.a});
}

void LiDARPointCloud::ShareCameraTextures(GLuint textures) {
    // CameraTextures() prefers a non-zero shared name, and image uploads follow it to the shared
    // array. Passing 0 would leave no array at all, as the own one is dropped here.
    sharedCameraTextures = textures;
    cameraTextures.reset();
}

void LiDARPointCloud::UploadCameraImages(const std::vector<const uint8_t*>& bitmaps) {
    constexpr int32_t kRefreshedLayers = 4;
    glBindTexture(GL_TEXTURE_2D_ARRAY, CameraTextures());
    // With 6 cameras and 5 bitmaps, 4 layers are refreshed.
    const int32_t layers = std::min({cameraCount, kRefreshedLayers, static_cast<int32_t>(bitmaps.size())});
    // Rows padded to 4 bytes are what the default unpack alignment expects.
    for (int32_t layer = 0; layer < layers; ++layer) {
        // GL takes the first row as the bottom of the texture, which suits bottom-up bitmaps
        // without a flip. A row of 5 pixels has 15 bytes and is padded to 16.
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, imageWidth, imageHeight, 1, GL_BGR, GL_UNSIGNED_BYTE,
                        bitmaps[layer] + kCameraHeaderBytes);
    }
}

void LiDARPointCloud::UploadFrame() {
    positionBuffer.Upload(GL_ARRAY_BUFFER, positions.size() * sizeof(glm::vec3), positions.data(), GL_DYNAMIC_DRAW);
    intensityBuffer.Upload(GL_ARRAY_BUFFER, intensities.size() * sizeof(float), intensities.data(), GL_DYNAMIC_DRAW);
}

void LiDARPointCloud::StepPointSize(int steps) {
    // The limits apply to the addition to the base of 5 pixels: from 14, three steps up stop at
    // 15, which is 20 pixels.
    extraPointSize = std::min(std::max(extraPointSize + static_cast<float>(steps), -4.0f), 15.0f);
}

void LiDARPointCloud::SetColoringMode(size_t mode) {
    // Keeps the index within the mode table, which Render reads without a further check.
    if (mode < kColoringModeCount) coloringMode = mode;
}

void LiDARPointCloud::Update(glm::mat4 newViewProjection) {
    viewProjection = newViewProjection;
    if (lidarMemory && lidarMemory->FlagChanged()) {
        // Cleared before the fit is considered below, so a start-up request is served in the same
        // update that brings the first frame.
        fitWaitsForFrame = false;
        // A failed read shows a frame of empty slots only.
        if (!lidarMemory->ReadBuffer(frameCopy, 0)) std::memset(frameCopy.data(), 0, frameCopy.size());
        const auto* frame = reinterpret_cast<const float*>(frameCopy.data());
        for (size_t i = 0; i < positions.size(); ++i) {
            const float* record = &frame[i * valuesPerPoint];
            positions[i] = ViewerPosition(record[0], record[1], record[2]);
            intensities[i] = record[3];
        }
        UploadFrame();
        // Measured on the converted positions, so the ranges are in viewer axes like the points
        // drawn.
        ranges = MeasureFrameRanges(positions, intensities);
        framePoints = static_cast<size_t>(
            std::count_if(positions.begin(), positions.end(), [](const glm::vec3& p) { return p != glm::vec3(0.0f); }));
    }
    if (planeRequested && fitWaitsForFrame && !waitAnnounced) {
        console.Line("GROUND PLANE FIT WAITS FOR THE FIRST LIDAR FRAME...");
        waitAnnounced = true;
    }
    // Runs after the frame has been unpacked and therefore fits the newest points.
    if (planeRequested && planeFitter && !fitWaitsForFrame) {
        const bool fitted = RunGroundPlaneFit(*planeFitter, positions, maxDistance, groundPlane, console);
        if constexpr (variant::kPlaneReachesRoadMap) {
            if (fitted) OfferToRoadMap(groundPlane, roadMapGround, console);
        }
        // Cleared after a failed fit as well: the previous plane stays, and another attempt needs
        // a new request rather than repeating every frame.
        planeRequested = false;
    }
}

void LiDARPointCloud::Render() {
    if (programs.size() <= coloringMode) return;  // not initialised
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_PROGRAM_POINT_SIZE);
    // While GL_PROGRAM_POINT_SIZE is enabled, the size written by the vertex shader counts and
    // this one is ignored; the extraPointSize uniform is what carries the user's setting.
    glPointSize(PointSize());

    ShaderProgram& program = programs[coloringMode];
    glBindVertexArray(vertexArray.Name());
    // Has to come before the uniform calls and the mode's draw hook, which write to the current
    // program.
    glUseProgram(program.Name());
    glUniformMatrix4fv(program.UniformLocation("mvp"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1f(program.UniformLocation("extraPointSize"), extraPointSize);
    const ColoringMode& mode = kColoringModes[coloringMode];
    if (mode.onDraw) mode.onDraw(*this, program);
    // Draws every slot, empty ones included, because the buffers keep the size set in Init.
    glDrawArrays(GL_POINTS, 0, pointCount);
    glBindSampler(0, 0);  // the texture colouring's; the panorama samples the same array otherwise

    glDisable(GL_PROGRAM_POINT_SIZE);
    glDisable(GL_DEPTH_TEST);
}
