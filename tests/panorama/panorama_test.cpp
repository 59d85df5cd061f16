// The panorama on a real context, fed by a producer in a second process through real
// shared-memory objects: what it takes, when it estimates and turns, what it draws.
#include "panorama/Panorama.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "formats/CameraImageFormat.h"
#include "gfx/VertexArraySetup.h"
#include "panorama/PanoramaTurn.h"
#include "support/ForkedChild.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"
#include "support/RealPhotoPair.h"
#include "support/TestConfig.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/cameras/CameraView.h"

namespace {

const double kDegree = 0.017453292519943295;

// An off-screen target cleared to a colour that no picture here has, so that what
// the warp leaves transparent shows as that colour.
class Target : public OffscreenTarget {
public:
    Target(int width, int height) : OffscreenTarget(width, height) {
        glClearColor(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // RGB of the pixel in column x, row y counted from the bottom.
    cv::Vec3b At(int x, int y) const {
        const glm::ivec3 rgb = PixelAt(x, y);
        return cv::Vec3b(rgb.r, rgb.g, rgb.b);
    }
    bool AllClear() const {
        const std::vector<uint8_t> rgba = ReadRgba();
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (cv::Vec3b(rgba[i], rgba[i + 1], rgba[i + 2]) != kClear) return false;
        }
        return true;
    }
    static inline const cv::Vec3b kClear{51, 102, 153};
};

// A picture whose upper half is one colour and lower half another (BGR).
cv::Mat TwoTone(int width, int height, cv::Scalar upper, cv::Scalar lower) {
    cv::Mat picture(height, width, CV_8UC3, lower);
    picture(cv::Rect(0, 0, width, height / 2)).setTo(upper);
    return picture;
}

// One payload per camera, or a single one that every camera gets.
using Frame = std::vector<std::vector<uint8_t>>;

// The producer's side in a forked process, driven one command byte at a time:
// 'p' writes the next frame into the idle buffers and flips, 'w' only writes it,
// 'f' only flips. Each command is answered with 'k'.
class Producer {
public:
    Producer(const DeviceConfig& camera, const std::vector<Frame>& frames)
        : child([&camera, frames](Channel& link) {
              ProducerGroup group(camera, kCameraBufferBytes);
              if (!group.Ready()) return 2;
              size_t next = 0;
              for (char command; link.Receive(command, 30);) {
                  if (command == 'p' || command == 'w') {
                      const Frame& frame = frames[next];
                      // A frame of one image shows it in every camera.
                      if (!group.WriteIdle(frame.size() == 1 ? Frame(group.PairCount(), frame[0]) : frame)) return 3;
                      next = (next + 1) % frames.size();
                  }
                  if (command == 'p' || command == 'f') group.Flip();
                  link.Send('k');
              }
              return 0;
          }) {}
    bool Do(char command) { return child.Link().Send(command) && child.Link().Expect('k'); }

private:
    ForkedChild child;
};

// The canvas matrix of a camera that looks where the virtual one does, in upload form:
// column r holds row r of (1 0 -1.5; 0 1 0; 0 0 1).
const glm::mat3 kCentred(1, 0, -1.5f, 0, 1, 0, 0, 0, 1);

bool NearlyEqual(const glm::mat3& a, const glm::mat3& b) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (std::abs(a[c][r] - b[c][r]) > 1e-6f) return false;
        }
    }
    return true;
}

std::array<float, 9> Intrinsics(int width, int height) {
    return {100.0f, 0.0f, width / 2.0f, 0.0f, 100.0f, height / 2.0f, 0.0f, 0.0f, 1.0f};
}

// One context for every test here: each new context is another chance for the X server
// of a loaded machine to refuse one.
GlContext& SharedContext() {
    static GlContext context;
    return context;
}

