// What keys, mouse motion and window events do to the application, on a real
// context with the user-interface layer's context in place.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/ViewerApp.h"
#include "formats/CameraImageFormat.h"
#include "lidar/ColoringModes.h"
#include "support/GlContext.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

// Each test drives a fully initialised application by handing it hand-made SDL events through
// HandleEvent, without going through SDL's event queue. The quit flag is passed along with each
// event and keeps its value between them.
class Input : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
        // The ImGui context has to exist before the application is initialised, and it must
        // outlast it; TearDown therefore destroys the application first.
        ImGui::CreateContext();
        const char* argv[] = {"korvane", config.Path().c_str()};
        testing::internal::CaptureStdout();
        app = std::make_unique<ViewerApp>(2, argv);
        ASSERT_TRUE(app->Init());
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        app.reset();
        ImGui::DestroyContext();
    }

    void Key(Uint32 type, SDL_Keycode code) {
        SDL_Event event{};
        event.type = type;
        event.key.type = type;
        event.key.keysym.sym = code;
        app->HandleEvent(event, quit);
    }
    void Press(SDL_Keycode code) { Key(SDL_KEYDOWN, code); }
    void Release(SDL_Keycode code) { Key(SDL_KEYUP, code); }
    void Motion(int dx, int dy, Uint32 buttons) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        event.motion.state = buttons;
        app->HandleEvent(event, quit);
    }

    // Declared first, so the GL context is made before the other members and destroyed after them.
    GlContext gl;
    TestConfig config;
    std::unique_ptr<ViewerApp> app;
    bool quit = false;
};

const glm::vec4 kDark(0, 0, 0, 1);
const glm::vec4 kLight(1, 1, 1, 1);

}  // namespace

// A press sets its axis to 1 or -1 and a release of either key of the pair sets it to 0; held keys
// are not tracked. The release of d at the end stops the strafe that a started, though d was never
// pressed.
TEST_F(Input, AReleaseStopsTheAxisWhateverElseIsHeld) {
    FlyCamera& camera = app->Camera();
    Press(SDLK_w);
    EXPECT_EQ(camera.forwardInput, 1.0f);
    Press(SDLK_s);
    Release(SDLK_s);  // w is still held, but the camera stands
    EXPECT_EQ(camera.forwardInput, 0.0f);
    Press(SDLK_a);
    EXPECT_EQ(camera.strafeInput, -1.0f);
    Release(SDLK_d);
    EXPECT_EQ(camera.strafeInput, 0.0f);
}

TEST_F(Input, ShiftQuartersTheSpeedOnceAndRestoresItExactly) {
    FlyCamera& camera = app->Camera();
    // Quartering on each repeat would leave 16 / 4^5 = 0.015625; the expected speed is 16 / 4 = 4.
    for (int repeat = 0; repeat < 5; ++repeat) Press(SDLK_LSHIFT);  // auto-repeats
    EXPECT_EQ(camera.speed, 4.0f);
    Press(SDLK_RSHIFT);
    EXPECT_EQ(camera.speed, 4.0f);
    Release(SDLK_LSHIFT);  // full speed although right shift is still down
    EXPECT_EQ(camera.speed, 16.0f);
    EXPECT_FALSE(camera.slowMode);
    // This release arrives at full speed. Multiplying by four without looking at the state would
    // give 64.
    Release(SDLK_RSHIFT);
    EXPECT_EQ(camera.speed, 16.0f);
}

TEST_F(Input, MapAndBackgroundToggles) {
    app->ApplyClearColor();
    EXPECT_EQ(app->ClearColor(), kDark);
    EXPECT_TRUE(app->ShowMap());
    Press(SDLK_m);  // map and background together
    EXPECT_FALSE(app->ShowMap());
    EXPECT_EQ(app->ClearColor(), kLight);
    Press(SDLK_SPACE);  // background only
    EXPECT_FALSE(app->ShowMap());
    EXPECT_EQ(app->ClearColor(), kDark);
    // ClearColor reports what the application has chosen. The value read back below is GL's own
    // state, which takes the colour once ApplyClearColor has run.
    app->ApplyClearColor();
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(glm::vec4(clear[0], clear[1], clear[2], clear[3]), kDark);
}

