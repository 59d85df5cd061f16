/*
 * Prepares two temporary directories, one to work in and one to stand in for /dev/shm, and builds
 * the command line that runs a program between them. The caller starts that command itself;
 * HoldsObject then looks into the second directory from outside the namespace.
 */
#include "support/TessmarWorkDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "config/Variant.h"
#include "support/TestData.h"

namespace {

std::string MakeTempDir(const std::string& parent) {
    std::string pattern = parent + "/tessmar-wd-" + std::to_string(getpid()) + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

TessmarWorkDir::TessmarWorkDir(const std::string& extract)
    : extractPath(TestDataPath(extract)), path(MakeTempDir("/tmp")), shmPath(MakeTempDir("/dev/shm")) {
    namespace fs = std::filesystem;
    // The link target is made absolute because a relative one would be resolved from the temporary
    // directory.
    fs::create_directory_symlink(fs::absolute(std::string(SOURCE_DIR) + "/shaders"), path + "/shaders");
    fs::create_symlink(extractPath, path + "/" + variant::kFixedMapPath);
}

TessmarWorkDir::~TessmarWorkDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
    if (!shmPath.empty()) std::filesystem::remove_all(shmPath, ignored);
}

std::vector<std::string> TessmarWorkDir::Command(const std::vector<std::string>& programAndArgs) const {
    // An unprivileged user namespace gives the right to bind-mount over /dev/shm.
    std::vector<std::string> command = {"/usr/bin/unshare",
                                        "--mount",
                                        "--map-root-user",
                                        "/bin/sh",
                                        "-c",
                                        "mount --bind \"$1\" /dev/shm && cd \"$0\" && shift && exec \"$@\"",
                                        path,
                                        shmPath};
    // After `sh -c` and its script, path becomes $0 and shmPath $1. The shift drops shmPath, which
    // leaves "$@" as the program and its arguments. A relative program path is resolved after the
    // cd, inside the working directory.
    command.insert(command.end(), programAndArgs.begin(), programAndArgs.end());
    return command;
}

bool TessmarWorkDir::HoldsObject(const std::wstring& name) const {
    return std::filesystem::exists(shmPath + "/" + std::string(name.begin(), name.end()));
}