class PanoramaOnContext : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SharedContext().Ok()) << "no GL context (run under xvfb-run)"; }
    // Without `intrinsics` every camera has f = 100 and its principal point at the centre;
    // without `rotations` every camera looks straight ahead.
    void Make(int cameras, int width = 64, int height = 48, std::vector<std::array<float, 9>> intrinsics = {},
              std::vector<std::array<float, 9>> rotations = {}) {
        TestConfigOptions options;
        options.cameras = cameras;
        options.width = width;
        options.height = height;
        options.mapPath = kMapNotRead;
        config = std::make_unique<TestConfig>(options);
        printed.clear();
        // Lines arrive with their line ends; errors go to standard error.
        const Console console([this](const std::string& text) { printed += text; }, {});
        panorama = std::make_unique<Panorama>(cameras, width, height, console);
        if (intrinsics.empty()) intrinsics.assign(cameras, Intrinsics(width, height));
        if (rotations.empty()) rotations.assign(cameras, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        ASSERT_TRUE(panorama->Init(config->camera, intrinsics, rotations));
    }
    // One Update with a window whose upper half has exactly the canvas shape of 64 x 48
    // images; what the panorama reported during it.
    std::string Update() {
        printed.clear();
        panorama->Update(256, 134);
        return printed;
    }
    // The panorama for these cameras and a producer process that has published `views`.
    std::unique_ptr<Producer> MakeAndPublish(const std::vector<std::array<float, 9>>& intrinsics,
                                             const std::vector<std::array<float, 9>>& rotations, int width, int height,
                                             const Frame& views) {
        Make(static_cast<int>(intrinsics.size()), width, height, intrinsics, rotations);
        auto producer = std::make_unique<Producer>(config->camera, std::vector<Frame>{views});
        EXPECT_TRUE(producer->Do('p'));
        return producer;
    }
    // Waits for the running estimation and takes it: what that Update reported.
    std::string Finish() {
        panorama->FinishEstimation();
        return Update();
    }
    // The texture of a camera as BGR rows padded to 4 bytes, bottom row first: the payload's layout.
    std::vector<uint8_t> TextureRows(int camera, int width, int height) {
        const size_t layerBytes = static_cast<size_t>(CameraRowBytes(width)) * height;
        std::vector<uint8_t> layers(layerBytes * panorama->CameraCount());
        glBindTexture(GL_TEXTURE_2D_ARRAY, panorama->ImageTextures());
        glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_BGR, GL_UNSIGNED_BYTE, layers.data());
        return std::vector<uint8_t>(layers.begin() + camera * layerBytes, layers.begin() + (camera + 1) * layerBytes);
    }
    static std::vector<uint8_t> Rows(const std::vector<uint8_t>& payload) {
        return std::vector<uint8_t>(payload.begin() + kCameraHeaderBytes, payload.end());
    }
    bool ImageHolds(int camera, const std::vector<uint8_t>& payload) const {
        return std::memcmp(panorama->Image(camera), payload.data(), payload.size()) == 0;
    }

    std::unique_ptr<TestConfig> config;
    std::unique_ptr<Panorama> panorama;
    std::string printed;
};

}  // namespace

TEST_F(PanoramaOnContext, InitPreparesEveryCameraAndLeavesOnlyTheEstimationPending) {
    Make(3);
    EXPECT_TRUE(panorama->EstimateRequested());
    EXPECT_FALSE(panorama->RotateRequested());
    EXPECT_EQ(panorama->RotationAngle(), 0.0);
    // Placed by the calibration at once: all three look ahead, so all lie in the middle.
    EXPECT_TRUE(panorama->HomographiesValid());
    EXPECT_FALSE(panorama->EstimationRunning());
    EXPECT_EQ(panorama->ScaleFactor(), glm::vec2(1.0f, 1.0f));
    ASSERT_EQ(panorama->Homographies().size(), 3u);
    GLint linked = GL_FALSE;
    glGetProgramiv(panorama->ProgramName(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(NearlyEqual(panorama->Homographies()[i], kCentred)) << "camera " << i;
        EXPECT_FALSE(panorama->Placement().estimated[i]);
        const uint8_t* image = panorama->Image(i);
        EXPECT_TRUE(std::all_of(image, image + kCameraBufferBytes, [](uint8_t b) { return b == 0; }));
    }
    // One texture array, a layer per camera.
    glBindTexture(GL_TEXTURE_2D_ARRAY, panorama->ImageTextures());
    GLint format = 0, width = 0, height = 0, layers = 0, wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, &magFilter);
    glm::vec4 border(-1.0f);
    glGetTexParameterfv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BORDER_COLOR, glm::value_ptr(border));
    EXPECT_EQ(format, GL_RGBA);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(layers, 3);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_BORDER);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_BORDER);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(border, glm::vec4(0.0f)) << "transparent outside the image";
}

