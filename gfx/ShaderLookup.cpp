/*
 * Turns a shader name into an ordered list of candidate paths and picks the first that is a
 * regular file. FindShaderFile strips the folder prefix, Candidates builds the list from the
 * environment, the working directory and the executable's place, and the list is returned with the
 * result so that a caller can report where it looked.
 */
#include "gfx/ShaderLookup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

const std::string kShaderFolder = "shaders/";

// Empty when the link cannot be read; Candidates then leaves out the two paths that depend on it.
std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

std::vector<std::string> Candidates(const std::string& file) {
    const char* overrideFolder = std::getenv("KORVANE_SHADER_DIR");
    if (overrideFolder != nullptr && *overrideFolder != '\0') {
        return {(std::filesystem::path(overrideFolder) / file).string()};
    }
    std::vector<std::string> candidates = {kShaderFolder + file};
    const std::filesystem::path executableFolder = ExecutableFolder();
    if (!executableFolder.empty()) {
        candidates.push_back((executableFolder / "shaders" / file).string());
        // The data folder of the prefix the program was installed into, wherever that is.
        candidates.push_back((executableFolder / KORVANE_SHADER_DIR_FROM_BIN / file).lexically_normal().string());
    }
    candidates.push_back((std::filesystem::path(KORVANE_INSTALLED_SHADER_DIR) / file).string());
    // Duplicates are found by comparing text, and the first one keeps its place. A relative and an
    // absolute spelling of one file both stay.
    std::vector<std::string> unique;
    for (const std::string& candidate : candidates) {
        if (std::find(unique.begin(), unique.end(), candidate) == unique.end()) unique.push_back(candidate);
    }
    return unique;
}

}  // namespace

ShaderLookup FindShaderFile(const std::string& name) {
    ShaderLookup lookup;
    // "shaders/point.vert" and "point.vert" both give "point.vert".
    const std::string file = name.rfind(kShaderFolder, 0) == 0 ? name.substr(kShaderFolder.size()) : name;
    lookup.tried = Candidates(file);
    for (const std::string& candidate : lookup.tried) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            lookup.path = candidate;
            break;
        }
    }
    return lookup;
}
