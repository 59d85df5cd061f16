#include "support/TessmarWorkDir.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

std::string MakeTempDir() {
    std::string pattern = "/tmp/tessmar-wd-" + std::to_string(getpid()) + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

TessmarWorkDir::TessmarWorkDir(const std::string& extract) : path(MakeTempDir()) {
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::absolute(std::string(SOURCE_DIR) + "/shaders"), path + "/shaders");
    fs::create_symlink(fs::absolute(fs::path(SOURCE_DIR) / extract), path + "/G:\\Budapest.osm.pbf");
    for (const char* name : {"meta_flag", "meta_0", "meta_1"})
        if (!fs::exists(std::string("/dev/shm/") + name)) metadataToRemove.push_back(name);
}

TessmarWorkDir::~TessmarWorkDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
    for (const std::string& name : metadataToRemove) shm_unlink(("/" + name).c_str());
}

std::vector<std::string> TessmarWorkDir::Command(const std::vector<std::string>& programAndArgs) const {
    std::vector<std::string> command = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", path};
    command.insert(command.end(), programAndArgs.begin(), programAndArgs.end());
    return command;
}
