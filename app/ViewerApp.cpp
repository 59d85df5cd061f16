#include "app/ViewerApp.h"

#include <GL/glew.h>
#include <imgui.h>

#include <algorithm>
#include <exception>
#include <osmium/index/index.hpp>

#include "app/MapAttribution.h"
#include "app/OffMapNote.h"
#include "app/SceneGuides.h"
#include "app/Screenshot.h"
#include "app/StatusOverlay.h"
#include "config/Variant.h"
#include "lidar/CameraLimits.h"
#include "lidar/ColoringModes.h"

namespace {

const glm::vec3 kStartEye{0.0f, 15.0f, 50.0f};
const glm::vec3 kStartTarget{0.0f, 0.0f, 0.0f};
const glm::vec3 kUp{0.0f, 1.0f, 0.0f};

}  // namespace

void SetWindowProjection(FlyCamera& camera, int width, int height) {
    SetSceneProjection(camera, width, static_cast<int>(static_cast<double>(height) * 0.5));
}

void SetSceneProjection(FlyCamera& camera, int width, int sceneHeight) {
    // A window under two pixels high has no lower half; keep the projection finite.
    const int aspectHeight = sceneHeight > 0 ? sceneHeight : 1;
    camera.SetProjection(kSceneFieldOfView, static_cast<float>(width) / static_cast<float>(aspectHeight), 0.01f,
                         1000.0f);
}

namespace {

// tessmar always reads its fixed extract.
bool ConfiguresRoadMap(const ArgsParser& config) {
#ifdef TESSMAR
    (void)config;
    return true;
#else
    return config.hasMap;
#endif
}

}  // namespace

ViewerApp::ViewerApp(int argc, const char* const argv[], Console console) : console(std::move(console)) {
    config = std::make_unique<ArgsParser>(argc, argv, this->console);
    // Cameras beyond what the context allows would leave the texture array uncreated, silently.
    const std::string limitProblem =
        CameraLimitProblem(config->cameraCount, config->imageWidth, config->imageHeight, QueryGlTextureLimits());
    if (!limitProblem.empty()) throw ArgsParserException(limitProblem + "\n" + kConfigProcessFailure);
    windowWidth = 640;
    windowHeight = 480;
    ResetView();
}

void ViewerApp::ResetView() {
    camera.SetView(kStartEye, kStartTarget, kUp);
}

ViewerApp::~ViewerApp() {
    ReleaseParts();
}

bool ViewerApp::Init(const SharedGlContextMaker& uploadContext) {
    if constexpr (variant::kBackgroundToggle) {
        clearColor = backgroundDark;
        clearColorChanged = true;
    } else {
        clearColor = backgroundLight;
        glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    }
    pointCloud =
        std::make_unique<LiDARPointCloud>(config->cameraCount, config->imageWidth, config->imageHeight, console);
    panorama = std::make_unique<Panorama>(config->cameraCount, config->imageWidth, config->imageHeight, console);
    const bool lidarResult = pointCloud->Init(config->lidar, config->rotations, config->translations,
                                              config->intrinsics, config->lidarPoints);
    const bool panoramaResult = panorama->Init(config->camera, config->intrinsics, config->rotations, uploadContext);
    ShareCameraImages();
    // A camera section keeps the panorama's half even without devices, as designed.
    panoramaShown = config->hasCameraSection;
    if (config->intensityRange)
        pointCloud->SetIntensityRange({(*config->intensityRange)[0], (*config->intensityRange)[1]});
    if (!ConfiguresRoadMap(*config)) return lidarResult && panoramaResult;
    // The loop never starts with a half-built road map: an unreadable extract ends the start-up.
    try {
#ifdef TESSMAR
        roadMap = std::make_unique<RoadMap>(console);
#else
        roadMap = std::make_unique<RoadMap>(config->map, config->mapPath, console);
#endif
    } catch (const osmium::not_found& error) {
        // The node is usually in the file, only after the way: a one-pass read needs sorted extracts.
        console.Line(std::string("[RoadMap] Error while loading map: ") + error.what() +
                     "\n[RoadMap] The extract may not be sorted (every node before the ways that use it); "
                     "sort it with: osmium sort INPUT -o OUTPUT");
        mapLoadFailed = true;
        return false;
    } catch (const std::exception& error) {
        console.Line(std::string("[RoadMap] Error while loading map: ") + error.what());
        mapLoadFailed = true;
        return false;
    }
    return lidarResult && panoramaResult;
}

