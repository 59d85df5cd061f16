/*
 * Runs one view from request to clean-up. The request becomes a configuration, written to a
 * temporary file whose path both the feed and the viewer receive. The feed starts first; the
 * viewer opens once a frame flag is raised, the feed has ended without error, or the wait has run
 * out. The clean-up run reads the same file, so the file is deleted last.
 */
#include "app/ViewSession.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/FeedProcess.h"
#include "app/ViewCommand.h"
#include "app/ViewConfiguration.h"
#include "app/ViewerRun.h"
#include "config/FreshNames.h"

namespace {

// The configuration file of one view, removed when it goes. Move-only.
class ViewConfigFile {
public:
    explicit ViewConfigFile(const std::string& text) {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/korvane-view-XXXXXX.json";
        // mkstemps fills in the XXXXXX in place and leaves the last 5 characters, ".json", alone,
        // so pattern holds the real file name afterwards.
        const int fd = mkstemps(pattern.data(), 5);
        if (fd < 0) return;
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        // A short write counts as a failure: path stays empty, which makes RunViewCommand give up,
        // and the partial file is removed.
        if (written) {
            path = pattern;
        } else {
            unlink(pattern.c_str());
        }
    }
    ~ViewConfigFile() {
        if (!path.empty()) unlink(path.c_str());
    }
    // The source is cleared because a moved-from string may keep its text, and its destructor
    // would then delete the file the new owner still uses.
    ViewConfigFile(ViewConfigFile&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }
    ViewConfigFile& operator=(ViewConfigFile&&) = delete;
    ViewConfigFile(const ViewConfigFile&) = delete;
    ViewConfigFile& operator=(const ViewConfigFile&) = delete;

    // Empty when the file could not be written.
    const std::string& Path() const { return path; }

private:
    std::string path;
};

bool FlagRaised(const std::string& name) {
    const int fd = shm_open(("/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0) return false;
    int32_t flag = 0;
    // An object still too short for an int32 reads fewer than 4 bytes and counts as not raised,
    // just like one that does not exist yet.
    const bool raised = pread(fd, &flag, sizeof flag, 0) == sizeof flag && flag != 0;
    close(fd);
    return raised;
}

// Until the feed has published a first frame under one of the configuration's flags, or
// has ended (reading its input failed), or 20 s have passed; false when it ended with an error.
bool FeedPublishes(const nlohmann::json& config, FeedProcess& feed) {
    std::vector<std::string> flags;
    for (const char* section : {"lidar", "camera", "map"}) {
        if (config.contains(section)) flags.push_back(config[section]["flag_name"].get<std::string>());
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& flag : flags) {
            if (FlagRaised(flag)) return true;
        }
        // An exit code of 0 lets the viewer open even though no flag was seen; another code stops
        // the view.
        if (const std::optional<int> code = feed.Ended()) return *code == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Running out of time is not an error: the viewer opens anyway.
    return true;
}

// The configuration of a drive from its calibration; without one, LiDAR and positions only.
nlohmann::json DriveConfiguration(const ViewRequest& request, const std::string& prefix, const Console& console) {
    const std::string map = request.mapPath.empty() ? "-" : std::filesystem::absolute(request.mapPath).string();
    // The feed program prints the configuration as JSON. It is not given prefix, so only the
    // fallback below uses that; "-" stands for no map, whose section is then erased.
    const FeedOutput made = RunFeedForOutput({"--kitti-config", request.drive, map});
    if (made.exitCode != 0) {
        console.Error("korvane view: the drive is shown without cameras");
        return ScanViewConfiguration(request, prefix);
    }
    nlohmann::json config = nlohmann::json::parse(made.out);
    if (request.mapPath.empty()) config.erase("map");
    return config;
}

// A drive takes precedence: with one set, scans, images and positions are not passed on. Otherwise
// the configuration path comes first and each file follows its own option, so two scans give
// CONFIG --lidar A --lidar B.
std::vector<std::string> FeedArguments(const ViewRequest& request, const std::string& configPath) {
    if (!request.drive.empty()) return {"--kitti", request.drive, configPath, "--loop"};
    std::vector<std::string> args = {configPath};
    for (const std::string& scan : request.scans) args.insert(args.end(), {"--lidar", scan});
    for (const std::string& image : request.cameraImages) args.insert(args.end(), {"--camera", image});
    if (!request.positionsFile.empty()) args.insert(args.end(), {"--positions", request.positionsFile});
    return args;
}

}  // namespace

int RunViewCommand(int argc, const char* const argv[], const Console& console) {
    ViewRequest request;
    std::string error;
    if (!ParseViewRequest(argc, argv, request, error)) {
        console.Error("korvane view: " + error + "\n" + ViewUsageLine());
        return 1;
    }
    const std::string prefix = FreshNamePrefix("view");
    nlohmann::json config;
    try {
        config = request.drive.empty() ? ScanViewConfiguration(request, prefix)
                                       : DriveConfiguration(request, prefix, console);
    } catch (const std::exception& e) {
        console.Error(std::string("korvane view: ") + e.what());
        return 1;
    }
    const ViewConfigFile file(config.dump(2) + "\n");
    if (file.Path().empty()) {
        console.Error("korvane view: cannot write a configuration file in the temporary folder");
        return 1;
    }
    console.Line("korvane view: configuration " + file.Path());
    int code = 1;
    {
        // feed lives only in this block, so it is destroyed before the clean-up run below; file,
        // declared outside, is still on disk for that run and is deleted on return.
        FeedProcess feed(FeedArguments(request, file.Path()));
        if (!feed.Started()) {
            console.Error("korvane view: cannot start " + FeedProgramPath());
        } else if (!FeedPublishes(config, feed)) {
            console.Error("korvane view: korvane-feed ended with exit code " + std::to_string(*feed.Ended()));
        } else {
            const char* viewerArgv[] = {argv[0], file.Path().c_str()};
            code = RunViewer(2, viewerArgv, console);
        }
    }
    // The feed has stopped: every name of the configuration goes.
    RunFeedForOutput({"--clean", file.Path()});
    return code;
}