TEST_F(PanoramaOnContext, TheFirstUpdateWaitsForEveryImageAndNothingIsDrawnYet) {
    Make(2);
    EXPECT_EQ(Update(), "PANORAMA ESTIMATION WAITS FOR EVERY CAMERA'S FIRST IMAGE...\n");
    EXPECT_TRUE(panorama->EstimateRequested());
    EXPECT_FALSE(panorama->EstimationRunning());
    EXPECT_EQ(panorama->ScaleFactor(), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(Update(), "") << "one waiting line";
    panorama->RequestEstimation();
    EXPECT_EQ(Update(), "") << "a request waits as well";
    EXPECT_FALSE(panorama->EstimationRunning());

    // The textures hold no image yet: transparent, though the cameras are placed.

    Target target(256, 67);
    glEnable(GL_DEPTH_TEST);
    panorama->Render();
    EXPECT_TRUE(target.AllClear());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint program = -1, vertexArray = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vertexArray, 0);
}

TEST_F(PanoramaOnContext, AnUpdateWithoutAFlagChangeCopiesAndUploadsNothing) {
    Make(2);
    Update();
    const std::vector<uint8_t> first = EncodeCameraPayload(TwoTone(64, 48, {0, 0, 255}, {255, 0, 0}));
    const std::vector<uint8_t> second = EncodeCameraPayload(TwoTone(64, 48, {0, 255, 0}, {0, 255, 255}));
    Producer producer(config->camera, {{first}, {second}});

    ASSERT_TRUE(producer.Do('p'));
    Update();
    EXPECT_TRUE(panorama->ImagesArrived());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ImageHolds(i, first));
        EXPECT_EQ(TextureRows(i, 64, 48), Rows(first));
    }

    ASSERT_TRUE(producer.Do('w'));  // the idle buffers change, the flag does not
    Update();
    EXPECT_FALSE(panorama->ImagesArrived());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ImageHolds(i, first)) << "camera " << i;
        EXPECT_EQ(TextureRows(i, 64, 48), Rows(first)) << "camera " << i;
    }

    ASSERT_TRUE(producer.Do('f'));
    Update();
    EXPECT_TRUE(panorama->ImagesArrived());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ImageHolds(i, second));
        EXPECT_EQ(TextureRows(i, 64, 48), Rows(second));
    }
}

TEST_F(PanoramaOnContext, ACameraWhoseImageStaysTheSameCountsOneImageWhileTheFlagFlips) {
    Make(2);
    Update();
    EXPECT_EQ(panorama->ImageStatus(0).StateAt(), DeviceStatus::State::kWaiting);
    EXPECT_EQ(panorama->ImageStatus(1).StateAt(), DeviceStatus::State::kWaiting);
    // Camera 0 sees a new picture with every flip, camera 1 the same one every time.
    const std::vector<uint8_t> frozen = EncodeCameraPayload(TwoTone(64, 48, {0, 255, 0}, {0, 255, 255}));
    std::vector<Frame> frames;
    for (int k = 0; k < 4; ++k) {
        frames.push_back({EncodeCameraPayload(TwoTone(64, 48, {0, 0, 40.0 + 50 * k}, {255, 0, 0})), frozen});
    }
    Producer producer(config->camera, frames);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(producer.Do('p'));
        Update();
        ASSERT_TRUE(panorama->ImagesArrived());
    }
    EXPECT_EQ(panorama->ImageStatus(0).Frames(), 4u);
    EXPECT_EQ(panorama->ImageStatus(1).Frames(), 1u);
    // A flip alone brings back the other buffers: the frame before, an image again for camera 0.
    ASSERT_TRUE(producer.Do('f'));
    Update();
    EXPECT_EQ(panorama->ImageStatus(0).Frames(), 5u);
    EXPECT_EQ(panorama->ImageStatus(1).Frames(), 1u);
}

