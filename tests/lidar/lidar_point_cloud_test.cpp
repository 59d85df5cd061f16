// LiDARPointCloud on a real GL context, fed through real shared memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <map>
#include <string>

#include "formats/LidarFrameFormat.h"
#include "lidar/ColoringModes.h"
#include "lidar/LiDARPointCloud.h"
#include "support/GlContext.h"
#include "support/OctomapScan.h"
#include "support/OffscreenTarget.h"
#include "support/PrimitiveCount.h"
#include "support/ShmObjects.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/scene/SyntheticScene.h"

namespace {

// Runs a LiDARPointCloud on an offscreen GL context and checks it at each end: the positions,
// intensities and planes it reports, the buffers and uniforms GL holds, the text it prints and the
// pixels it draws. The fixture's producer writes frames into shared memory, and the cloud,
// initialised on the same device configuration, picks them up in Update. A frame therefore has to
// be published before the Update that should show it, and that Update has to run before Render.
// Tests that go through several cases call TearDown and SetUp themselves, to start each case with
// a new producer.
constexpr int kPoints = static_cast<int>(kLidarPointCount);
constexpr uint64_t kFrameBytes = kLidarFrameBytes;

// Counts the GL calls that upload uniforms, define buffer stores and look up
// uniform locations, by wrapping GLEW's entry points while it lives.
class GlCallLog {
public:
    // The pointer has to be set before the swap, because the wrappers dereference it as soon as GL
    // calls reach them. Only one log may live at a time: a second one would save the wrappers as
    // its originals, and they would then call themselves without end. The context must already
    // exist, so that GLEW's pointers are loaded.
    GlCallLog() {
        log = this;
        Swap();
    }
    // Puts the driver's entry points back first and only then drops the pointer, the reverse of
    // the constructor, so no wrapper can run with a null log.
    ~GlCallLog() {
        Swap();
        log = nullptr;
    }
    // GL entry points are plain functions with no room for a context argument, so the wrappers
    // find their counters through this static.
    static inline GlCallLog* log = nullptr;
    int uniformUploads = 0;
    int bufferStores = 0;
    std::vector<std::string> lookedUp;

private:
    // Exchanges GLEW's pointers with the members, so the same function installs the wrappers on
    // the first call and removes them on the second. Between the two calls the members hold the
    // driver's functions, which is what the wrappers forward to.
    void Swap() {
        std::swap(__glewUniform1i, uniform1i);
        std::swap(__glewUniform1f, uniform1f);
        std::swap(__glewUniform3fv, uniform3fv);
        std::swap(__glewUniform4fv, uniform4fv);
        std::swap(__glewUniformMatrix3fv, uniformMatrix3fv);
        std::swap(__glewUniformMatrix4fv, uniformMatrix4fv);
        std::swap(__glewBufferData, bufferData);
        std::swap(__glewGetUniformLocation, getUniformLocation);
    }
    // The comma operator counts first and then forwards to the saved driver function, so the call
    // still takes effect. Uniform setters without a wrapper here, glUniform2f for one, pass
    // uncounted.
    static void GLAPIENTRY Uniform1i(GLint l, GLint v) { ++log->uniformUploads, log->uniform1i(l, v); }
    static void GLAPIENTRY Uniform1f(GLint l, GLfloat v) { ++log->uniformUploads, log->uniform1f(l, v); }
    static void GLAPIENTRY Uniform3fv(GLint l, GLsizei n, const GLfloat* v) {
        ++log->uniformUploads, log->uniform3fv(l, n, v);
    }
    static void GLAPIENTRY Uniform4fv(GLint l, GLsizei n, const GLfloat* v) {
        ++log->uniformUploads, log->uniform4fv(l, n, v);
    }
    static void GLAPIENTRY UniformMatrix3fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
        ++log->uniformUploads, log->uniformMatrix3fv(l, n, t, v);
    }
    static void GLAPIENTRY UniformMatrix4fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v) {
        ++log->uniformUploads, log->uniformMatrix4fv(l, n, t, v);
    }
    // Counts new stores through glBufferData only; a partial update through glBufferSubData would
    // not show in bufferStores.
    static void GLAPIENTRY BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        ++log->bufferStores, log->bufferData(target, size, data, usage);
    }
    static GLint GLAPIENTRY GetUniformLocation(GLuint program, const GLchar* name) {
        // Copies the name and keeps repeats, so a name looked up twice appears twice and the size
        // of the list is the number of lookups.
        log->lookedUp.emplace_back(name);
        return log->getUniformLocation(program, name);
    }

    // The members start out as the wrappers, which is why the constructor's swap is enough to put
    // them into GLEW's pointers.
    PFNGLUNIFORM1IPROC uniform1i = Uniform1i;
    PFNGLUNIFORM1FPROC uniform1f = Uniform1f;
    PFNGLUNIFORM3FVPROC uniform3fv = Uniform3fv;
    PFNGLUNIFORM4FVPROC uniform4fv = Uniform4fv;
    PFNGLUNIFORMMATRIX3FVPROC uniformMatrix3fv = UniformMatrix3fv;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = UniformMatrix4fv;
    PFNGLBUFFERDATAPROC bufferData = BufferData;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = GetUniformLocation;
};

using Records = std::vector<float>;

