// ExtractRoads against a plain libosmium read of the same file with only the
// node-location handler (same index), measured in the same run, on the largest
// real extract and on a generated city of 200 000 ways; and the time of one
// RoadMap::Render of that city on the current GL driver (Mesa under Xvfb here).
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <osmium/builder/attr.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/dummy.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/visitor.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/MedianTime.h"
#include "roadmap/RoadExtract.h"
#include "roadmap/RoadMap.h"
#include "support/TestData.h"

namespace {

size_t PlainLocationRead(const std::string& path) {
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    using Negative = osmium::index::map::Dummy<osmium::unsigned_object_id_type, osmium::Location>;
    osmium::io::Reader reader{path, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
    Index index;
    osmium::handler::NodeLocationsForWays<Index, Negative> locations{index};
    osmium::apply(reader, locations);
    return index.size();
}

// A street grid around Budapest: rows of nodes 10 m apart, each way five nodes
// along a row, road classes in turn, written sorted (nodes, then ways) as PBF.
std::string WriteCity(size_t ways) {
    const std::string path = "/tmp/korvane-bench-city-" + std::to_string(getpid()) + ".osm.pbf";
    const size_t waysPerRow = 250;
    const size_t nodesPerRow = waysPerRow * 4 + 1;
    const size_t rows = (ways + waysPerRow - 1) / waysPerRow;
    const char* const classes[] = {"primary", "residential", "footway", "service", "tertiary", "motorway"};
    osmium::io::Header header;
    header.set("generator", "korvane roadmap_bench");
    osmium::io::Writer writer{path, header, osmium::io::overwrite::allow};
    using namespace osmium::builder::attr;
    osmium::memory::Buffer buffer{1 << 20, osmium::memory::Buffer::auto_grow::yes};
    const auto flush = [&] {
        if (buffer.committed() > (1 << 19)) {
            writer(std::move(buffer));
            buffer = osmium::memory::Buffer{1 << 20, osmium::memory::Buffer::auto_grow::yes};
        }
    };
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < nodesPerRow; ++c) {
            const double lat = 47.45 + r * 0.00009;
            const double lon = 19.0 + c * 0.000133;
            osmium::builder::add_node(buffer, _id(static_cast<osmium::object_id_type>(r * nodesPerRow + c + 1)),
                                      _version(1), _location(lon, lat));
            flush();
        }
    }
    for (size_t w = 0; w < ways; ++w) {
        const size_t r = w / waysPerRow;
        const size_t first = r * nodesPerRow + (w % waysPerRow) * 4 + 1;
        std::vector<osmium::object_id_type> refs;
        for (size_t k = 0; k < 5; ++k) refs.push_back(static_cast<osmium::object_id_type>(first + k));
        osmium::builder::add_way(buffer, _id(static_cast<osmium::object_id_type>(w + 1)), _version(1), _nodes(refs),
                                 _tag("highway", classes[w % 6]));
        flush();
    }
    writer(std::move(buffer));
    writer.close();
    return path;
}

void CompareExtraction(const char* label, const std::string& path, int repeats) {
    size_t ways = 0;
    const double plain = MedianSeconds(repeats, [&](int) { PlainLocationRead(path); });
    const double extract = MedianSeconds(repeats, [&](int) { ways = ExtractRoads(path).polylines.size(); });
    std::printf("%-34s %7zu ways  plain read %8.1f ms  ExtractRoads %8.1f ms  ratio %.2f\n", label, ways, plain * 1e3,
                extract * 1e3, extract / plain);
}

// Hidden window with a 3.3 core context, as the viewer asks for.
struct Context {
    Context() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window != nullptr) context = SDL_GL_CreateContext(window);
        glewExperimental = GL_TRUE;
        if (context != nullptr && glewInit() != GLEW_OK) context = nullptr;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    ~Context() {
        if (context != nullptr) SDL_GL_DeleteContext(context);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

void RenderFrameTime(const std::string& path) {
    // A context of its own per extract, as the viewer has one.
    Context gl;
    if (gl.context == nullptr) {
        std::printf("RoadMap::Render: no GL context (run under xvfb-run)\n");
        return;
    }
    const std::string stem = "korvane-bench-meta-" + std::to_string(getpid());
    DeviceConfig device{
        std::wstring(stem.begin(), stem.end()) + L"-flag",
        {{std::wstring(stem.begin(), stem.end()) + L"-0", std::wstring(stem.begin(), stem.end()) + L"-1"}}};
    {
        const auto buildStart = std::chrono::steady_clock::now();
        RoadMap map(device, path);
        const double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
        // Looking down on the middle of the city from 300 m.
        map.track.currLocation = map.layers[0]->polylines[map.layers[0]->polylines.size() / 2][0];
        map.viewProjection = glm::perspective(1.0471976f, 640.0f / 240.0f, 0.01f, 1000.0f) *
                             glm::lookAt(glm::vec3(0, 300, 1), glm::vec3(0), glm::vec3(0, 1, 0));
        glViewport(0, 0, 640, 240);
        const auto frame = [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            map.Render();
            glFinish();
        };
        frame();
        const double render = MedianSeconds(9, [&](int) { frame(); });
        std::printf("RoadMap construction (%d ways)  %8.1f ms\n", map.layers[0]->polylineCount, build * 1e3);
        std::printf("RoadMap::Render      (%d ways)  %8.2f ms per frame (%s)\n", map.layers[0]->polylineCount,
                    render * 1e3, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }
    for (const std::wstring& name : {device.flagName, device.bufferPairs[0].first, device.bufferPairs[0].second})
        shm_unlink(("/" + std::string(name.begin(), name.end())).c_str());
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
    CompareExtraction("liechtenstein-2013-08-03.osm.pbf", liechtenstein, 9);
    const std::string city = WriteCity(200000);
    CompareExtraction("generated city (.osm.pbf)", city, 5);
    RenderFrameTime(liechtenstein);
    RenderFrameTime(city);
    std::remove(city.c_str());
    return 0;
}
