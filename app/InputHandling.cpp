// What every SDL event does once the user-interface layer has seen it.
#include <imgui.h>

#include <cstdio>

#include "app/OrbitCamera.h"
#include "app/PointPick.h"
#include "app/SceneGuides.h"
#include "app/ViewerApp.h"
#include "config/Variant.h"
#include "lidar/ColoringModes.h"

// The new sizes are stored first, so that SceneHeight is asked only when the members already
// describe the resized window.
void ViewerApp::Resize(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    SetSceneProjection(camera, width, SceneHeight());
}

// Keys and mouse input reach the viewer only while ImGui does not claim them; closing the window,
// resizing and Escape get through regardless. quit is only ever set to true here, so the caller
// must start it as false.
void ViewerApp::HandleEvent(const SDL_Event& event, bool& quit) {
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resize(event.window.data1, event.window.data2);
            break;
        case SDL_KEYDOWN:
            // Escape quits even while the user-interface layer holds the keyboard.
            if (event.key.keysym.sym == SDLK_ESCAPE) quit = true;
            if (!io.WantCaptureKeyboard) OnKeyDown(event.key);
            break;
        case SDL_KEYUP:
            if (!io.WantCaptureKeyboard) OnKeyUp(event.key);
            break;
        case SDL_MOUSEMOTION:
            if (io.WantCaptureMouse) break;
            if ((event.motion.state & SDL_BUTTON_LMASK) != 0) {
                // A drag of 100 pixels turns the camera by one radian, about 57 degrees. The left
                // button wins when others are held too.
                const float deltaYaw = static_cast<float>(event.motion.xrel) / 100.0f;
                const float deltaPitch = static_cast<float>(event.motion.yrel) / 100.0f;
                if (orbitMode) {
                    Orbit(camera, deltaYaw, deltaPitch);
                } else {
                    camera.Look(deltaYaw, deltaPitch);
                }
            } else if ((event.motion.state & (SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)) != 0) {
                Pan(camera, static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel), SceneView());
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Ctrl + left click picks a point to measure from or to.
            if (!io.WantCaptureMouse && event.button.button == SDL_BUTTON_LEFT && (SDL_GetModState() & KMOD_CTRL) != 0)
                PickForMeasurement(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEWHEEL:
            if (!io.WantCaptureMouse && event.wheel.y != 0) {
                // A flipped wheel reports reversed signs; negating them makes a positive count
                // mean the same direction on every setup.
                const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                int x = 0;
                int y = 0;
                SDL_GetMouseState(&x, &y);
                // The 3D view is the window's bottom part.
                const int top = windowHeight - SceneHeight();
                // In a window 1000 pixels high with a scene of 700, top is 300, so a cursor at y
                // 450 lies at 150 in the 3D view.
                ZoomTowards(camera, static_cast<float>(notches), static_cast<float>(x), static_cast<float>(y - top),
                            SceneView());
            }
            break;
        default:
            break;
    }
}