// Gives each test a context, a device configuration and a producer writing to that device. Clouds
// are made by the tests themselves through MakeCloud, so they are gone before the fixture's
// context is.
class PointCloudTest : public testing::Test {
protected:
    // Also called by hand between the cases of a test. The new producer is then built before the
    // assignment releases the one it replaces.
    void SetUp() override {
        ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)";
        device = objects.Device("lidar");
        producer = std::make_unique<ProducerGroup>(device, kFrameBytes);
        ASSERT_TRUE(producer->Ready());
    }
    // Turns a GL error left behind by a test into a failure. Reading the error also clears it, so
    // a case started after a manual TearDown does not inherit it.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // Without arguments this is a cloud with no cameras. It reads the fixture's device as it is at
    // the time of the call, so a test can alter the configuration beforehand. Init is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<LiDARPointCloud> MakeCloud(int cameras = 0, int width = 64, int height = 48,
                                               std::vector<std::array<float, 9>> rotations = {},
                                               std::vector<std::array<float, 3>> translations = {},
                                               std::vector<std::array<float, 9>> intrinsics = {}) {
        auto cloud = std::make_unique<LiDARPointCloud>(cameras, width, height);
        EXPECT_TRUE(cloud->Init(device, rotations, translations, intrinsics));
        return cloud;
    }
    // Reads kFrameBytes from the records whatever their size, so they must hold a full frame of
    // kPoints * 4 floats, as Frame() makes them.
    void Publish(const Records& records) { ASSERT_TRUE(producer->PublishOne(0, records.data(), kFrameBytes)); }
    // Update, with what it printed.
    std::string Update(LiDARPointCloud& cloud, const glm::mat4& viewProjection = glm::mat4(1.0f)) {
        // Only stdout is captured here. Tests that look for error messages capture stderr around
        // this call.
        testing::internal::CaptureStdout();
        cloud.Update(viewProjection);
        return testing::internal::GetCapturedStdout();
    }
    // Reads back what GL really stores, 12 bytes for the three floats of a point. The length is
    // fixed at kPoints, so this suits clouds of the default size only.
    static std::vector<glm::vec3> GpuPositions(const LiDARPointCloud& cloud) {
        std::vector<glm::vec3> gpu(kPoints);
        glBindBuffer(GL_ARRAY_BUFFER, cloud.PositionBuffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, kPoints * 12, gpu.data());
        return gpu;
    }
    static std::vector<float> GpuIntensities(const LiDARPointCloud& cloud) {
        std::vector<float> gpu(kPoints);
        glBindBuffer(GL_ARRAY_BUFFER, cloud.IntensityBuffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, kPoints * 4, gpu.data());
        return gpu;
    }

    // Declared first and so destroyed last, after the producer and the shared memory objects.
    GlContext gl{256, 256};
    ShmObjects objects;
    DeviceConfig device;
    std::unique_ptr<ProducerGroup> producer;
};

// Builds a full frame from its first few records, each one sensor x, y, z and intensity in 16
// bytes. The remaining slots stay all zero, which the cloud treats as empty when it looks for
// points to fit. The list must not be longer than kPoints.
Records Frame(const std::vector<std::array<float, 4>>& first) {
    Records records(kPoints * 4, 0.0f);
    for (size_t i = 0; i < first.size(); ++i) std::memcpy(&records[i * 4], first[i].data(), 16);
    return records;
}

// Ground at viewer y = -1.73 on a 0.5 m grid, with a 1 m cube of points standing on it.
Records GroundWithBlock() {
    // The floor is 40 * 40 = 1600 points, x and y from -10 to 9.5, and the fit tests expect
    // exactly that many inliers. The block adds 100 points in a flat sheet at sensor y 0, with
    // heights from -0.5 to 0.4. Its lowest row is 1.23 m above the floor, so none of it belongs to
    // the plane.
    std::vector<std::array<float, 4>> points;
    for (int i = -20; i < 20; ++i)
        for (int j = -20; j < 20; ++j) points.push_back({0.5f * i, 0.5f * j, -1.73f, 0.2f});
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) points.push_back({4.0f + 0.1f * i, 0.0f, -0.5f + 0.1f * j, 0.8f});
    return Frame(points);
}

}  // namespace

TEST_F(PointCloudTest, InitialisedCloudIsAllAtTheOriginAndRequestsAFit) {
    auto cloud = MakeCloud();
    EXPECT_TRUE(cloud->PlaneRequested());
    EXPECT_EQ(cloud->Positions().size(), static_cast<size_t>(kPoints));
    EXPECT_EQ(cloud->ViewProjection(), glm::mat4(1.0f));
    EXPECT_EQ(cloud->Coloring(), ColoringModeOfKey('1'));
    EXPECT_EQ(GpuPositions(*cloud), std::vector<glm::vec3>(kPoints, glm::vec3(0.0f)));
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, cloud->IntensityBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, kPoints * 4);
    GLint usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_DYNAMIC_DRAW);

    // The two attributes come from two separate, tightly packed buffers.
    glBindVertexArray(cloud->VertexArrayName());
    // Attribute 0 is the position, three floats with a stride of 12 bytes, and attribute 1 the
    // intensity, one float with a stride of 4. A stride equal to the element size is what makes
    // the buffers tightly packed.
    GLint buffer0 = 0, buffer1 = 0, stride0 = 0, stride1 = 0, size0 = 0, size1 = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer0);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer1);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride0);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride1);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size0);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size1);
    EXPECT_EQ(static_cast<GLuint>(buffer0), cloud->PositionBuffer());
    EXPECT_EQ(static_cast<GLuint>(buffer1), cloud->IntensityBuffer());
    EXPECT_EQ(std::make_tuple(stride0, size0, stride1, size1), std::make_tuple(12, 3, 4, 1));
    glBindVertexArray(0);

    // Before any frame the start-up request waits, and says so once.
    EXPECT_EQ(Update(*cloud), "GROUND PLANE FIT WAITS FOR THE FIRST LIDAR FRAME...\n");
    EXPECT_EQ(Update(*cloud), "");
    EXPECT_TRUE(cloud->PlaneRequested());
    // A request by key fits at once, frame or not.
    cloud->RequestGroundPlane();
    EXPECT_EQ(Update(*cloud), "GROUND PLANE:\nNO POINTS TO FIT PLANE!\n");
    EXPECT_FALSE(cloud->PlaneRequested());
    EXPECT_EQ(Update(*cloud), "");
}