TEST_F(PanoramaOnContext, RowsWithFillBytesReachTheTextureAndTheGrayImageWithoutSkew) {
    // 50 pixels of 3 bytes: every row carries 2 fill bytes.
    Make(1, 50, 30);
    Update();
    cv::Mat picture(30, 50, CV_8UC3);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    const std::vector<uint8_t> payload = EncodeCameraPayload(picture);
    Producer producer(config->camera, {{payload}});
    ASSERT_TRUE(producer.Do('p'));
    panorama->RequestEstimation();
    Update();
    EXPECT_EQ(TextureRows(0, 50, 30), Rows(payload)) << "the upload steps by the padded row";

    // The payload is bottom-up, so gray row 0 is the picture's last row.
    cv::Mat flipped, expected;
    cv::flip(picture, flipped, 0);
    cv::cvtColor(flipped, expected, cv::COLOR_BGR2GRAY);
    const cv::Mat& gray = panorama->GrayImages()[0];
    ASSERT_EQ(gray.size(), expected.size());
    EXPECT_EQ(cv::norm(gray, expected, cv::NORM_INF), 0.0);
}

TEST_F(PanoramaOnContext, EstimationRunsBeforeATurnPendingInTheSameUpdate) {
    Make(1);
    Update();
    Producer producer(config->camera, {{EncodeCameraPayload(TwoTone(64, 48, {0, 0, 255}, {255, 0, 0}))}});
    ASSERT_TRUE(producer.Do('p'));
    panorama->RequestEstimation();
    panorama->StepRotation(kDegree);
    EXPECT_EQ(Update(), "GENERATING GRAYSCALES...\nCANNOT ROTATE: ONLY ONE IMAGE IS PRESENT!\n");
    EXPECT_EQ(Finish(), "UPDATING HOMOGRAPHIES...\nONE IMAGE: TRANSLATE TO CENTER AND NO ROTATION CALCULATED!\n");
    EXPECT_EQ(panorama->RotationAngle(), kDegree) << "the turn carries over";
    EXPECT_FALSE(panorama->RotateRequested());
    EXPECT_TRUE(panorama->Placement().estimated[0]);
    EXPECT_TRUE(panorama->HomographiesValid());
    EXPECT_TRUE(NearlyEqual(panorama->Homographies()[0], kCentred));
}

namespace {

// Cameras at 960 x 600 (f = 700), `spacing` degrees apart, tilted 10 degrees down,
// seeing the park photograph as a 90-degree view.
struct ViewRig {
    static constexpr int kWidth = 960, kHeight = 600;
    std::array<float, 9> K{700, 0, kWidth / 2.0f, 0, 700, kHeight / 2.0f, 0, 0, 1};
    std::vector<std::array<float, 9>> rotations;
    Frame views;

    ViewRig(int cameras, double spacing) {
        const cv::Mat photo = ReadImage(TestDataPath("images/park-4000x3000.jpg"));
        for (int i = 0; i < cameras; ++i) {
            rotations.push_back(TurnedCameraRotation(((cameras - 1) / 2.0 - i) * spacing, 10));
            views.push_back(EncodeCameraPayload(RenderCameraView(photo, 90, rotations.back(), K, kWidth, kHeight)));
        }
    }
    std::vector<std::array<float, 9>> Intrinsics() const {
        return std::vector<std::array<float, 9>>(rotations.size(), K);
    }
};

}  // namespace

TEST_F(PanoramaOnContext, ATurnPendingWithAnEstimationCarriesOverToItsResult) {
    const ViewRig rig(2, 20);
    Make(2, ViewRig::kWidth, ViewRig::kHeight, rig.Intrinsics(), rig.rotations);
    Update();
    Producer producer(config->camera, {rig.views});
    ASSERT_TRUE(producer.Do('p'));

    panorama->StepRotation(kDegree);
    panorama->StepRotation(kDegree);
    panorama->RequestEstimation();
    EXPECT_EQ(Update(),
              "GENERATING GRAYSCALES...\n"
              "ROTATING BY AN ABSOLUTE OF 2 DEGREES (COMPARED TO FRONT FACING)...\n");
    const std::string out = Finish();
    EXPECT_EQ(out.rfind("UPDATING HOMOGRAPHIES...\nimg1 -> img0: SUCCESS!", 0), 0u) << out;
    EXPECT_EQ(panorama->RotationAngle(), 2 * kDegree);
    EXPECT_FALSE(panorama->RotateRequested());
    EXPECT_TRUE(panorama->HomographiesValid());
    EXPECT_TRUE(panorama->Placement().estimated[0]);
    // The new estimate is drawn turned by the two degrees.
    const std::vector<glm::mat3> turned = CanvasMatrices(panorama->Placement(), 2 * kDegree);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(panorama->Homographies()[i], turned[i]) << "camera " << i;
}

