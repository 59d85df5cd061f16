// ExtractRoads against a plain libosmium read of the same file with only the
// node-location handler (libosmium's sparse index, and once the extraction's own
// NodeLocations), metadata skipped as the extraction skips it, measured in the same
// run, on the largest real extract and on a generated city of 200 000 ways, first on
// one core, then on all the process may use; the load time and memory of generated
// cities of 200 000 and a million ways; and the time of one RoadMap::Render of that city on
// the current GL driver (Mesa under Xvfb here).
#include <GL/glew.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/GeneratedCity.h"
#include "bench/TimeSpread.h"
#include "roadmap/NodeLocations.h"
#include "roadmap/RoadExtract.h"
#include "roadmap/RoadMap.h"
#include "roadmap/UtmProjection.h"
#include "support/GlContext.h"
#include "support/ShmObjects.h"
#include "support/TestData.h"

namespace {

size_t PlainLocationRead(const std::string& path) {
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                              osmium::io::read_meta::no};
    Index index;
    Index negativeIdIndex;
    osmium::handler::NodeLocationsForWays<Index, Index> locations{index, negativeIdIndex};
    osmium::apply(reader, locations);
    return index.size();
}

// Looks up every way's nodes, as libosmium's handler does in the plain read.
class LocationLookups : public osmium::handler::Handler {
public:
    explicit LocationLookups(NodeLocations& nodes) : nodes(nodes) {}
    void way(const osmium::Way& way) {
        nodes.PrepareForWay();
        for (const osmium::NodeRef& node : way.nodes())
            if (!nodes.Find(node.ref())) throw osmium::not_found{"location not found"};
    }

private:
    NodeLocations& nodes;
};

// The same read with the extraction's own node locations, which find a way's nodes faster.
void NodeLocationRead(const std::string& path) {
    osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                              osmium::io::read_meta::no};
    NodeLocations nodes;
    LocationLookups lookups{nodes};
    osmium::apply(reader, nodes, lookups);
}

void CompareExtraction(const char* label, const char* cores, const std::string& path, int repeats) {
    size_t ways = 0;
    const TimeSpread plain = SpreadOfCalls(repeats, [&](int) { PlainLocationRead(path); });
    const TimeSpread ours = SpreadOfCalls(repeats, [&](int) { NodeLocationRead(path); });
    const TimeSpread extract = SpreadOfCalls(repeats, [&](int) { ways = ExtractRoads(path).WayCount(); });
    std::printf("%-34s %-9s %7zu ways\n", label, cores, ways);
    std::printf("    plain read (libosmium's locations) %s\n", Shown(plain, 1e3, "ms").c_str());
    std::printf("    plain read (NodeLocations)         %s\n", Shown(ours, 1e3, "ms").c_str());
    std::printf("    ExtractRoads                       %s\n", Shown(extract, 1e3, "ms").c_str());
    std::printf("    ratio to the plain read %.2f (p95 %.2f), to the read with NodeLocations %.2f (p95 %.2f)\n",
                extract.median / plain.median, extract.p95 / plain.p95, extract.median / ours.median,
                extract.p95 / ours.p95);
    std::fflush(stdout);
}

void CompareExtractions(const std::string& liechtenstein, const std::string& city, const char* cores) {
    CompareExtraction("liechtenstein-2013-08-03.osm.pbf", cores, liechtenstein, 9);
    CompareExtraction("generated city (.osm.pbf)", cores, city, 5);
}