TEST_F(PointCloudTest, StartUpFitRunsOnTheFirstFrame) {
    auto cloud = MakeCloud();
    // Several updates without a frame must not wear out the start-up request.
    for (int frame = 0; frame < 3; ++frame) Update(*cloud);
    EXPECT_TRUE(cloud->PlaneRequested());
    Publish(GroundWithBlock());
    const std::string printed = Update(*cloud);
    // rfind with position 0 tests whether the text begins with this string. The comparison stops
    // before the normal's numbers, and 1600 inliers mean the whole floor and nothing of the block.
    EXPECT_EQ(printed.rfind("GROUND PLANE:\n# OF INLIERS: 1600\nNORMAL: [", 0), 0u) << printed;
    EXPECT_FALSE(cloud->PlaneRequested());
    // Viewer y is sensor z, so the height of the floor carries over unchanged.
    EXPECT_NEAR(cloud->Ground().point.y, -1.73f, 1e-4f);
    Publish(GroundWithBlock());
    EXPECT_EQ(Update(*cloud), "") << "one request, one fit";
}

TEST_F(PointCloudTest, FrameTurnsIntoViewerAxes) {
    auto cloud = MakeCloud();
    Update(*cloud);
    // The second record has a sensor y of 0 and an intensity far above 1, to show the sign of the
    // negated zero and that intensities are not clamped.
    Publish(Frame({{1, 2, 3, 0.5f}, {-4, 0, 7, 12.0f}}));
    GlCallLog calls;
    Update(*cloud);
    // One store for the positions and one for the intensities. The log starts after the first
    // Update, so the stores made during set-up are not counted.
    EXPECT_EQ(calls.bufferStores, 2);
    // Sensor (x, y, z) becomes viewer (x, z, -y): (1, 2, 3) turns into (1, 3, -2).
    EXPECT_EQ(cloud->Positions()[0], glm::vec3(1, 3, -2));
    EXPECT_EQ(cloud->Intensities()[0], 0.5f);
    EXPECT_EQ(cloud->Positions()[1], glm::vec3(-4, 7, 0));
    // Comparing with == cannot tell -0 from 0, hence the look at the sign bit.
    EXPECT_TRUE(std::signbit(cloud->Positions()[1].z)) << "a sensor y of 0 becomes -0";
    EXPECT_EQ(cloud->Intensities()[1], 12.0f) << "intensities pass unchanged";
    EXPECT_EQ(GpuPositions(*cloud), cloud->Positions());
    EXPECT_EQ(GpuIntensities(*cloud), cloud->Intensities());
}

TEST_F(PointCloudTest, WithoutNewsTheFrameStaysAndTheMatrixFollows) {
    auto cloud = MakeCloud();
    Update(*cloud);
    Publish(Frame({{1, 2, 3, 0.5f}}));
    Update(*cloud);
    GlCallLog calls;
    for (int frame = 0; frame < 5; ++frame) {
        // A different matrix in each round, shifted by 0 to 4 along x, so a matrix kept from the
        // round before would be noticed. The buffers meanwhile must not be defined again.
        const glm::mat4 matrix = glm::translate(glm::mat4(1.0f), glm::vec3(frame, 0, 0));
        Update(*cloud, matrix);
        EXPECT_EQ(cloud->ViewProjection(), matrix);
    }
    EXPECT_EQ(calls.bufferStores, 0);
    EXPECT_EQ(cloud->Positions()[0], glm::vec3(1, 3, -2));
    EXPECT_EQ(GpuPositions(*cloud)[0], glm::vec3(1, 3, -2));
}

TEST_F(PointCloudTest, AllZeroPayloadGivesEmptySlotsAndNoCandidates) {
    auto cloud = MakeCloud();
    Publish(Records(kPoints * 4, 0.0f));
    // An all-zero frame still counts as the first frame, so the waiting start-up fit runs on it
    // and reports that it has no points.
    EXPECT_EQ(Update(*cloud), "GROUND PLANE:\nNO POINTS TO FIT PLANE!\n");
    for (const glm::vec3& p : cloud->Positions()) {
        // ASSERT stops at the first wrong point instead of printing a failure for each slot of the
        // frame.
        ASSERT_EQ(p, glm::vec3(0.0f));
        ASSERT_TRUE(std::signbit(p.z));
    }
}

TEST_F(PointCloudTest, UnreadableFlipEmptiesTheCloudUntilTheNextGoodFrame) {
    // Each case spoils the state in shared memory in its own way and names the message that Update
    // must then write to stderr.
    struct Case {
        const char* name;
        std::function<void(ProducerGroup&)> flip;
        const char* report;
    };
    const std::vector<Case> cases = {
        {"buffer shorter than a frame",
         [&](ProducerGroup& p) {
             // The idle buffer is the one the flag does not point at: with the flag at 0 it is 1,
             // the second of the pair. That buffer is cut to 100 bytes, less than a frame, and the
             // flag is then turned to it, so the cloud meets the short buffer on its next Update.
             const int idle = p.LoadFlag() == 0 ? 1 : 0;
             const std::wstring& name = idle == 0 ? device.bufferPairs[0].first : device.bufferPairs[0].second;
             // shm_open wants a narrow name with a leading slash. Copying the wide name character
             // by character is enough as long as it is plain ASCII.
             const int fd = shm_open(("/" + std::string(name.begin(), name.end())).c_str(), O_RDWR, 0);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(ftruncate(fd, 100), 0);
             close(fd);
             p.StoreFlag(idle);
         },
         "SHMManager: buffer is NULL"},
        {"flag outside 0 and 1", [](ProducerGroup& p) { p.StoreFlag(7); }, "Invalid sync flag value!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto cloud = MakeCloud();
        Update(*cloud);
        Publish(GroundWithBlock());
        Update(*cloud);
        // Makes sure there is something to lose, since otherwise the check for an emptied cloud
        // would pass without proving anything.
        ASSERT_NE(cloud->Positions()[0], glm::vec3(0.0f));

        c.flip(*producer);
        testing::internal::CaptureStderr();
        Update(*cloud);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.report), std::string::npos) << errors;
        // Emptied slots look like converted zero records, with z at -0. The comparison itself
        // accepts either sign of zero.
        EXPECT_EQ(cloud->Positions(), std::vector<glm::vec3>(kPoints, glm::vec3(0, 0, -0.0f)));
        EXPECT_EQ(cloud->Intensities(), std::vector<float>(kPoints, 0.0f));
        EXPECT_EQ(GpuPositions(*cloud), cloud->Positions());

        // Brings the flag back into range and lets the cloud see it before the producer is
        // replaced.
        producer->StoreFlag(0);
        Update(*cloud);
        // The old producer has to go before the new one opens the same buffers; a plain assignment
        // would build the new one first.
        producer.reset();
        producer = std::make_unique<ProducerGroup>(device, kFrameBytes);  // grows a shortened buffer back
        Publish(Frame({{1, 2, 3, 0.5f}}));
        Update(*cloud);
        EXPECT_EQ(cloud->Positions()[0], glm::vec3(1, 3, -2));
    }
}