TEST_F(PanoramaOnContext, FramesGoOnWhileAnEstimationRuns) {
    const ViewRig rig(4, 20);
    const std::unique_ptr<Producer> producer =
        MakeAndPublish(rig.Intrinsics(), rig.rotations, ViewRig::kWidth, ViewRig::kHeight, rig.views);
    // The start-up estimation starts by itself once the images are there.
    EXPECT_EQ(Update(), "GENERATING GRAYSCALES...\n");
    const std::vector<glm::mat3> calibrated = panorama->Homographies();
    int frames = 0;
    while (panorama->EstimationRunning()) {
        // What is drawn meanwhile is the calibration's placement.
        if (panorama->Homographies() == calibrated) ++frames;
        const std::string out = Update();
        if (out.empty()) continue;
        EXPECT_NE(out.find("img2 -> img3: SUCCESS!"), std::string::npos) << out;
    }
    EXPECT_GE(frames, 1) << "the Update that started the estimation returned before its result";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(panorama->Placement().estimated[i]) << "camera " << i;
    EXPECT_EQ(Update(), "") << "one request, one estimation";
}

TEST_F(PanoramaOnContext, ARequestWhileOneRunsIsRememberedOnceAndRunsNext) {
    const ViewRig rig(2, 20);
    const std::unique_ptr<Producer> producer =
        MakeAndPublish(rig.Intrinsics(), rig.rotations, ViewRig::kWidth, ViewRig::kHeight, rig.views);
    EXPECT_EQ(Update(), "GENERATING GRAYSCALES...\n");
    panorama->RequestEstimation();
    panorama->RequestEstimation();
    const std::string first = Finish();
    EXPECT_EQ(first.rfind("UPDATING HOMOGRAPHIES...", 0), 0u) << first;
    // Taken at the start of the frame; the remembered request starts in the same one.
    EXPECT_NE(first.find("\nGENERATING GRAYSCALES...\n"), std::string::npos) << first;
    const std::string second = Finish();
    EXPECT_EQ(second.rfind("UPDATING HOMOGRAPHIES...", 0), 0u) << second;
    EXPECT_EQ(second.find("GENERATING"), std::string::npos) << "remembered once: " << second;
    EXPECT_FALSE(panorama->EstimationRunning());
}

TEST_F(PanoramaOnContext, EndingDuringAnEstimationWaitsForIt) {
    const ViewRig rig(2, 20);
    const std::unique_ptr<Producer> producer =
        MakeAndPublish(rig.Intrinsics(), rig.rotations, ViewRig::kWidth, ViewRig::kHeight, rig.views);
    Update();
    ASSERT_TRUE(panorama->EstimationRunning());
    panorama.reset();  // the worker's images are its own; nothing freed is touched
    EXPECT_EQ(printed, "GENERATING GRAYSCALES...\n") << "an abandoned result prints nothing";
}

