// The viewer's frame, part by part, offscreen on the current GL driver (Mesa's
// software renderer under Xvfb here): a full LiDAR frame and a new position
// published every frame, the position moving along a road, the demo's four
// cameras (views of the park photograph) every sixth frame (10 Hz at a 60 Hz
// display), for three maps (the demo town, the Liechtenstein extract, a
// generated 200 000-way city) and two views (the start view and street level).
// Prints the median, the 95th percentile and the worst of each part's time and the number
// of ways drawn. Renders end with glFinish so that the driver's work counts
// where it was asked for.
//
// POINTS sets the points of a LiDAR frame (the configuration's lidar.points): the
// synthetic street's frame is repeated, each copy a little higher, to fill it.
//
//     frame_bench [FRAMES] [POINTS]   (default 300 frames per map and view, 14976 points)
#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/dummy.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/FlyCamera.h"
#include "app/ViewerApp.h"
#include "bench/GeneratedCity.h"
#include "bench/TimeSpread.h"
#include "formats/CameraImageFormat.h"
#include "formats/VehicleMetadata.h"
#include "lidar/LiDARPointCloud.h"
#include "panorama/Panorama.h"
#include "roadmap/RoadMap.h"
#include "support/GlContext.h"
#include "support/OffscreenTarget.h"
#include "support/ShmObjects.h"
#include "support/TestData.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/cameras/CameraView.h"
#include "tools/feed/sources/scene/SyntheticMap.h"
#include "tools/feed/sources/scene/SyntheticScene.h"

namespace {

// The window the viewer opens with; the 3D view is its lower half.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr double kMetresPerDegreeLatitude = 111226.3;
constexpr double kTownLatitude = 47.4979;
constexpr double kTownLongitude = 19.0402;

struct LatLon {
    double latitude;
    double longitude;
};

// Positions one metre apart along the vertices, there and back as often as needed.
std::vector<LatLon> Drive(const std::vector<LatLon>& vertices, size_t count) {
    std::vector<LatLon> along;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const LatLon& a = vertices[i];
        const LatLon& b = vertices[i + 1];
        const double east =
            (b.longitude - a.longitude) * kMetresPerDegreeLatitude * std::cos(a.latitude * 0.017453292519943295);
        const double north = (b.latitude - a.latitude) * kMetresPerDegreeLatitude;
        const int steps = std::max(1, static_cast<int>(std::hypot(east, north)));
        for (int s = 0; s < steps; ++s) {
            const double f = static_cast<double>(s) / steps;
            along.push_back(
                {a.latitude + f * (b.latitude - a.latitude), a.longitude + f * (b.longitude - a.longitude)});
        }
    }
    along.push_back(vertices.back());
    std::vector<LatLon> drive;
    for (size_t i = 0; drive.size() < count; ++i) {
        const size_t lap = i / along.size();
        const size_t k = i % along.size();
        drive.push_back(along[lap % 2 == 0 ? k : along.size() - 1 - k]);
    }
    return drive;
}

// The node locations of the primary road with the most nodes.
class LongestPrimary : public osmium::handler::Handler {
public:
    void way(const osmium::Way& way) {
        const char* highway = way.tags()["highway"];
        if (highway == nullptr || std::strcmp(highway, "primary") != 0 || way.nodes().size() <= vertices.size()) return;
        vertices.clear();
        for (const osmium::NodeRef& node : way.nodes())
            vertices.push_back({node.location().lat(), node.location().lon()});
    }
    std::vector<LatLon> vertices;
};

std::vector<LatLon> LongestPrimaryRoad(const std::string& path) {
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    using Negative = osmium::index::map::Dummy<osmium::unsigned_object_id_type, osmium::Location>;
    osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
    Index index;
    osmium::handler::NodeLocationsForWays<Index, Negative> locations{index};
    LongestPrimary road;
    osmium::apply(reader, locations, road);
    return road.vertices;
}

struct View {
    const char* name;
    glm::vec3 eye;
    glm::vec3 target;
};

const View kViews[] = {
    {"start view", {0.0f, 15.0f, 50.0f}, {0.0f, 0.0f, 0.0f}},
    {"street level", {-6.0f, 1.8f, 0.0f}, {30.0f, 0.0f, 0.0f}},
};

const char* const kParts[] = {"panorama update (images to textures)",
                              "point cloud update",
                              "road map update",
                              "road map render",
                              "point cloud render",
                              "panorama render",
                              "whole frame"};
constexpr size_t kCameraPeriodFrames = 6;
constexpr size_t kPartCount = sizeof(kParts) / sizeof(kParts[0]);

// The demo's cameras: image size, R and K from demo/korvane.json, each seeing its
// pure-rotation view of the park photograph, encoded as the feed publishes it.
struct CameraRig {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::array<float, 9>> rotations;
    std::vector<std::array<float, 3>> translations;
    std::vector<std::array<float, 9>> intrinsics;
    std::vector<std::vector<uint8_t>> payloads;
};