TEST_F(PointCloudTest, AConfiguredFrameSizeArrivesWholeAndIsDrawnWhole) {
    // Uses its own device and producer, because the fixture's producer, Frame and Publish are all
    // tied to kPoints.
    for (const size_t points : {size_t{1000}, size_t{30000}, size_t{120000}}) {
        const DeviceConfig sized = objects.Device("sized_lidar");
        ProducerGroup sizedProducer(sized, LidarFrameBytes(points));
        ASSERT_TRUE(sizedProducer.Ready());
        LiDARPointCloud cloud(0, 64, 48);
        ASSERT_TRUE(cloud.Init(sized, {}, {}, {}, points));
        // Every point its own, none an empty slot, so the last one shows the copy reached the end.
        Records records(points * 4);
        for (size_t i = 0; i < points; ++i) {
            // Counting from 1 keeps x and intensity above zero in the first record too.
            const float step = static_cast<float>(i + 1);
            records[i * 4] = 0.001f * step;
            records[i * 4 + 1] = -0.5f;
            records[i * 4 + 2] = 0.25f;
            records[i * 4 + 3] = step / static_cast<float>(points);
        }
        ASSERT_TRUE(sizedProducer.PublishOne(0, records.data(), LidarFrameBytes(points)));
        Update(cloud);
        ASSERT_EQ(cloud.Positions().size(), points);
        // Follows from the last record: with 1000 points its step is 1000, so x is 1, sensor z
        // 0.25 becomes y, sensor y -0.5 becomes z 0.5, and the intensity is 1000 / 1000 = 1.
        EXPECT_EQ(cloud.Positions().back(), glm::vec3(0.001f * points, 0.25f, 0.5f)) << points;
        EXPECT_EQ(cloud.Intensities().back(), 1.0f) << points;
        GLint size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, cloud.PositionBuffer());
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        EXPECT_EQ(static_cast<size_t>(size), points * 12) << points;
        // Counts the points that reach GL, which shows that the draw call uses the configured size
        // as well as the buffers do.
        EXPECT_EQ(PrimitivesGenerated([&] { cloud.Render(); }), points);
    }
}

TEST_F(PointCloudTest, NoBufferPairIsReportedAndLeavesEmptySlots) {
    // The producer was built in SetUp from the complete configuration, so it can still turn the
    // flag below. Only the cloud is initialised without buffers, and its Init is still expected to
    // succeed.
    device.bufferPairs.clear();
    testing::internal::CaptureStderr();
    auto cloud = MakeCloud();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No buffer pair configured"), std::string::npos);
    producer->StoreFlag(1);
    Update(*cloud);
    EXPECT_EQ(cloud->Positions(), std::vector<glm::vec3>(kPoints, glm::vec3(0, 0, -0.0f)));
}

TEST_F(PointCloudTest, RequestedFitRunsOnceOnTheNewFrame) {
    auto cloud = MakeCloud();
    // A frame with a single point, there to use up the start-up request so that the floor
    // published next meets none.
    Publish(Frame({{1, 2, 3, 0.5f}}));
    Update(*cloud);  // the start-up fit
    Publish(GroundWithBlock());
    EXPECT_EQ(Update(*cloud), "") << "no request, no fit";
    cloud->RequestGroundPlane();
    // Nothing was published since the last Update, so the fit works on the frame the cloud already
    // holds.
    const std::string printed = Update(*cloud);
    EXPECT_EQ(printed.rfind("GROUND PLANE:\n# OF INLIERS: 1600\nNORMAL: [", 0), 0u) << printed;
    EXPECT_FALSE(cloud->PlaneRequested());
    // A plane's normal may point up or down, so only its size along y is checked.
    EXPECT_NEAR(std::fabs(cloud->Ground().normal.y), 1.0f, 1e-6f);
    EXPECT_NEAR(cloud->Ground().point.y, -1.73f, 1e-4f);
    EXPECT_EQ(Update(*cloud), "");
}

// A scan without floor, as beside a lamp post: a wall 4 m ahead, all of it below -1 m.
Records WallWithoutFloor() {
    // 41 columns of 20 points make 820, with sensor y from -5 to 5 and heights from -3.0 to -1.1.
    // All share x = 4, so the best plane is the wall itself, with its normal along x.
    std::vector<std::array<float, 4>> points;
    for (int i = -20; i <= 20; ++i)
        for (int k = 0; k < 20; ++k) points.push_back({4.0f, 0.25f * i, -3.0f + 0.1f * k, 0.4f});
    return Frame(points);
}

// The part of the message after the number of degrees. Tests search for it to learn whether a
// plane was turned down.
const std::string kKeepsPreviousPlane = " DEG FROM THE VERTICAL, ROAD MAP KEEPS ITS PREVIOUS PLANE!\n";