TEST_F(PanoramaOnContext, OneBlackCameraLeavesTheOthersDrawn) {
    // Three cameras: the left one sends black. The canvas is 4 widths by 1.4 heights.
    const ViewRig rig(3, 20);
    Frame views = rig.views;
    views[0] = EncodeCameraPayload(cv::Mat::zeros(ViewRig::kHeight, ViewRig::kWidth, CV_8UC3));
    const std::unique_ptr<Producer> producer =
        MakeAndPublish(rig.Intrinsics(), rig.rotations, ViewRig::kWidth, ViewRig::kHeight, views);
    Update();
    const std::string out = Finish();
    EXPECT_NE(out.find("img1 -> img0: FAILED! ("), std::string::npos) << out;
    EXPECT_NE(out.find("img1 -> img2: SUCCESS!"), std::string::npos) << out;
    EXPECT_TRUE(panorama->Placement().estimated[2]);
    EXPECT_FALSE(panorama->Placement().estimated[0]);

    Target target(256, 67);
    panorama->Render();
    // The middle of the canvas (cameras 1 and 2) shows the photograph, neither black nor clear.
    int photograph = 0;
    for (int x = 120; x < 170; ++x) {
        const cv::Vec3b p = target.At(x, 33);
        if (p != Target::kClear && std::max({p[0], p[1], p[2]}) > 20) ++photograph;
    }
    EXPECT_GT(photograph, 45);
}

TEST_F(PanoramaOnContext, OneCameraIsDrawnUprightInTheMiddleOfTheCanvas) {
    Make(1);
    Update();
    Producer producer(config->camera, {{EncodeCameraPayload(TwoTone(64, 48, {0, 0, 255}, {255, 0, 0}))}});
    ASSERT_TRUE(producer.Do('p'));
    panorama->RequestEstimation();
    Update();
    Finish();
    ASSERT_TRUE(panorama->HomographiesValid());
    ASSERT_TRUE(panorama->Placement().estimated[0]);

    // 256 x 67 pixels: canvas x 0..4 and y -0.2..1.2; the image covers x 1.5..2.5, y 0..1,
    // that is columns 96..160 and rows 9.6..57.4.
    Target target(256, 67);
    panorama->Render();
    EXPECT_EQ(target.At(128, 50), cv::Vec3b(255, 0, 0)) << "the picture's upper half, red, on top";
    EXPECT_EQ(target.At(128, 16), cv::Vec3b(0, 0, 255)) << "its lower half, blue, below";
    EXPECT_EQ(target.At(100, 30), cv::Vec3b(0, 0, 255));
    for (const auto& [x, y] : {std::pair{90, 30}, {166, 30}, {128, 4}, {128, 62}, {10, 10}, {250, 60}})
        EXPECT_EQ(target.At(x, y), Target::kClear) << x << ", " << y << ": transparent outside the image";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(PanoramaOnContext, ATurnBeforeAnyEstimationTurnsTheCalibratedPanorama) {
    const ViewRig rig(2, 20);
    Make(2, ViewRig::kWidth, ViewRig::kHeight, rig.Intrinsics(), rig.rotations);
    Update();
    panorama->StepRotation(kDegree);
    EXPECT_TRUE(panorama->RotateRequested());
    EXPECT_EQ(Update(), "ROTATING BY AN ABSOLUTE OF 1 DEGREES (COMPARED TO FRONT FACING)...\n");
    EXPECT_FALSE(panorama->RotateRequested());
    EXPECT_EQ(panorama->RotationAngle(), kDegree);
    const std::vector<glm::mat3> turned = CanvasMatrices(panorama->Placement(), kDegree);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(panorama->Homographies()[i], turned[i]) << "camera " << i;
        EXPECT_FALSE(panorama->Placement().estimated[i]);
    }
}

TEST_F(PanoramaOnContext, ThreeTurnsUpAndThreeDownFaceTheFrontExactly) {
    Make(2);
    for (int i = 0; i < 3; ++i) panorama->StepRotation(kDegree);
    for (int i = 0; i < 3; ++i) panorama->StepRotation(-kDegree);
    EXPECT_EQ(panorama->RotationAngle(), 0.0);
    EXPECT_TRUE(panorama->RotateRequested());
}

TEST_F(PanoramaOnContext, WithoutACameraDeviceNothingIsPrintedEstimatedOrDrawn) {
    Make(0);
    EXPECT_EQ(Update(), "");
    panorama->RequestEstimation();
    panorama->StepRotation(-kDegree);
    EXPECT_EQ(Update(), "");
    EXPECT_FALSE(panorama->EstimateRequested());
    EXPECT_FALSE(panorama->RotateRequested());
    EXPECT_FALSE(panorama->HomographiesValid());
    EXPECT_FALSE(panorama->ImagesArrived());
    EXPECT_FALSE(panorama->EstimationRunning());
    Target target(64, 16);
    panorama->Render();
    EXPECT_TRUE(target.AllClear());
}

