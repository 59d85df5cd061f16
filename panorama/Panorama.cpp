/*
 * Runs the camera panorama frame by frame: Init builds the GL objects and a first placement,
 * Update moves images, estimations and turns along, and Render draws with whatever matrices are
 * current. Placement and rotation angle are kept apart, and the matrices are recomputed from both
 * when either changes. Key presses only set flags, which Update later consumes on the frame
 * thread. Init must come before Update and Render, as both use the stream it creates.
 */
#include "panorama/Panorama.h"

#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "formats/CameraImageFormat.h"
#include "gfx/VertexArraySetup.h"
#include "panorama/CalibrationPanorama.h"
#include "panorama/CameraGrayscale.h"
#include "panorama/PanoramaTurn.h"
#include "panorama/RotationStep.h"
#include "panorama/WarpDrawOrder.h"
#include "panorama/WarpScale.h"

namespace {

// Two triangles over clip space; the vertex stage shrinks them to the canvas shape.
const float kQuad[6][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};

}  // namespace

Panorama::Panorama(int32_t cameraCount, int32_t imageWidth, int32_t imageHeight, Console console)
    : bufferSize(static_cast<uint32_t>(kCameraBufferBytes)),
      headerSize(static_cast<uint32_t>(kCameraHeaderBytes)),
      pixelCapacity(bufferSize - headerSize),
      cameraCount(cameraCount),
      imageWidth(imageWidth),
      imageHeight(imageHeight),
      console(std::move(console)) {}

// The worker and the stream end before the GL objects of the drawing are released. Moving the
// program into a scoped local destroys it at that brace, between the sampler and the quad.
Panorama::~Panorama() {
    worker.reset();
    stream.reset();
    sampler.Release();
    { const ShaderProgram released = std::move(warpProgram); }
    quadArray.Release();
    quadBuffer.Release();
}

bool Panorama::Init(DeviceConfig camera, std::vector<std::array<float, 9>> cameraIntrinsics,
                    std::vector<std::array<float, 9>> cameraRotations, const SharedGlContextMaker& uploadContext) {
    // A configuration without a camera section names no device to open.
    std::unique_ptr<SHMManager> cameraMemory;
    if (!camera.flagName.empty() || !camera.bufferPairs.empty())
        cameraMemory = std::make_unique<SHMManager>(camera.flagName, camera.bufferPairs, bufferSize);
    warpProgram = BuildProgram("shaders/warp.vert", "shaders/warp.frag", {{0, "vs_in_pos"}}, console);
    BuildQuad();

    // An image that does not fit its buffer would be read and uploaded past the copy's end.
    const bool fits =
        imageWidth > 0 && imageHeight > 0 && headerSize + CameraRowBytes(imageWidth) * imageHeight <= bufferSize;
    // A rig configured with zero cameras stays silent here; only cameras that cannot be shown are
    // reported.
    if (cameraCount > 0 && !fits) {
        console.Error("[Panorama] Camera images of " + std::to_string(imageWidth) + " x " +
                      std::to_string(imageHeight) + " do not fit the " + std::to_string(bufferSize) +
                      "-byte buffers: no camera is shown.");
    }
    // Zero cameras is the one disabled state: the loops below run no rounds and no worker is made.
    // It also covers too few intrinsics, where the copy of the first cameraCount entries would run
    // past the end.
    if (!fits || cameraCount < 0 || cameraIntrinsics.size() < static_cast<size_t>(cameraCount)) cameraCount = 0;

    imageChanges.resize(cameraCount);
    homographies.assign(cameraCount, glm::mat3(0.0f));
    // A shared context is asked for only when there is memory to read and a camera to fill;
    // otherwise the stream gets null.
    std::unique_ptr<SharedGlContext> context =
        cameraMemory && cameraCount > 0 && uploadContext ? uploadContext() : nullptr;
    // Created even without memory or cameras, because Update, Render and the accessors dereference
    // it unchecked.
    stream = std::make_unique<ImageStream>(std::move(cameraMemory), cameraCount, imageWidth, imageHeight, bufferSize,
                                           std::move(context));
    sampler = BorderSampler({borderColor.r, borderColor.g, borderColor.b, borderColor.a});
    scaleFactor = glm::vec2(1.0f, 1.0f);
    intrinsics.assign(cameraIntrinsics.begin(), cameraIntrinsics.begin() + cameraCount);
    // Without a camera there is nothing to align: no estimation, no messages.
    if (cameraCount > 0) {
        calibration.emplace(intrinsics, cameraRotations, imageWidth, imageHeight);
        placement = CalibrationPanorama(*calibration);
        homographies = CanvasMatrices(placement, rotationAngle);
        // If the calibration gives no valid placement, nothing is drawn until an estimation
        // succeeds.
        homographiesValid = placement.ok;
        worker = std::make_unique<EstimationWorker>();
    }
    return true;
}