TEST_F(PointCloudTest, AWallIsFittedButNotHandedToTheRoadMap) {
    struct Case {
        const char* name;
        bool floorFirst;  // a floor fitted before the wall, or the wall first
    };
    for (const Case c : {Case{"after a floor", true}, Case{"as the first fit", false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto cloud = MakeCloud();
        // Stays default-constructed when the wall comes first, and the road map's plane is then
        // expected to equal such a default plane.
        GroundPlane floor;
        if (c.floorFirst) {
            Publish(GroundWithBlock());
            EXPECT_EQ(Update(*cloud).find(kKeepsPreviousPlane), std::string::npos);
            floor = cloud->RoadMapGround();
            EXPECT_EQ(floor.normal, cloud->Ground().normal);
            EXPECT_EQ(floor.coefficients, cloud->Ground().coefficients);
            // The floor used up the start-up request, so the wall needs a new one. In the other
            // case the start-up request is still waiting when the wall arrives.
            cloud->RequestGroundPlane();
        }
        Publish(WallWithoutFloor());
        const std::string printed = Update(*cloud);
        // The fit itself stands, for the ground colouring.
        EXPECT_EQ(printed.rfind("GROUND PLANE:\n# OF INLIERS: 820\n", 0), 0u) << printed;
        EXPECT_NEAR(std::fabs(cloud->Ground().normal.x), 1.0f, 1e-5f);
        EXPECT_NEAR(cloud->Ground().point.x, 4.0f, 1e-4f);
        // One line after the block, and the road map's plane is the one before.
        const size_t block = printed.find("D= ");
        ASSERT_NE(block, std::string::npos) << printed;
        // Compares everything after the line with "D= ", so any further output would fail too. The
        // wall's normal is horizontal, which is 90 degrees from the vertical.
        EXPECT_EQ(printed.substr(printed.find('\n', block) + 1), "GROUND PLANE 90" + kKeepsPreviousPlane);
        EXPECT_EQ(cloud->RoadMapGround().normal, floor.normal);
        EXPECT_EQ(cloud->RoadMapGround().point, floor.point);
        EXPECT_EQ(cloud->RoadMapGround().coefficients, floor.coefficients);
    }
}

TEST_F(PointCloudTest, RealFloorsAreHandedToTheRoadMap) {
    struct Case {
        const char* name;
        Records frame;
        float floorHeight;
    };
    const std::vector<Case> cases = {
        {"indoor scan", OctomapScanAsFrame(kLidarPointCount), -1.73f},
        {"synthetic street", scene::SyntheticLidarFrame(), -1.73f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto cloud = MakeCloud();
        // The start-up request is still open, so publishing the frame is enough to have it fitted.
        Publish(c.frame);
        const std::string printed = Update(*cloud);
        ASSERT_NE(printed.find("# OF INLIERS: "), std::string::npos) << printed;
        EXPECT_EQ(printed.find(kKeepsPreviousPlane), std::string::npos) << printed;
        // The fit is seeded by the clock: over seeds 0 to 999 the indoor scan comes out
        // at most 2.3 degrees and the street 0.07 degrees from the vertical, so the
        // bound holds in every second.
        EXPECT_LT(TiltFromVerticalDegrees(cloud->Ground().normal), 5.0f);
        EXPECT_NEAR(cloud->Ground().point.y, c.floorHeight, 0.1f);
        // An accepted plane reaches the road map unchanged, so both accessors must give the same
        // values.
        EXPECT_EQ(cloud->RoadMapGround().normal, cloud->Ground().normal);
        EXPECT_EQ(cloud->RoadMapGround().coefficients, cloud->Ground().coefficients);
    }
}

TEST_F(PointCloudTest, HostileRecordsLeaveTheFloorToTheFit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    // The floor and block, then records a broken or hostile producer might write.
    Records frame = GroundWithBlock();
    // Infinities and NaN in single coordinates, and finite values so large that squaring them
    // overflows a float. The last field is the intensity and stays ordinary.
    const std::array<float, 4> hostile[] = {{inf, 0, -2, 1},   {0, -inf, -2, 1},      {0, 0, -inf, 1},
                                            {nan, 0, -2, 1},   {0, 0, nan, 1},        {huge, huge, -huge, 1},
                                            {1e30f, 0, -2, 1}, {-1e20f, 1e20f, -2, 1}};
    // The first free slot after 1600 floor and 100 block points. 200 copies of 8 records fill
    // slots 1700 to 3299, so there are as many bad records as floor points and they would show in
    // the inlier count if they took part.
    size_t slot = 1700;
    for (int copy = 0; copy < 200; ++copy)
        for (const auto& record : hostile) std::memcpy(&frame[4 * slot++], record.data(), 16);
    auto cloud = MakeCloud();
    Publish(frame);
    const std::string printed = Update(*cloud);
    EXPECT_EQ(printed.rfind("GROUND PLANE:\n# OF INLIERS: 1600\n", 0), 0u) << printed;
    EXPECT_NEAR(std::fabs(cloud->Ground().normal.y), 1.0f, 1e-6f);
    EXPECT_NEAR(cloud->Ground().point.y, -1.73f, 1e-4f);
    // With a unit normal, the size of the fourth coefficient is the plane's distance from the
    // origin, here the 1.73 m down to the floor. Its sign depends on which way the normal points.
    EXPECT_NEAR(std::fabs(cloud->Ground().coefficients.w), 1.73f, 1e-4f);
    EXPECT_EQ(cloud->RoadMapGround().coefficients, cloud->Ground().coefficients);
}

TEST(RoadMapGround, TiltFromTheVerticalEitherWay) {
    struct Case {
        glm::vec3 normal;
        float degrees;
        bool handedOn;
    };
    // Sine and cosine of 30 degrees. Shrinking one component by a thousandth in the table below
    // moves the tilt about 0.025 degrees to either side of 30, so the two cases enclose the limit
    // closely. It also leaves those normals slightly shorter than one.
    const float s30 = std::sin(30.0f * 0.017453293f), c30 = std::cos(30.0f * 0.017453293f);
    const Case cases[] = {
        {{0, 1, 0}, 0.0f, true},
        {{0, -1, 0}, 0.0f, true},
        {{s30 * 0.999f, c30, 0}, 29.96f, true},
        {{0, -c30 * 0.999f, s30}, 30.04f, false},
        {{0.909f, 0.040f, 0.414f}, 87.7f, false},  // a lamp post's "ground"
        {{1, 0, 0}, 90.0f, false},
        {{std::numeric_limits<float>::quiet_NaN(), 1, 0}, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        const float tilt = TiltFromVerticalDegrees(c.normal);
        // NaN compares unequal to everything, so EXPECT_NEAR could never pass for it.
        if (std::isnan(c.degrees))
            EXPECT_TRUE(std::isnan(tilt));
        else
            EXPECT_NEAR(tilt, c.degrees, 0.02f) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
        GroundPlane fitted, roadMap;
        fitted.normal = c.normal;
        // A marker that tells the outcome: fitted keeps its default point, so roadMap.point
        // becomes zero if the plane was handed on and stays (1, 2, 3) if it was refused.
        roadMap.point = glm::vec3(1, 2, 3);
        testing::internal::CaptureStdout();
        OfferToRoadMap(fitted, roadMap);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(roadMap.point == glm::vec3(0.0f), c.handedOn) << c.degrees;
        // Accepting a plane is silent, refusing one prints a message.
        EXPECT_EQ(printed.empty(), c.handedOn) << printed;
    }
}

TEST_F(PointCloudTest, CalibrationsInUploadForm) {
    const std::array<float, 9> r{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::array<float, 3> t{0.5f, -1, 2};
    const std::array<float, 9> k{700, 0, 320, 0, 710, 240, 0, 0, 1};
    auto cloud = MakeCloud(1, 64, 48, {r}, {t}, {k});
    ASSERT_EQ(cloud->Calibrations().size(), 1u);
    const CameraCalibration& c = cloud->Calibrations()[0];
    // The rotation is kept transposed: the configured rows 1 2 3, 4 5 6, 7 8 9 are stored as 1 4
    // 7, 2 5 8, 3 6 9. Translation and K stay in the configured order.
    EXPECT_EQ(c.R, (std::array<float, 9>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    EXPECT_EQ(c.t, t);
    EXPECT_EQ(c.K, k);

    GLint width = 0, height = 0, layers = -1, format = 0;
    float border[4] = {};
    glBindTexture(GL_TEXTURE_2D_ARRAY, cloud->CameraTextures());
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameterfv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_EQ(std::make_tuple(width, height, layers), std::make_tuple(64, 48, 1));
    EXPECT_EQ(format, GL_RGBA);
    // The grey a lookup outside the picture returns, together with clamping to the border. The
    // drawing tests below rely on it for points that no camera sees.
    EXPECT_EQ(glm::make_vec4(border), glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
    GLint wrap = 0, filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, &wrap);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(wrap, GL_CLAMP_TO_BORDER);
    EXPECT_EQ(filter, GL_LINEAR);
}

TEST_F(PointCloudTest, UniformNamesAndUploadCountsPerMode) {
    // Eleven cameras take the index to two digits, so the name calibrations[10] is covered. Only
    // camera 10 gets values that are all different, which lets a mixed-up order or a wrong index
    // show.
    const int cameras = 11;
    std::vector<std::array<float, 9>> rotations(cameras, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    std::vector<std::array<float, 3>> translations(cameras, {0, 0, 0});
    std::vector<std::array<float, 9>> intrinsics(cameras, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    rotations[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    translations[10] = {10, 11, 12};
    intrinsics[10] = {21, 22, 23, 24, 25, 26, 27, 28, 29};
    auto cloud = MakeCloud(cameras, 16, 16, rotations, translations, intrinsics);
    Update(*cloud);
    OffscreenTarget target(64, 64);

    struct Case {
        size_t mode;
        int uploads;
        int lookups;
    };
    // Every mode: mvp and the point size; intensity its range's two ends, whose names its
    // link already looked up (to set 0 to 1 there).
    for (const Case& c :
         {Case{ColoringModeOfKey('1'), 4, 2}, Case{ColoringModeOfKey('2'), 3 * cameras + 6, 3 * cameras + 6},
          Case{ColoringModeOfKey('3'), 5, 5}}) {
        SCOPED_TRACE(c.mode);
        // In mode '2' each camera needs three uploads, and mvp, point size, width, height,
        // camCount and camTextures come on top: 3 * 11 + 6 = 39.
        cloud->SetColoringMode(c.mode);
        std::vector<std::string> names;
        {
            // Lives in its own block so that the driver's functions are back before the test looks
            // up locations itself, and so that the second Render is counted from zero.
            GlCallLog first;
            cloud->Render();
            EXPECT_EQ(first.uniformUploads, c.uploads);
            EXPECT_EQ(first.lookedUp.size(), static_cast<size_t>(c.lookups)) << "each name looked up once";
            // Copied out because the log ends with this block.
            names = first.lookedUp;
        }
        {
            GlCallLog second;
            cloud->Render();
            EXPECT_EQ(second.uniformUploads, c.uploads);
            EXPECT_TRUE(second.lookedUp.empty()) << "later frames use the cache";
        }

        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), cloud->ProgramName(c.mode)) << "the mode's program stays bound";

        if (c.mode == ColoringModeOfKey('3')) {
            // No plane fitted yet: both vectors are zero.
            float normal[3] = {1, 1, 1}, point[3] = {1, 1, 1};
            // The arrays start at 1, so zeros can only come from GL; a name that did not exist
            // would leave them as they are.
            glGetUniformfv(current, glGetUniformLocation(current, "normal"), normal);
            glGetUniformfv(current, glGetUniformLocation(current, "point"), point);
            EXPECT_EQ(glm::make_vec3(normal), glm::vec3(0.0f));
            EXPECT_EQ(glm::make_vec3(point), glm::vec3(0.0f));
        }
        if (c.mode == ColoringModeOfKey('2')) {
            // The last camera's three names followed by the four that do not depend on a camera.
            const std::vector<std::string> last(names.end() - 7, names.end());
            EXPECT_EQ(last,
                      (std::vector<std::string>{"calibrations[10].R_t", "calibrations[10].t", "calibrations[10].K",
                                                "width", "height", "camCount", "camTextures"}));
            const GLuint program = cloud->ProgramName(c.mode);
            float r[9], t[3], k[9];
            GLint value = 0;
            glGetUniformfv(program, glGetUniformLocation(program, "calibrations[10].R_t"), r);
            glGetUniformfv(program, glGetUniformLocation(program, "calibrations[10].t"), t);
            glGetUniformfv(program, glGetUniformLocation(program, "calibrations[10].K"), k);
            // Column by column: the shader's R is the configured one, its K the transpose.
            EXPECT_EQ(glm::make_mat3(r), glm::transpose(glm::mat3(1, 2, 3, 4, 5, 6, 7, 8, 9)));
            EXPECT_EQ(glm::make_vec3(t), glm::vec3(10, 11, 12));
            EXPECT_EQ(glm::make_mat3(k), glm::mat3(21, 22, 23, 24, 25, 26, 27, 28, 29));
            glGetUniformiv(program, glGetUniformLocation(program, "camCount"), &value);
            EXPECT_EQ(value, cameras);
        } else {
            EXPECT_EQ(names.front(), "mvp");
        }
    }
    // Render leaves depth testing and program point size off.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
}

TEST_F(PointCloudTest, EveryColouringOfTheTableHasItsOwnKeyAndALinkedProgram) {
    auto cloud = MakeCloud();
    for (size_t mode = 0; mode < kColoringModeCount; ++mode) {
        SCOPED_TRACE(kColoringModes[mode].name);
        // Looking up a mode's key has to lead back to the same index, which fails if an earlier or
        // later entry answers to that key.
        EXPECT_EQ(ColoringModeOfKey(kColoringModes[mode].key), mode) << "no other mode has its key";
        GLint linked = GL_FALSE;
        glGetProgramiv(cloud->ProgramName(mode), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        cloud->SetColoringMode(mode);
        EXPECT_EQ(cloud->Coloring(), mode);
    }
    // The count is the first index past the end. The loop left the last mode selected, and that
    // one has to stay.
    cloud->SetColoringMode(kColoringModeCount);
    EXPECT_EQ(cloud->Coloring(), kColoringModeCount - 1) << "an index past the table changes nothing";
}

TEST_F(PointCloudTest, NoCamerasNoCalibrationUploads) {
    auto cloud = MakeCloud(0);
    Update(*cloud);
    OffscreenTarget target(64, 64);
    cloud->SetColoringMode(ColoringModeOfKey('2'));
    GlCallLog calls;
    cloud->Render();
    // The formula 3 * cameras + 6 with no cameras leaves 6.
    EXPECT_EQ(calls.uniformUploads, 6);
    for (const std::string& name : calls.lookedUp) EXPECT_EQ(name.find("calibrations"), std::string::npos) << name;
    // The lone point at the origin sees no camera: border grey.
    EXPECT_NEAR(target.ColorAt(0, 0).r, 0.2f, 0.01f);
}

TEST_F(PointCloudTest, IntensityColouringIsARampNotGrey) {
    auto cloud = MakeCloud();
    Update(*cloud);
    glm::vec3 beforeAnyFrame;
    {
        OffscreenTarget target(64, 64);
        cloud->Render();
        // No frame has come yet and the matrix is the identity, so the whole cloud falls on the
        // centre of the picture.
        beforeAnyFrame = target.ColorAt(0, 0);  // every point at the origin, intensity 0
    }
    // Viewer positions (x, y) on screen under a 0.1 scale: sensor (x, -, z).
    Publish(Frame({{-5, 0, 0, 0.0f}, {0, 0, 5, 0.5f}, {5, 0, 0, 1.0f}}));
    Update(*cloud);
    OffscreenTarget target(64, 64);
    // Changes only the matrix, since the frame was taken in by the Update before. Under the scale
    // of 0.1 sensor (-5, 0, 0) lands at (-0.5, 0), (0, 0, 5) at (0, 0.5) and (5, 0, 0) at (0.5,
    // 0). The empty slots gather at the centre, away from all three.
    cloud->Update(glm::scale(glm::mat4(1.0f), glm::vec3(0.1f)));
    cloud->Render();
    // An intensity of 0 must look the same whether it came from a frame or from the initial state.
    EXPECT_EQ(target.ColorAt(-0.5f, 0), beforeAnyFrame);
    const glm::vec3 low = target.ColorAt(-0.5f, 0), mid = target.ColorAt(0, 0.5f), high = target.ColorAt(0.5f, 0);
    EXPECT_GT(low.b, low.r) << "low intensities are blue";
    EXPECT_GT(mid.g, std::max(mid.r, mid.b)) << "middle ones green";
    EXPECT_GT(high.r, high.b + 0.3f) << "high ones red";
    // Measures how far a colour is from the grey of its own average. Any grey gives 0, so a plain
    // brightness scale would fail.
    for (const glm::vec3& c : {low, mid, high}) EXPECT_GT(glm::length(c - glm::vec3((c.r + c.g + c.b) / 3)), 0.1f);
}

TEST_F(PointCloudTest, GroundColouringTellsTheBandFromTheRest) {
    auto cloud = MakeCloud();
    Update(*cloud);
    Publish(GroundWithBlock());
    cloud->RequestGroundPlane();
    // Front view under a 0.1 scale: ground at screen y -0.173, the block above it.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(0.1f));
    Update(*cloud, view);
    cloud->SetColoringMode(ColoringModeOfKey('3'));
    OffscreenTarget target(128, 128);
    cloud->Render();
    // Sensor x = -5, where there is floor but no block, since the block only spans 0.4 to 0.49 on
    // screen.
    const glm::vec3 ground = target.ColorAt(-0.5f, -0.173f);
    // The block's point at x = 4.5 and height 0.
    const glm::vec3 block = target.ColorAt(0.45f, 0.0f);
    EXPECT_GT(ground.g, ground.r + 0.3f) << "ground is green";
    EXPECT_GT(block.r, block.g + 0.2f) << "the block is orange to red";
    EXPECT_GT(glm::length(ground - block), 0.5f);
}

TEST_F(PointCloudTest, TextureColouringProjectsIntoTheFirstCameraThatSeesThePoint) {
    // Camera 0 looks forward (LiDAR x) with a picture red above and blue below,
    // camera 1 backward with a green one, camera 2 forward again with a white one.
    const int w = 64, h = 48;
    // The rows give the camera's axes: right is minus sensor y, down is minus sensor z and depth
    // is sensor x. The backward camera turns right and depth round.
    const std::array<float, 9> forward{0, -1, 0, 0, 0, -1, 1, 0, 0};
    const std::array<float, 9> backward{0, 1, 0, 0, 0, -1, -1, 0, 0};
    // Focal length 32 and centre (32, 24) for a 64 by 48 picture. The point (10, 0, 2) becomes (0,
    // -2, 10) in the forward camera, so its row is 32 * -0.2 + 24 = 17.6, in the red upper half;
    // (10, 0, -2) gives 30.4, in the blue one. The point (5, 10, 0) becomes (-10, 0, 5) and lands
    // in column -32, outside the picture.
    const std::array<float, 9> k{32, 0, 32, 0, 32, 24, 0, 0, 1};
    auto cloud = MakeCloud(3, w, h, {forward, backward, forward}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {k, k, k});
    // Builds 54 header bytes, left zero, followed by the pixels. A row takes 64 * 3 = 192 bytes, a
    // multiple of 4, so it needs no padding.
    auto bitmap = [&](auto colourOfRowFromTop) {
        std::vector<uint8_t> image(54 + static_cast<size_t>(w) * 3 * h);
        for (int row = 0; row < h; ++row) {  // stored bottom-up
            // Stored row 0 is the bottom of the picture, which is row 47 counted from the top.
            const std::array<uint8_t, 3> bgr = colourOfRowFromTop(h - 1 - row);
            for (int x = 0; x < w; ++x) std::memcpy(&image[54 + (static_cast<size_t>(row) * w + x) * 3], bgr.data(), 3);
        }
        return image;
    };
    const auto redOverBlue = bitmap([&](int top) {
        // The bytes are in the order blue, green, red, so {0, 0, 255} is red.
        return top < h / 2 ? std::array<uint8_t, 3>{0, 0, 255} : std::array<uint8_t, 3>{255, 0, 0};
    });
    const auto green = bitmap([](int) { return std::array<uint8_t, 3>{0, 255, 0}; });
    // Camera 2 sees the same points as camera 0. White in place of red or blue would mean that a
    // later camera had won.
    const auto white = bitmap([](int) { return std::array<uint8_t, 3>{255, 255, 255}; });
    cloud->UploadCameraImages({redOverBlue.data(), green.data(), white.data()});

    Update(*cloud);
    Publish(Frame({
        {10, 0, 2, 0},   // ahead, above the horizon: red
        {10, 0, -2, 0},  // ahead, below it: blue
        {-10, 0, 0, 0},  // behind: camera 1's green
        {5, 10, 0, 0},   // far to the left: in no picture
    }));
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(0.05f));
    Update(*cloud, view);
    cloud->SetColoringMode(ColoringModeOfKey('2'));
    OffscreenTarget target(128, 128);
    cloud->Render();
    // Under the scale of 0.05 the point (10, 0, 2) is drawn at (0.5, 0.1), and the other sampled
    // places follow in the same way.
    EXPECT_NEAR(glm::distance(target.ColorAt(0.5f, 0.1f), glm::vec3(1, 0, 0)), 0, 0.05f);
    EXPECT_NEAR(glm::distance(target.ColorAt(0.5f, -0.1f), glm::vec3(0, 0, 1)), 0, 0.05f);
    EXPECT_NEAR(glm::distance(target.ColorAt(-0.5f, 0.0f), glm::vec3(0, 1, 0)), 0, 0.05f);
    EXPECT_NEAR(glm::distance(target.ColorAt(0.25f, 0.0f), glm::vec3(0.2f)), 0, 0.02f);
}

TEST_F(PointCloudTest, OnlyTheFirstFourCameraLayersAreRefreshed) {
    const int w = 4, h = 2, cameras = 5;
    // The calibrations are all zero, which does no harm because this test uploads pictures but
    // never renders.
    auto cloud = MakeCloud(cameras, w, h, std::vector<std::array<float, 9>>(cameras),
                           std::vector<std::array<float, 3>>(cameras), std::vector<std::array<float, 9>>(cameras));
    // Rows of 12 bytes need no padding; each image is one grey level.
    std::vector<std::vector<uint8_t>> images;
    std::vector<const uint8_t*> bitmaps;
    // Header and pixels alike are filled with 40, 80, 120, 160 or 200, so each layer can be
    // recognised by a single byte.
    for (int i = 0; i < cameras; ++i) images.emplace_back(54 + w * h * 3, static_cast<uint8_t>(40 * (i + 1)));
    for (const auto& image : images) bitmaps.push_back(image.data());
    // Layer 4 gets a marker first, which the refresh must leave.
    const std::vector<uint8_t> marker(w * h * 3, 7);
    glBindTexture(GL_TEXTURE_2D_ARRAY, cloud->CameraTextures());
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 4, w, h, 1, GL_BGR, GL_UNSIGNED_BYTE, marker.data());

    cloud->UploadCameraImages(bitmaps);
    std::vector<uint8_t> texels(static_cast<size_t>(w) * h * cameras * 4);
    glBindTexture(GL_TEXTURE_2D_ARRAY, cloud->CameraTextures());
    // Fetches all layers in one call, four bytes a texel, one layer after the other.
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int layer = 0; layer < cameras; ++layer) {
        const uint8_t expected = layer < 4 ? static_cast<uint8_t>(40 * (layer + 1)) : 7;
        // The red byte of the layer's first texel, at 4 * 2 * 4 = 32 bytes times the layer number.
        EXPECT_EQ(texels[static_cast<size_t>(layer) * w * h * 4], expected) << "layer " << layer;
    }
}