CameraRig DemoCameras(const std::string& photoPath) {
    const nlohmann::json camera = nlohmann::json::parse(std::ifstream("demo/korvane.json"))["camera"];
    const cv::Mat photo = ReadImage(photoPath);
    CameraRig rig;
    rig.width = camera["width"].get<int32_t>();
    rig.height = camera["height"].get<int32_t>();
    for (const nlohmann::json& device : camera["devices"]) {
        rig.rotations.push_back(device["R"].get<std::array<float, 9>>());
        rig.translations.push_back(device["t"].get<std::array<float, 3>>());
        rig.intrinsics.push_back(device["K"].get<std::array<float, 9>>());
        rig.payloads.push_back(EncodeCameraPayload(
            RenderCameraView(photo, 90.0, rig.rotations.back(), rig.intrinsics.back(), rig.width, rig.height)));
    }
    return rig;
}

void PublishImages(ProducerGroup& cameras, const CameraRig& rig) {
    if (!cameras.PublishAll(rig.payloads)) throw std::runtime_error("the camera images do not fit their buffers");
}

double Since(std::chrono::steady_clock::time_point& mark) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return seconds;
}

// The synthetic street's frame i repeated, each copy 2 cm higher, to `points` points.
std::vector<float> StreetFrame(int i, size_t points) {
    const std::vector<float> street = scene::SyntheticLidarFrame(i);
    std::vector<float> frame(points * 4);
    for (size_t k = 0; k < frame.size(); ++k) {
        const size_t copy = k / street.size();
        frame[k] = street[k % street.size()] + (k % 4 == 2 ? 0.02f * static_cast<float>(copy) : 0.0f);
    }
    return frame;
}