void ViewerApp::OnKeyDown(const SDL_KeyboardEvent& key) {
    // Every matching row applies; auto-repeats act like new presses.
    const SDL_Keycode code = key.keysym.sym;
    if (code == SDLK_w) camera.forwardInput = 1.0f;
    if (code == SDLK_s) camera.forwardInput = -1.0f;
    if (code == SDLK_d) camera.strafeInput = 1.0f;
    if (code == SDLK_a) camera.strafeInput = -1.0f;
    // The slowMode flag lets the factor apply once: Shift may auto-repeat while held, and each
    // repeat would otherwise quarter the speed again. A speed of 16 drops to 4 until OnKeyUp
    // restores it.
    if ((code == SDLK_LSHIFT || code == SDLK_RSHIFT) && !camera.slowMode) {
        camera.speed *= 0.25f;
        camera.slowMode = true;
    }
    // SDL's key codes of printable keys are their characters.
    const size_t coloring = ColoringModeOfKey(code);
    // An index at or beyond the count means that the key selects no colouring.
    if (coloring < kColoringModeCount) pointCloud->SetColoringMode(coloring);
    if (code == SDLK_g) pointCloud->RequestGroundPlane();
    if (code == SDLK_h) panorama->RequestEstimation();
    // One degree in radians, applied again with each auto-repeat while the key is held.
    if (code == SDLK_RIGHT) panorama->StepRotation(-0.017453292519943295);
    if (code == SDLK_LEFT) panorama->StepRotation(0.017453292519943295);
    if (code == SDLK_c) ResetView();
    if (code == SDLK_PLUS || code == SDLK_EQUALS || code == SDLK_KP_PLUS) pointCloud->StepPointSize(1);
    if (code == SDLK_MINUS || code == SDLK_KP_MINUS) pointCloud->StepPointSize(-1);
    if (code == SDLK_o && key.repeat == 0) orbitMode = !orbitMode;
    if (code == SDLK_x && key.repeat == 0) showGuides = !showGuides;
    // With empty bounds F does nothing, while the presets below still turn the camera and keep its
    // target and distance.
    if (code == SDLK_f) FrameBounds(camera, BoundsOfPoints(pointCloud->Positions()), SceneView());
    if (code == SDLK_7) ShowPreset(camera, PresetView::kTop, BoundsOfPoints(pointCloud->Positions()), SceneView());
    if (code == SDLK_8) ShowPreset(camera, PresetView::kFront, BoundsOfPoints(pointCloud->Positions()), SceneView());
    if (code == SDLK_9) ShowPreset(camera, PresetView::kSide, BoundsOfPoints(pointCloud->Positions()), SceneView());
    if (code == SDLK_m) {
        showMap = !showMap;
        if constexpr (variant::kBackgroundToggle) ToggleBackground();
    }
    if constexpr (variant::kBackgroundToggle) {
        if (code == SDLK_SPACE) ToggleBackground();
    }
    // Held down, these would flicker the overlay or write a file per repeat.
    if (key.repeat == 0) {
        if (code == SDLK_F1) overlay = NextOverlay(overlay);
        if (code == SDLK_p) screenshotRequested = true;
    }
}

void ViewerApp::OnKeyUp(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    // The inputs are levels, not steps: they stay set between events and FlyCamera::Update moves
    // by them each time, so a release has to zero them.
    if (code == SDLK_w || code == SDLK_s) camera.forwardInput = 0.0f;
    if (code == SDLK_a || code == SDLK_d) camera.strafeInput = 0.0f;
    if ((code == SDLK_LSHIFT || code == SDLK_RSHIFT) && camera.slowMode) {
        // The exact inverse of the 0.25 applied on the press. FrameBounds scales its new speed by
        // the same quarter while slowMode is set, so this restores that speed as well.
        camera.speed *= 4.0f;
        camera.slowMode = false;
    }
}

void ViewerApp::ToggleBackground() {
    clearColorChanged = true;
    // Only the dark colour is compared, so any other current colour switches to dark.
    clearColor = clearColor == backgroundDark ? backgroundLight : backgroundDark;
}

// Keeps at most two points: the first pick waits, the second prints the distance and a third
// starts a new pair. A click that finds no point leaves the measurement as it was.
void ViewerApp::PickForMeasurement(float windowX, float windowY) {
    const float viewY = windowY - static_cast<float>(windowHeight - SceneHeight());
    const std::optional<glm::vec3> picked =
        PickPoint(pointCloud->Positions(), camera.ViewProjection(), windowX, viewY, SceneView());
    if (!picked) return;
    if (measured.size() == 2) measured.clear();
    measured.push_back(*picked);
    if (measured.size() < 2) return;
    // In the sensor's axes, as the frame holds them: viewer (x, y, z) is sensor (x, -z, y).
    const auto sensor = [](const glm::vec3& p) { return glm::vec3(p.x, -p.z, p.y); };
    // The viewer point (1, 2, -3) is printed as (1, 3, 2).
    const glm::vec3 from = sensor(measured[0]), to = sensor(measured[1]);
    std::printf("Distance: %.3f m, from (%.3f, %.3f, %.3f) to (%.3f, %.3f, %.3f)\n",
                static_cast<double>(MeasuredDistance(measured[0], measured[1])), from.x, from.y, from.z, to.x, to.y,
                to.z);
    // Standard output to a pipe or file is normally buffered in blocks; the flush hands the line
    // over at once.
    std::fflush(stdout);
}
