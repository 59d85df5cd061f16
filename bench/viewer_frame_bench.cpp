// The viewer's frame with four 1920 x 1200 cameras streaming at 10 Hz (korvane-feed
// --camera-views in a second process, with the synthetic LiDAR street), on a real
// context: update and draw of the whole application, finished with glFinish, frames
// paced at 60 Hz. Once with the images read and uploaded inside the frame (no upload
// context), once streamed by the upload thread on a shared context, as the viewer runs.
// Prints the median, 95th percentile and worst frame of each and p95 / median.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/SdlSharedContext.h"
#include "app/ViewerApp.h"
#include "bench/TimeSpread.h"
#include "formats/CameraImageFormat.h"
#include "support/TestData.h"
#include "tools/feed/sources/cameras/CameraView.h"

extern char** environ;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr int kFrames = 300;

// Writes the one configuration that the feed and both viewers read, so that they agree on the
// image size and the names of the shared objects. All names start with `stem`, which holds the
// process id, so that benches running side by side do not share buffers.
std::string WriteConfig(const std::string& stem, const std::string& mapPath) {
    // The focal length in pixels for a 30 degree horizontal view: 960 / tan(15 degrees) is about
    // 3583.
    const float f = static_cast<float>((kWidth / 2.0) / std::tan(15.0 * M_PI / 180.0));
    nlohmann::json devices = nlohmann::json::array();
    // The cameras are 18 degrees apart and each sees 30, so neighbours overlap by 12 degrees and
    // the four together span 84.
    const double yaws[4] = {27, 9, -9, -27};
    for (int i = 0; i < 4; ++i) {
        const std::string pair = stem + "-cam" + std::to_string(i);
        devices.push_back({{"buffer_names", {pair + "a", pair + "b"}},
                           {"R", TurnedCameraRotation(yaws[i], 10)},
                           {"t", {0, 0, 0}},
                           {"K", {f, 0, kWidth / 2.0, 0, f, kHeight / 2.0, 0, 0, 1}}});
    }
    nlohmann::json document;
    document["map"] = {
        {"path", mapPath}, {"flag_name", stem + "-meta-flag"}, {"buffer_names", {stem + "-meta-a", stem + "-meta-b"}}};
    document["lidar"] = {{"flag_name", stem + "-lidar-flag"}, {"buffer_names", {stem + "-lidar-a", stem + "-lidar-b"}}};
    document["camera"] = {
        {"width", kWidth}, {"height", kHeight}, {"flag_name", stem + "-cam-flag"}, {"devices", devices}};
    const std::string path = "/tmp/" + stem + ".json";
    std::ofstream(path) << document.dump(2);
    return path;
}

// Starts a program with its standard output discarded, so that its lines do not mix with the
// printed figures; its standard error stays that of the bench. Returns the process id, which the
// caller must wait for, or -1 on failure. posix_spawn does not search PATH, so args[0] must be a
// path.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers refer to the strings in `args`, which outlive the call. The cast is there
    // because posix_spawn's signature wants char*.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn reports failure by its return value, and the pid may then be unspecified, so it
    // is set back to -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// `arrival` is the spread over those frames of `all` in which new camera images came in, and
// `arrivals` is their number.
struct Figures {
    TimeSpread all, arrival;
    int arrivals = 0;
};

// Runs kFrames paced frames.
Figures Run(ViewerApp& app) {
    std::vector<double> all, arrival;
    const auto period = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        std::this_thread::sleep_until(next);
        // The deadline advances by a fixed period from the start, not from the end of the last
        // frame, so sleeping adds no drift. After an overlong frame the next deadlines may have
        // passed already, and frames then follow without a pause until the schedule is caught up.
        next += period;
        const double seconds = SecondsOf([&] {
            // A fixed step instead of the measured time gives every run the same camera movement,
            // however fast its frames are.
            app.AdvanceCamera(0.016f);
            app.Update();
            app.Draw();
            glFinish();
        });
        all.push_back(seconds);
        // Asked right after the frame, while the answer still belongs to it. 300 frames at 60 Hz
        // last about 5 s, so at 10 Hz some 50 of them should bring new images.
        if (app.CameraPanorama().ImagesArrived()) arrival.push_back(seconds);
    }
    return {SpreadOf(all), SpreadOf(arrival), static_cast<int>(arrival.size())};
}

