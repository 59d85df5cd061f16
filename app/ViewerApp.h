#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "app/FlyCamera.h"
#include "app/OrbitCamera.h"
#include "app/OverlayShown.h"
#include "config/ArgsParser.h"
#include "console/Console.h"
#include "gfx/SharedGlContext.h"
#include "lidar/LiDARPointCloud.h"
#include "panorama/Panorama.h"
#include "roadmap/RoadMap.h"

// The application object: owns the configuration, the camera and the sensor
// views, and does the per-frame work of the loop.
class ViewerApp {
public:
    // Reads the configuration; throws ArgsParserException, whose message is still to be
    // reported, for one that cannot be used. Everything reports through the console.
    ViewerApp(int argc, const char* const argv[], Console console = {});
    ~ViewerApp();
    ViewerApp(const ViewerApp&) = delete;
    ViewerApp& operator=(const ViewerApp&) = delete;

    // Creates the sensor views; false when the start-up cannot go on. With
    // `uploadContext` the camera images are read and uploaded on a thread of their own.
    bool Init(const SharedGlContextMaker& uploadContext = {});
    // Releases the configuration and the sensor views in their fixed order,
    // while the GL context is still current.
    void ReleaseParts();

    // Input: one call per SDL event, after the user-interface layer saw it.
    void HandleEvent(const SDL_Event& event, bool& quit);
    void OnKeyDown(const SDL_KeyboardEvent& key);
    void OnKeyUp(const SDL_KeyboardEvent& key);
    // Follows a new window size: projection at once, viewports from the next frame.
    void Resize(int width, int height);

    // Frame steps, in the order the loop runs them.
    void ApplyClearColor();
    void AdvanceCamera(float deltaSeconds);
    // The sensor views take what was published.
    void Update();
    void Draw();
    // The status overlay, when F1 turned it on; between the layer's new frame and its render.
    void SubmitInterface();
    // After the whole frame is drawn, before the swap: the screenshot that P asked for.
    void TakeRequestedScreenshot();

    FlyCamera& Camera() { return camera; }
    const LiDARPointCloud& PointCloud() const { return *pointCloud; }
    const Panorama& CameraPanorama() const { return *panorama; }
    bool ShowMap() const { return showMap; }
    // True when Init stopped at a map extract that could not be read (already reported).
    bool MapLoadFailed() const { return mapLoadFailed; }
    glm::vec4 ClearColor() const { return clearColor; }
    OverlayShown Overlay() const { return overlay; }
    // The 3D view's height: the lower half under the panorama, the whole window without a
    // camera section.
    int SceneHeight() const { return panoramaShown ? windowHeight / 2 : windowHeight; }
    // The left drag orbits around the target instead of turning the fly camera (key O).
    bool OrbitMode() const { return orbitMode; }

private:
    SceneViewport SceneView() const { return {windowWidth, SceneHeight()}; }
    // The point under a click (window pixels); the second of a pair prints their distance.
    void PickForMeasurement(float windowX, float windowY);
    // Back to the start view: eye (0, 15, 50) looking at the origin.
    void ResetView();
    void ToggleBackground();
    // The point cloud's texture colouring samples the panorama's images.
    void ShareCameraImages();

    glm::vec4 backgroundDark{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 backgroundLight{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool clearColorChanged = false;

    Console console;
    FlyCamera camera;
    std::unique_ptr<LiDARPointCloud> pointCloud;
    std::unique_ptr<Panorama> panorama;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    std::unique_ptr<ArgsParser> config;
    // Null without a map section.
    std::unique_ptr<RoadMap> roadMap;
    bool panoramaShown = true;
    bool orbitMode = false;
    bool showGuides = false;
    bool offMapTold = false;  // the console line of a vehicle far from every road, once per time          // grid,
                              // sensor axes, scale bar (key X)
    std::vector<glm::vec3> measured;  // the points picked for a measurement, viewer axes
    bool showMap = true;
    bool mapLoadFailed = false;
    // F1; off at every start, saved nowhere.
    OverlayShown overlay = OverlayShown::kNone;
    bool screenshotRequested = false;
};

// The projection of the 3D view for a window size: the view fills the lower half.
void SetWindowProjection(FlyCamera& camera, int width, int height);
// The projection of a 3D view `sceneHeight` pixels high.
void SetSceneProjection(FlyCamera& camera, int width, int sceneHeight);