TEST_F(Input, ColouringAndGroundPlaneKeys) {
    // Mode 2 is selected before the keypad press on purpose: if the keypad's 1 did count, the mode
    // would change and the next check would notice.
    Press(SDLK_3);
    EXPECT_EQ(app->PointCloud().Coloring(), ColoringModeOfKey('3'));
    Press(SDLK_2);
    EXPECT_EQ(app->PointCloud().Coloring(), ColoringModeOfKey('2'));
    Press(SDLK_KP_1);  // only the top-row digits count
    EXPECT_EQ(app->PointCloud().Coloring(), ColoringModeOfKey('2'));
    Press(SDLK_1);
    EXPECT_EQ(app->PointCloud().Coloring(), ColoringModeOfKey('1'));
    // Only the request is checked, since no Update runs here to act on it.
    Press(SDLK_g);
    EXPECT_TRUE(app->PointCloud().PlaneRequested());
}

TEST_F(Input, MouseTurnsOnlyWithTheLeftButtonAndCResets) {
    FlyCamera& camera = app->Camera();
    const glm::vec3 start = camera.Forward();
    Motion(30, 10, 0);
    Motion(30, 10, SDL_BUTTON_RMASK);
    EXPECT_EQ(camera.Forward(), start);
    // The turn is 0.01 radians per pixel, so 30 pixels add 0.3 to the starting yaw of -pi/2.
    // Holding the right button as well does not prevent it.
    Motion(30, 10, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK);
    EXPECT_NEAR(camera.Yaw(), -M_PI / 2 + 0.3, 1e-5);
    EXPECT_NE(camera.Forward(), start);
    Press(SDLK_c);
    EXPECT_NEAR(glm::distance(camera.Forward(), start), 0.0f, 1e-6);
}

TEST_F(Input, QuitAndResize) {
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 800;
    resize.window.data2 = 601;  // odd: the half height is 300
    app->HandleEvent(resize, quit);
    // An update with a time step of 0 moves nothing but rebuilds the matrices, without which the
    // new projection would not show. Both cameras go through the same arithmetic, so the
    // comparison can be exact.
    app->Camera().Update(0.0f);
    FlyCamera reference;
    reference.SetView({0, 15, 50}, {0, 0, 0}, {0, 1, 0});
    reference.SetProjection(1.0471976f, 800.0f / 300.0f, 0.01f, 1000.0f);
    reference.Update(0.0f);
    EXPECT_EQ(app->Camera().ViewProjection(), reference.ViewProjection());
    EXPECT_FALSE(quit);

    // Set by hand because ImGui normally works this flag out when a frame starts, and the test
    // starts none.
    ImGui::GetIO().WantCaptureKeyboard = true;  // the layer holds the keyboard...
    Press(SDLK_w);
    EXPECT_EQ(app->Camera().forwardInput, 0.0f);
    Press(SDLK_ESCAPE);  // ...but Escape still quits
    EXPECT_TRUE(quit);
}

TEST_F(Input, HRequestsAStitchAndTheArrowsTurnOneDegreePerPress) {
    const Panorama& panorama = app->CameraPanorama();
    // The start-up stitch waits for every camera's first image.
    ProducerGroup cameras(config.camera, kCameraBufferBytes);
    ASSERT_TRUE(cameras.Ready());
    const TestConfigOptions defaults;
    const cv::Mat black = cv::Mat::zeros(defaults.height, defaults.width, CV_8UC3);
    ASSERT_TRUE(cameras.PublishAll(std::vector<std::vector<uint8_t>>(defaults.cameras, EncodeCameraPayload(black))));
    testing::internal::CaptureStdout();
    // This update uses up the request made at start-up. Without it the flag could already be set,
    // and the check after pressing H would prove nothing.
    app->Update();  // the start-up stitch
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(panorama.EstimateRequested());
    Press(SDLK_h);
    EXPECT_TRUE(panorama.EstimateRequested());

    const double degree = 0.017453292519943295;
    for (int repeat = 0; repeat < 3; ++repeat) Press(SDLK_LEFT);  // a held key's auto-repeats
    // Three additions of a degree may differ from one multiplication in the last bits, hence the
    // comparison with a tolerance of a few units in the last place.
    EXPECT_DOUBLE_EQ(panorama.RotationAngle(), 3 * degree);
    EXPECT_TRUE(panorama.RotateRequested());
    for (int repeat = 0; repeat < 3; ++repeat) Press(SDLK_RIGHT);
    EXPECT_EQ(panorama.RotationAngle(), 0.0);
    Press(SDLK_RIGHT);
    EXPECT_DOUBLE_EQ(panorama.RotationAngle(), -degree);
    Release(SDLK_RIGHT);
    EXPECT_DOUBLE_EQ(panorama.RotationAngle(), -degree) << "a release turns nothing";
}
