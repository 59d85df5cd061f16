// The camera images in the point cloud's texture array: it samples the panorama's, which
// gets each image once, in the frame in which it arrived, and is left alone in the others.
// A real context and a producer in a second process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <thread>

#include "app/SdlSharedContext.h"
#include "app/ViewerApp.h"
#include "formats/CameraImageFormat.h"
#include "support/ForkedChild.h"
#include "support/GlContext.h"
#include "support/TestConfig.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::vector<uint8_t> Payload(const cv::Scalar& bgr) {
    return EncodeCameraPayload(cv::Mat(kHeight, kWidth, CV_8UC3, bgr));
}

// The pixel rows of one layer of the point cloud's texture array, in the payload's layout.
std::vector<uint8_t> Layer(const LiDARPointCloud& cloud, int layer) {
    const size_t layerBytes = static_cast<size_t>(CameraRowBytes(kWidth)) * kHeight;
    std::vector<uint8_t> all(layerBytes * cloud.CameraCount());
    glBindTexture(GL_TEXTURE_2D_ARRAY, cloud.CameraTextures());
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_BGR, GL_UNSIGNED_BYTE, all.data());
    return std::vector<uint8_t>(all.begin() + layer * layerBytes, all.begin() + (layer + 1) * layerBytes);
}

std::vector<uint8_t> Rows(const std::vector<uint8_t>& payload) {
    return std::vector<uint8_t>(payload.begin() + kCameraHeaderBytes, payload.end());
}

TestConfigOptions TwoCameras() {
    TestConfigOptions options;
    options.cameras = 2;
    options.width = kWidth;
    options.height = kHeight;
    return options;
}

// The producer's side: at each 'p' every camera gets the next payload, answered with 'k'.
std::function<int(Channel&)> PublishEachOnRequest(const DeviceConfig& camera,
                                                  const std::vector<std::vector<uint8_t>>& payloads) {
    return [camera, payloads](Channel& link) {
        ProducerGroup group(camera, kCameraBufferBytes);
        for (const std::vector<uint8_t>& payload : payloads) {
            if (!link.Expect('p', 30)) return 1;
            if (!group.PublishAll(std::vector<std::vector<uint8_t>>(group.PairCount(), payload))) return 1;
            link.Send('k');
        }
        return 0;
    };
}

// A viewer of two cameras on a real context, its console kept off the test's output.
class CameraLayers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
        app = std::make_unique<ViewerApp>(2, argv);
        testing::internal::CaptureStdout();
    }
    // The viewer goes before the context and the configuration it uses.
    void TearDown() override {
        if (!app) return;
        testing::internal::GetCapturedStdout();
        app.reset();
    }

    GlContext gl;
    TestConfig config{TwoCameras()};
    const char* argv[2] = {"korvane", config.Path().c_str()};
    std::unique_ptr<ViewerApp> app;
};

}  // namespace

TEST_F(CameraLayers, AreCopiedAtStartUpAndAfterNewImagesOnly) {
    ASSERT_TRUE(app->Init());
    const LiDARPointCloud& cloud = app->PointCloud();

    // The colouring samples the panorama's layers: one upload serves both.
    EXPECT_EQ(cloud.CameraTextures(), app->CameraPanorama().ImageTextures());
    const std::vector<uint8_t> marked(static_cast<size_t>(CameraRowBytes(kWidth)) * kHeight, 77);
    app->Update();

    const std::vector<std::vector<uint8_t>> payloads = {Payload({10, 20, 30}), Payload({200, 100, 50})};
    ForkedChild producer(PublishEachOnRequest(config.camera, payloads));
    ASSERT_TRUE(producer.Link().Send('p') && producer.Link().Expect('k'));
    app->Update();
    EXPECT_EQ(Layer(cloud, 0), Rows(payloads[0]));
    EXPECT_EQ(Layer(cloud, 1), Rows(payloads[0]));

    // Frames without new images leave the layers alone: what is put there stays.
    glBindTexture(GL_TEXTURE_2D_ARRAY, cloud.CameraTextures());
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, kWidth, kHeight, 1, GL_BGR, GL_UNSIGNED_BYTE, marked.data());
    for (int frame = 0; frame < 3; ++frame) app->Update();
    EXPECT_EQ(Layer(cloud, 0), marked);

    ASSERT_TRUE(producer.Link().Send('p') && producer.Link().Expect('k'));
    app->Update();
    EXPECT_EQ(Layer(cloud, 0), Rows(payloads[1]));
    EXPECT_EQ(Layer(cloud, 1), Rows(payloads[1]));
    EXPECT_EQ(producer.Wait(), 0);
}

namespace {

// Frames until one takes new images (true), or 20 s without.
bool UpdateUntilImagesArrive(ViewerApp& app) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        app.Update();
        if (app.CameraPanorama().ImagesArrived()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Publishes each payload in turn and updates until a frame takes it: it is then in the
// array the frame samples, the same for the panorama and the colouring.
void ExpectEachPayloadInBothViews(ViewerApp& app, const DeviceConfig& camera) {
    const Panorama& panorama = app.CameraPanorama();
    const LiDARPointCloud& cloud = app.PointCloud();
    const std::vector<std::vector<uint8_t>> payloads = {Payload({10, 20, 30}), Payload({200, 100, 50})};
    ForkedChild producer(PublishEachOnRequest(camera, payloads));
    for (const std::vector<uint8_t>& payload : payloads) {
        ASSERT_TRUE(producer.Link().Send('p') && producer.Link().Expect('k'));
        ASSERT_TRUE(UpdateUntilImagesArrive(app));
        EXPECT_EQ(cloud.CameraTextures(), panorama.ImageTextures());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Layer(cloud, i), Rows(payload)) << "camera " << i;
            EXPECT_EQ(std::memcmp(panorama.Image(i), payload.data(), payload.size()), 0) << "camera " << i;
        }
    }
    EXPECT_EQ(producer.Wait(), 0);
}

// A context that never becomes current, as a driver may refuse a second one on another
// thread. (Mesa lets one context be current on two threads at once, so a real context
// held elsewhere is not refused here.)
class RefusedContext : public SharedGlContext {
public:
    bool MakeCurrent() override { return false; }
    void Release() override {}
};

}  // namespace

TEST_F(CameraLayers, StreamedByTheUploadThreadReachThePanoramaAndTheColouringInALaterFrame) {
    ASSERT_TRUE(app->Init([this] { return MakeSdlSharedContext(gl.Window()); }));
    EXPECT_TRUE(app->CameraPanorama().ImagesStreamed());
    ExpectEachPayloadInBothViews(*app, config.camera);
}

TEST_F(CameraLayers, AContextTheUploadThreadCannotUseLeavesTheFrameToFillTheArrays) {
    ASSERT_TRUE(app->Init([] { return std::make_unique<RefusedContext>(); }));
    ExpectEachPayloadInBothViews(*app, config.camera);
    EXPECT_FALSE(app->CameraPanorama().ImagesStreamed());
}