TEST_F(PanoramaOnContext, ImagesLargerThanTheBufferAreRefusedAtInit) {
    testing::internal::CaptureStderr();
    Make(2, 2000, 1200);  // 54 + 6000 x 1200 bytes > 6914048
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Panorama] Camera images of 2000 x 1200 do not fit the 6914048-byte buffers"),
              std::string::npos)
        << err;
    EXPECT_EQ(panorama->CameraCount(), 0);
    EXPECT_EQ(Update(), "");
}

namespace {

// The warp program alone, with a 4 x 1 layer of four colours and canvas matrices set by hand.
class WarpProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedContext().Ok()) << "no GL context (run under xvfb-run)";
        objects.emplace();
        ShaderProgram& program = objects->program;
        program = BuildProgram("shaders/warp.vert", "shaders/warp.frag", {{0, "vs_in_pos"}});
        const float quad[6][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
        objects->buffer.Upload(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        SetupVertexArray(objects->vertexArray, {{0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), 0, objects->buffer}});
        const uint8_t texels[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
        // Layer 1 of two, the one drawn.
        const uint8_t unused[4][4] = {};
        glBindTexture(GL_TEXTURE_2D_ARRAY, objects->texture.Name());
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, 4, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, unused);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float transparent[4] = {0, 0, 0, 0};
        glTexParameterfv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BORDER_COLOR, transparent);
    }
    // Draws the quad once with X given row by row (uploaded in its transposed form).
    void Draw(const glm::mat3& rowsOfX, glm::vec2 scale = glm::vec2(1.0f)) {
        ShaderProgram& program = objects->program;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program.Name());
        glBindVertexArray(objects->vertexArray.Name());
        glUniform2fv(program.UniformLocation("scaleFactor"), 1, glm::value_ptr(scale));
        glUniformMatrix3fv(program.UniformLocation("homography"), 1, GL_FALSE, glm::value_ptr(rowsOfX));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, objects->texture.Name());
        glUniform1i(program.UniformLocation("texImage"), 0);
        glUniform1i(program.UniformLocation("layer"), 1);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisable(GL_BLEND);
    }

    // Made once the context is known to be there.
    struct Objects {
        ShaderProgram program;
        GpuBuffer buffer;
        VertexArray vertexArray;
        Texture texture;
    };
    std::optional<Objects> objects;
};

const cv::Vec3b kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);

}  // namespace

TEST_F(WarpProgram, TheQuadSpansCanvasXFrom0To4AndYFromMinus02To12) {
    // X maps the whole canvas onto the texture: s = x / 4, t = (y + 0.2) / 1.4.
    // glm takes columns, so each column below is a row of X.
    Target target(80, 70);
    Draw(glm::mat3(0.25f, 0, 0, 0, 1 / 1.4f, 0.2f / 1.4f, 0, 0, 1));
    EXPECT_EQ(target.At(5, 35), kRed);
    EXPECT_EQ(target.At(25, 35), kGreen);
    EXPECT_EQ(target.At(45, 35), kBlue);
    EXPECT_EQ(target.At(75, 2), kYellow);
    EXPECT_EQ(target.At(75, 67), kYellow);
}