// A viewer on `config`, warmed up for 60 frames, then measured.
std::optional<Figures> Measure(const std::string& config, const SharedGlContextMaker& uploads, std::string& console) {
    const char* argv[] = {"korvane", config.c_str()};
    std::ostringstream lines;
    // Standard output is collected in `lines` while the viewer lives. The inner block destroys the
    // viewer before the old buffer is put back, so output from its destructor is caught as well,
    // and its resources are released before the next measurement builds another viewer on the same
    // context.
    std::streambuf* const kept = std::cout.rdbuf(lines.rdbuf());  // the start-up estimation's lines
    std::optional<Figures> figures;
    {
        ViewerApp app(2, argv);
        // If Init fails, `figures` stays empty and the collected text, handed back through
        // `console`, is what main prints as the reason.
        if (app.Init(uploads)) {
            app.Resize(640, 480);
            for (int frame = 0; frame < 60; ++frame) {
                app.Update();
                app.Draw();
                glFinish();
            }
            figures = Run(app);
        }
    }
    std::cout.rdbuf(kept);
    console = lines.str();
    return figures;
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s (run under xvfb-run)\n", SDL_GetError());
        return 1;
    }
    // The attributes must be set before the window is created, because SDL chooses the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    // In a core profile, older GLEW versions miss entry points unless this is set before glewInit.
    glewExperimental = GL_TRUE;
    if (context == nullptr || glewInit() != GLEW_OK) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    // glewInit can leave an error behind in a core profile; the queue is emptied so that a later
    // glGetError does not report it.
    while (glGetError() != GL_NO_ERROR) {
    }

    const std::string stem = "korvane-frame-bench-" + std::to_string(getpid());
    std::string mapPath, photo;
    // Both paths are resolved before the configuration is written and the feed is started, so a
    // failure here leaves neither a file nor a child process behind.
    try {
        mapPath = TestDataPath("osm/West-Oakland.osm.bz2");
        photo = TestDataPath("images/park-4000x3000.jpg");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const std::string config = WriteConfig(stem, mapPath);
    const pid_t feed = Spawn({FEED_BIN, config, "--lidar-scene", "--camera-views", photo, "--rate", "10"});
    if (feed < 0) {
        std::fprintf(stderr, "cannot start %s\n", FEED_BIN);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the feed renders its views, then streams
    std::string console;
    // An empty maker means no upload context: the images are read and uploaded inside the frame.
    const std::optional<Figures> inFrame = Measure(config, {}, console);
    // The second viewer is measured only if the first one started. `streamed` therefore implies
    // `inFrame`, which is why the report below tests `streamed` alone before dereferencing both.
    const std::optional<Figures> streamed =
        inFrame ? Measure(
                      config, [window] { return MakeSdlSharedContext(window); }, console)
                : std::nullopt;
    int result = 0;
    if (!streamed) {
        std::fprintf(stderr, "the viewer did not start:\n%s\n", console.c_str());
        result = 1;
    } else {
        std::printf("viewer frame, 4 cameras of %d x %d at 10 Hz, %d frames paced at 60 Hz, 640 x 480:\n", kWidth,
                    kHeight, kFrames);
        // Both labels are 30 characters long, the second by its trailing space, and the second
        // printf pads by the same 30 so that the columns line up.
        for (const auto& [label, f] : {std::pair{"read and uploaded in the frame", *inFrame},
                                       std::pair{"streamed by the upload thread ", *streamed}}) {
            std::printf("  %s  every frame %s  p95/median %.2f\n", label, Shown(f.all, 1e3, "ms").c_str(),
                        f.all.p95 / f.all.median);
            std::printf("  %*s  new images  %s  (%d frames)\n", 30, "", Shown(f.arrival, 1e3, "ms").c_str(),
                        f.arrivals);
        }
    }
    // The feed must have ended before the instance with --clean runs on the same configuration,
    // and the configuration file is needed until that one has finished too. Waiting also reaps
    // both children.
    kill(feed, SIGTERM);
    waitpid(feed, nullptr, 0);
    const pid_t clean = Spawn({FEED_BIN, config, "--clean"});
    if (clean > 0) waitpid(clean, nullptr, 0);
    unlink(config.c_str());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return result;
}