// In a child bound to the last core this process may use, before any libosmium
// pool thread exists: the pool's threads keep the affinity they start with, so
// the reader's decoding, the plain read and the projection all share the core.
bool CompareExtractionsOnOneCore(const std::string& liechtenstein) {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return false;
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &cores)) last = cpu;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(1);
        const std::string city = WriteGeneratedCity(200000);
        CompareExtractions(liechtenstein, city, "one core");
        std::remove(city.c_str());
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Looking down from 300 m on the map point of that latitude and longitude.
void RenderFrameTime(const std::string& path, double latitude, double longitude) {
    // A context of its own per extract, as the viewer has one.
    GlContext gl(640, 480);
    if (!gl.Ok()) {
        std::printf("RoadMap::Render: no GL context (run under xvfb-run)\n");
        return;
    }
    ShmObjects shm;
    const DeviceConfig device = shm.Device("roadmap_bench_meta");
    {
        const auto buildStart = std::chrono::steady_clock::now();
        RoadMap map(device, path);
        const double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
        const UtmCoordinates centre = LatLonToUtm(latitude, longitude);
        map.track.currLocation = {static_cast<float>(centre.easting), static_cast<float>(centre.northing)};
        map.viewProjection = glm::perspective(1.0471976f, 640.0f / 240.0f, 0.01f, 1000.0f) *
                             glm::lookAt(glm::vec3(0, 300, 1), glm::vec3(0), glm::vec3(0, 1, 0));
        glViewport(0, 0, 640, 240);
        const auto frame = [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            map.Render();
            glFinish();
        };
        frame();
        std::vector<double> samples;
        for (int repeat = 0; repeat < 30; ++repeat) samples.push_back(SecondsOf(frame));
        const TimeSpread render = SpreadOf(samples);
        std::printf("RoadMap construction (%d ways)  %8.1f ms\n", map.layers[0]->polylineCount, build * 1e3);
        std::printf("RoadMap::Render      (%d ways)  %s per frame, %zu draws (%s)\n", map.layers[0]->polylineCount,
                    Shown(render, 1e3, "ms").c_str(), map.runs.size(),
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }
}

// Resident memory of this process, in MiB.
double ResidentMiB() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0.0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The time to load a map, five times (and, for comparison, to extract its roads alone),
// and what the first keeps resident beyond a map without ways, in a child process so
// that no earlier allocation's freed memory hides what the map takes.
void LoadFigures(const char* label, size_t ways) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return;
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return;
    }
    const std::string path = WriteGeneratedCity(ways);
    const std::string emptyPath = "/tmp/korvane-bench-empty-" + std::to_string(getpid()) + ".osm";
    std::ofstream(emptyPath) << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\"></osm>\n";
    {
        GlContext gl(640, 480);
        ShmObjects shm;
        const DeviceConfig device = shm.Device("roadmap_bench_load");
        if (gl.Ok()) {
            RoadMap empty(device, emptyPath);
            glFinish();
            std::vector<double> loads;
            double more = 0;
            int32_t loaded = 0;
            for (int repeat = 0; repeat < 5; ++repeat) {
                const double before = ResidentMiB();
                const auto start = std::chrono::steady_clock::now();
                RoadMap map(device, path);
                glFinish();
                loads.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                // The first load's, before any freed memory of an earlier map could be reused.
                if (repeat == 0) more = ResidentMiB() - before;
                loaded = map.layers[0]->polylineCount;
            }
            const TimeSpread extract = SpreadOfCalls(3, [&](int) { ExtractRoads(path); });
            std::printf("%-34s %7d ways  load %s (ExtractRoads alone %s)\n", label, loaded,
                        Shown(SpreadOf(loads), 1e3, "ms").c_str(), Shown(extract, 1e3, "ms").c_str());
            std::printf("%-34s %7s       resident %6.1f MiB more than an empty map (%.0f B per way)\n", "", "", more,
                        more * (1 << 20) / loaded);
        }
    }
    std::remove(path.c_str());
    std::remove(emptyPath.c_str());
    std::fflush(stdout);
    _exit(0);
}

}  // namespace

int main() {
    // Shaders are found from the project root, as in the viewer.
    if (chdir(SOURCE_DIR) != 0) return 1;
    std::string liechtenstein;
    try {
        liechtenstein = TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // Before this process has made any GL context or thread, which a forked child could not use.
    LoadFigures("generated city", 200000);
    LoadFigures("generated city of a million ways", 1000000);
    if (!CompareExtractionsOnOneCore(liechtenstein)) {
        std::fprintf(stderr, "the one-core measurement failed\n");
        return 1;
    }
    const std::string city = WriteGeneratedCity(200000);
    CompareExtractions(liechtenstein, city, "all cores");
    RenderFrameTime(liechtenstein, 47.14, 9.52);  // Vaduz
    RenderFrameTime(city, kCityLatitude + 400 * kCityRowDegrees, kCityLongitude + 500 * kCityNodeDegrees);
    std::remove(city.c_str());
    return 0;
}