void MeasureMap(const char* label, const std::string& path, const std::vector<LatLon>& road, const CameraRig& rig,
                size_t frames, size_t points) {
    // Removed at the end, also when the shared memory is unavailable.
    ShmObjects shm;
    const DeviceConfig lidarDevice = shm.Device("frame_bench_lidar");
    const DeviceConfig mapDevice = shm.Device("frame_bench_map");
    const DeviceConfig cameraDevice = shm.Device("frame_bench_camera", rig.payloads.size());
    {
        ProducerGroup lidarProducer(lidarDevice, LidarFrameBytes(points));
        ProducerGroup mapProducer(mapDevice, sizeof(VehicleMetadata));
        ProducerGroup cameraProducer(cameraDevice, kCameraBufferBytes);
        if (!lidarProducer.Ready() || !mapProducer.Ready() || !cameraProducer.Ready()) {
            std::printf("%s: shared memory unavailable\n", label);
            return;
        }
        std::vector<std::vector<float>> lidarFrames;
        for (int i = 0; i < 8; ++i) lidarFrames.push_back(StreetFrame(i, points));

        const int32_t cameras = static_cast<int32_t>(rig.payloads.size());
        Panorama panorama(cameras, rig.width, rig.height);
        panorama.Init(cameraDevice, rig.intrinsics, rig.rotations);
        LiDARPointCloud cloud(cameras, rig.width, rig.height);
        cloud.Init(lidarDevice, rig.rotations, rig.translations, rig.intrinsics, points);
        auto mark = std::chrono::steady_clock::now();
        RoadMap map(mapDevice, path);
        const double construction = Since(mark);
        std::printf("%s: %d ways, RoadMap construction %.1f ms\n", label, map.layers[0]->polylineCount,
                    construction * 1e3);
        // The start-up stitch, outside the figures.
        PublishImages(cameraProducer, rig);
        panorama.Update(kWindowWidth, kWindowHeight);
        panorama.FinishEstimation();
        panorama.Update(kWindowWidth, kWindowHeight);
        if (!panorama.HomographiesValid()) std::printf("  (the cameras did not stitch: the panorama draws nothing)\n");

        const std::vector<LatLon> drive = Drive(road, frames);
        for (const View& view : kViews) {
            FlyCamera camera;
            SetWindowProjection(camera, kWindowWidth, kWindowHeight);
            camera.SetView(view.eye, view.target, glm::vec3(0.0f, 1.0f, 0.0f));
            std::array<std::vector<double>, kPartCount> samples;
            std::vector<double> drawnWays;
            for (size_t f = 0; f < frames; ++f) {
                const std::vector<float>& lidar = lidarFrames[f % lidarFrames.size()];
                std::memcpy(lidarProducer.IdleBuffer(0), lidar.data(), LidarFrameBytes(points));
                lidarProducer.Flip();
                VehicleMetadata record;
                record.unused0 = static_cast<float>(f + 1);
                record.latitude = static_cast<float>(drive[f].latitude);
                record.longitude = static_cast<float>(drive[f].longitude);
                std::memcpy(mapProducer.IdleBuffer(0), &record, sizeof record);
                mapProducer.Flip();
                if (f % kCameraPeriodFrames == 0) PublishImages(cameraProducer, rig);

                const glm::mat4 viewProjection = camera.ViewProjection();
                auto start = std::chrono::steady_clock::now();
                mark = start;
                // The frame loop's order: panorama, its images to the point cloud, point cloud, road map.
                panorama.Update(kWindowWidth, kWindowHeight);
                if (panorama.ImagesArrived()) {
                    std::vector<const uint8_t*> bitmaps;
                    for (int32_t i = 0; i < cameras; ++i) bitmaps.push_back(panorama.Image(i));
                    cloud.UploadCameraImages(bitmaps);
                }
                glFinish();
                samples[0].push_back(Since(mark));
                cloud.Update(viewProjection);
                samples[1].push_back(Since(mark));
                map.Update(viewProjection, cloud.Ground());
                samples[2].push_back(Since(mark));
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glViewport(0, 0, kWindowWidth, kWindowHeight / 2);
                map.Render();
                glFinish();
                samples[3].push_back(Since(mark));
                cloud.Render();
                glFinish();
                samples[4].push_back(Since(mark));
                glViewport(0, kWindowHeight / 2, kWindowWidth, kWindowHeight / 2);
                panorama.Render();
                glFinish();
                samples[5].push_back(Since(mark));
                samples[6].push_back(Since(start));
                drawnWays.push_back(static_cast<double>(map.visibleWays.size()));
            }
            std::printf("  %-12s %28s %10s %10s   (%.0f ways drawn at the median)\n", view.name, "median ms", "p95 ms",
                        "worst ms", SpreadOf(drawnWays).median);
            for (size_t p = 0; p < kPartCount; ++p) {
                const TimeSpread figure = SpreadOf(samples[p]);
                std::printf("    %-36s %10.2f %10.2f %10.2f", kParts[p], figure.median * 1e3, figure.p95 * 1e3,
                            figure.worst * 1e3);
                if (p == kPartCount - 1) std::printf("   (%.0f fps at the median)", 1.0 / figure.median);
                std::printf("\n");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const size_t frames = argc > 1 ? static_cast<size_t>(std::max(1, std::atoi(argv[1]))) : 300;
    const long long asked = argc > 2 ? std::atoll(argv[2]) : static_cast<long long>(kLidarPointCount);
    if (asked < 1 || static_cast<unsigned long long>(asked) > kLidarMaxPointCount) {
        std::printf("POINTS must lie in 1..%zu\n", static_cast<size_t>(kLidarMaxPointCount));
        return 1;
    }
    const size_t points = static_cast<size_t>(asked);
    // Shaders are found from the project root, as in the viewer.
    if (chdir(SOURCE_DIR) != 0) return 1;
    GlContext gl(kWindowWidth, kWindowHeight);
    if (!gl.Ok()) {
        std::printf("no GL context (run under xvfb-run)\n");
        return 1;
    }
    OffscreenTarget target(kWindowWidth, kWindowHeight);
    if (!target.Complete()) {
        std::printf("no complete off-screen framebuffer\n");
        return 1;
    }
    std::printf("%zu frames per map and view, %zu points per LiDAR frame, %dx%d window, %s\n", frames, points,
                kWindowWidth, kWindowHeight, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    std::string liechtenstein;
    CameraRig rig;
    try {
        liechtenstein = TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf");
        rig = DemoCameras(TestDataPath("images/park-4000x3000.jpg"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // The viewer's console lines (the stitch, the ground fit) are not the figures.
    std::ostringstream console;
    std::streambuf* const kept = std::cout.rdbuf(console.rdbuf());

    const std::string town = "/tmp/korvane-frame-bench-town-" + std::to_string(getpid()) + ".osm.pbf";
    WriteSyntheticMap(town, kTownLatitude, kTownLongitude);
    const double block = 120.0 / kMetresPerDegreeLatitude;
    const double townEast = block / std::cos(kTownLatitude * 0.017453292519943295);
    MeasureMap("demo town", town,
               {{kTownLatitude - block, kTownLongitude},
                {kTownLatitude, kTownLongitude},
                {kTownLatitude, kTownLongitude + townEast}},
               rig, frames, points);
    std::remove(town.c_str());

    MeasureMap("liechtenstein-2013-08-03.osm.pbf", liechtenstein, LongestPrimaryRoad(liechtenstein), rig, frames,
               points);

    const std::string city = WriteGeneratedCity(200000);
    // Along the middle row through the middle fifth of the city, so that roads fill the view.
    const double middleRow = kCityLatitude + 400 * kCityRowDegrees;
    const double cityWidth = 4 * kCityWaysPerRow * kCityNodeDegrees;
    MeasureMap("generated city", city,
               {{middleRow, kCityLongitude + 0.4 * cityWidth}, {middleRow, kCityLongitude + 0.6 * cityWidth}}, rig,
               frames, points);
    std::remove(city.c_str());
    std::cout.rdbuf(kept);
    return 0;
}