TEST_F(WarpProgram, TheCanvasPointIsARowVectorTimesTheUniform) {
    // X = (1 0 -1.5; 0 1 0; 0 0 1): texture s 0..1 at canvas x 1.5..2.5, t 0..1 at y 0..1.
    // Taken the other way round (uniform times column) the image would not land there.
    Target target(80, 70);
    Draw(glm::mat3(1, 0, -1.5f, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(target.At(32, 35), kRed);
    EXPECT_EQ(target.At(47, 35), kYellow);
    for (const int x : {28, 52, 5, 75}) EXPECT_EQ(target.At(x, 35), Target::kClear) << x;
    EXPECT_EQ(target.At(40, 3), Target::kClear) << "below y = 0";
    EXPECT_EQ(target.At(40, 67), Target::kClear) << "above y = 1";
}

TEST_F(WarpProgram, PointsBehindTheCameraAreDiscarded) {
    // q = (-0.5, -0.5, 2 - x): left of x = 2 the point falls outside the texture, right
    // of x = 2.5 the division by a negative q2 would land inside it, a mirrored image.
    Target target(80, 70);
    Draw(glm::mat3(0, 0, -0.5f, 0, 0, -0.5f, -1, 0, 2));
    for (int x = 0; x < 80; x += 5) EXPECT_EQ(target.At(x, 35), Target::kClear) << x;
}

TEST_F(WarpProgram, TheScaleFactorShrinksTheQuadAboutTheCentre) {
    Target target(80, 70);
    Draw(glm::mat3(0.25f, 0, 0, 0, 1 / 1.4f, 0.2f / 1.4f, 0, 0, 1), glm::vec2(0.5f, 1.0f));
    EXPECT_EQ(target.At(5, 35), Target::kClear);
    EXPECT_EQ(target.At(75, 35), Target::kClear);
    EXPECT_EQ(target.At(22, 35), kRed);
    EXPECT_EQ(target.At(57, 35), kYellow);
}

TEST_F(PanoramaOnContext, TwoCamerasCalibratedForARealPhotographPairStitch) {
    const RealPhotoPair pair = MakeRealPhotoPair("images/leuvenA.jpg", "images/leuvenB.jpg");
    const int width = pair.a.cols, height = pair.a.rows;
    Make(2, width, height, pair.intrinsics, pair.rotations);
    Producer producer(config->camera, {{EncodeCameraPayload(pair.a), EncodeCameraPayload(pair.b)}});
    ASSERT_TRUE(producer.Do('p'));
    EXPECT_EQ(Update(), "GENERATING GRAYSCALES...\n");
    const std::string out = Finish();
    EXPECT_NE(out.find("img1 -> img0: "), std::string::npos) << out;

    // Where the panorama puts b's pixels, it must show what the reference says a has
    // there: X_0 = H X_1 with H the reference from b to a, in texture coordinates.
    const cv::Matx33d T(1.0 / width, 0, 0, 0, -1.0 / height, 1, 0, 0, 1);
    const cv::Matx33d bToA = T * pair.reference.inv() * T.inv();
    const auto rows = [](const glm::mat3& stored) {
        cv::Matx33d X;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) X(r, c) = stored[r][c];
        }
        return X;
    };
    const cv::Matx33d X0 = rows(panorama->Homographies()[0]), X1 = rows(panorama->Homographies()[1]);
    double worst = 0;
    for (double x = 0; x <= 4; x += 0.05) {
        for (double y = -0.2; y <= 1.2; y += 0.05) {
            const cv::Vec3d inB = X1 * cv::Vec3d(x, y, 1), inA = X0 * cv::Vec3d(x, y, 1);
            const cv::Vec3d want = bToA * inB;
            const double bs = inB[0] / inB[2], bt = inB[1] / inB[2];
            const double as = want[0] / want[2], at = want[1] / want[2];
            if (inB[2] <= 0 || bs < 0 || bs > 1 || bt < 0 || bt > 1 || as < 0 || as > 1 || at < 0 || at > 1) continue;
            worst = std::max(worst, std::hypot((inA[0] / inA[2] - as) * width, (inA[1] / inA[2] - at) * height));
        }
    }
    EXPECT_LT(worst, 4.0) << out;

    // The picture, to look at: 4 widths by 1.4 heights of canvas.
    Target target(752, 198);
    panorama->Render();
    const std::vector<uint8_t> rgba = target.ReadRgba();
    cv::Mat shown(198, 752, CV_8UC4, const_cast<uint8_t*>(rgba.data())), bgr;
    cv::cvtColor(shown, bgr, cv::COLOR_RGBA2BGR);
    cv::flip(bgr, bgr, 0);
    cv::imwrite(std::string(BUILD_DIR) + "/panorama-real-pair-leuven.png", bgr);
    int lit = 0;
    for (int x = 0; x < 752; x += 4) lit += target.At(x, 99) != Target::kClear ? 1 : 0;
    EXPECT_GT(lit, 60) << "both images on the canvas";
}