void ViewerApp::ReleaseParts() {
    config.reset();
    pointCloud.reset();
    panorama.reset();
    roadMap.reset();
}

void ViewerApp::ApplyClearColor() {
    if (!clearColorChanged) return;
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    clearColorChanged = false;
}

void ViewerApp::AdvanceCamera(float deltaSeconds) {
    camera.Update(deltaSeconds);
}

void ViewerApp::Update() {
    panorama->Update(windowWidth, windowHeight);
    ShareCameraImages();
    const glm::mat4 viewProjection = camera.ViewProjection();
    pointCloud->Update(viewProjection);
    if (!roadMap) return;
#ifdef TESSMAR
    roadMap->Update(viewProjection);
#else
    roadMap->Update(viewProjection, pointCloud->RoadMapGround());
#endif
}

void ViewerApp::ShareCameraImages() {
    // One upload of each image serves both: the colouring samples the panorama's layers
    // (in the array shown this frame).
    if (panorama->CameraCount() == pointCloud->CameraCount())
        pointCloud->ShareCameraTextures(panorama->ImageTextures());
}

void ViewerApp::Draw() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int halfHeight = windowHeight / 2;
    // Lower half: the 3D view; without cameras, the whole window.
    glViewport(0, 0, windowWidth, SceneHeight());
    if (showMap && roadMap) roadMap->Render();
    pointCloud->Render();
    if (!panoramaShown) return;
    // Upper half: the panorama.
    glViewport(0, halfHeight, windowWidth, halfHeight);
    panorama->Render();
}

void ViewerApp::SubmitInterface() {
    // The licence of the map data asks for the credit on every picture of it: whenever
    // a way can reach the view (culling's answer of this frame's draw).
    if (roadMap && showMap && !roadMap->visibleWays.empty()) SubmitMapAttribution(windowWidth, windowHeight);
    const bool farFromRoads = roadMap && roadMap->nearestWayMetres > kFarFromRoadsMetres;
    if (farFromRoads) {
        const std::string note = OffMapText(roadMap->nearestWayMetres);
        if (!offMapTold) {
            std::string line = note;
            std::replace(line.begin(), line.end(), '\n', ' ');
            console.Line("[RoadMap] " + line);
        }
        SubmitOffMapNote(note, windowWidth, windowHeight);
    }
    offMapTold = farFromRoads;
    SceneGuidesView guides;
    guides.viewProjection = camera.ViewProjection();
    guides.viewport = SceneView();
    guides.top = windowHeight - SceneHeight();
    guides.distance = camera.Distance();
    guides.target = camera.Target();
    // On the fitted ground where there is one, else under the frame's lowest points.
    const GroundPlane& ground = pointCloud->Ground();
    guides.groundHeight = glm::length(ground.normal) > 0.0f ? ground.point.y : pointCloud->Ranges().height.low;
    guides.guides = showGuides;
    guides.measured = measured;
    SubmitSceneGuides(guides);
    if (overlay == OverlayShown::kNone) return;
    StatusOverlayView view;
    view.lidar = pointCloud->FrameStatus();
    for (int32_t i = 0; i < panorama->CameraCount(); ++i) view.cameraImages.push_back(&panorama->ImageStatus(i));
    if (panorama->CameraCount() > 0) view.panorama = &panorama->Placement();
    view.panoramaEstimating = panorama->EstimationRunning();
    view.metadata = roadMap && roadMap->metadataShm ? &roadMap->metadataShm->Status() : nullptr;
    view.vehicle = roadMap ? &roadMap->track : nullptr;
    view.coloring = pointCloud->Coloring();
    if (view.coloring < kColoringModeCount && kColoringModes[view.coloring].range)
        view.coloringRange = kColoringModes[view.coloring].range(*pointCloud);
    view.framesPerSecond = ImGui::GetIO().Framerate;
    view.lidarPoints = pointCloud->FramePoints();
    if (overlay == OverlayShown::kStatus) {
        SubmitStatusOverlay(view);
    } else {
        SubmitColoringLegend(view);
    }
}

void ViewerApp::TakeRequestedScreenshot() {
    if (!screenshotRequested) return;
    screenshotRequested = false;
    const std::time_t now = std::time(nullptr);
    const std::string name = SaveScreenshot(windowWidth, windowHeight, now);
    if (name.empty()) {
        console.Error("[Screenshot] Could not write " + ScreenshotName(now) + " in the working directory");
    } else {
        console.Line("Screenshot saved: " + name);
    }
}