void Panorama::BuildQuad() {
    quadBuffer.Upload(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STREAM_DRAW);
    SetupVertexArray(quadArray, {{0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), 0, quadBuffer}});
    glBindVertexArray(0);
}

// The angle changes at once, the matrices at the next Update, so several steps between two frames
// become one turn and one console line.
void Panorama::StepRotation(double step) {
    rotationAngle = SteppedRotation(rotationAngle, step);
    rotateRequested = true;
}

void Panorama::Update(int32_t windowWidth, int32_t windowHeight) {
    scaleFactor = WarpScaleFactor(imageWidth, imageHeight, windowWidth, windowHeight);
    imagesArrived = stream->Take();
    if (imagesArrived) {
        for (int32_t i = 0; i < cameraCount; ++i) {
            // A camera whose copy was not read still holds its earlier image, so it is not offered
            // as a new one.
            if (stream->ImageRead(i)) imageChanges[i].Offer(Image(i), imageWidth, imageHeight);
        }
        imagesDelivered = true;
    }
    if (!worker) {
        // Nothing can serve requests without a worker, so they are dropped rather than left
        // pending.
        estimateRequested = rotateRequested = false;
        return;
    }
    // Taken before the turn below, so that a turn in this frame applies to the new placement.
    TakeEstimation();
    if (estimateRequested && !imagesDelivered && !waitingReported) {
        console.Line("PANORAMA ESTIMATION WAITS FOR EVERY CAMERA'S FIRST IMAGE...");
        waitingReported = true;
    }
    // The request stays set while a run is busy, so repeated presses merge into one further run.
    // It starts out true, so the first estimation needs no key press.
    if (estimateRequested && imagesDelivered && !worker->Busy()) {
        StartEstimation();
        estimateRequested = false;
    }
    if (rotateRequested) {
        // Without valid matrices the turn is not reported, but rotationAngle keeps it for the next
        // placement.
        if (homographiesValid) {
            const TurnedPanorama turned = Rotate(placement, rotationAngle);
            Report(turned.lines);
            homographies = turned.homographies;
        }
        rotateRequested = false;
    }
}

void Panorama::FinishEstimation() {
    if (worker) worker->WaitUntilFinished();
}

void Panorama::Report(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines) console.Line(line);
}

void Panorama::TakeEstimation() {
    std::optional<EstimationResult> finished = worker->TakeResult();
    if (!finished) return;
    Report(finished->lines);
    // A failed estimation leaves what is drawn; turns carry over to a new one.
    if (!finished->ok) return;
    placement = std::move(*finished);
    // Uses the present angle, which may have changed while the estimation ran.
    homographies = CanvasMatrices(placement, rotationAngle);
    homographiesValid = true;
}

void Panorama::StartEstimation() {
    console.Line("GENERATING GRAYSCALES...");
    grayImages.resize(cameraCount);
    std::vector<cv::Mat> copies;
    for (int32_t i = 0; i < cameraCount; ++i) {
        CameraGrayscale(Image(i) + headerSize, imageWidth, imageHeight, grayImages[i]);
        // Copying a cv::Mat shares its pixels; the clone gives the worker its own, independent of
        // grayImages, which the frame thread keeps and refills.
        copies.push_back(grayImages[i].clone());
    }
    // The job owns copies of all it uses and touches no member of this object. It is mutable
    // because it moves its captures out, so it can run only once.
    worker->Start([rig = *calibration, copies = std::move(copies)]() mutable {
        return HomographyEstimator(std::move(rig), std::move(copies)).Estimate();
    });
}

void Panorama::Render() {
    // Depth testing stays off on return, whereas blending is switched off again at the end.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(warpProgram.Name());
    glBindVertexArray(quadArray.Name());
    if (homographiesValid) {
        glUniform2fv(warpProgram.UniformLocation("scaleFactor"), 1, glm::value_ptr(scaleFactor));
        const GLint homography = warpProgram.UniformLocation("homography");
        const GLint layer = warpProgram.UniformLocation("layer");
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, stream->Textures());
        glBindSampler(0, sampler.Name());
        glUniform1i(warpProgram.UniformLocation("texImage"), 0);
        // Every camera draws the same quad, blended over those before it, so the order decides
        // which image lies on top where they overlap.
        for (const int32_t i : WarpDrawOrder(cameraCount, rotationAngle)) {
            // No transpose is requested because UploadForm has already stored rows as columns.
            glUniformMatrix3fv(homography, 1, GL_FALSE, glm::value_ptr(homographies[i]));
            glUniform1i(layer, i);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        // A bound sampler overrides the parameters of any texture on its unit, so leaving it would
        // affect later draws on unit 0.
        glBindSampler(0, 0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}
