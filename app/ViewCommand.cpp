/*
 * Sorts the words after "view" into a ViewRequest: options with their values, a drive folder or
 * scan paths. Clashes between paths are caught in the loop, and combinations that need the whole
 * command line are checked after it. The first problem found ends the parse, and the request may
 * then be partly filled.
 */
#include "app/ViewCommand.h"

#include <filesystem>

#include "config/Variant.h"

namespace {

// One of these stream folders is enough. The error_code overloads make a missing or unreadable
// path count as no drive instead of throwing, so the parser takes such a path as a scan.
bool IsDrive(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(path, error)) return false;
    for (const char* stream : {"velodyne_points", "oxts", "image_00", "image_01", "image_02", "image_03"}) {
        if (fs::is_directory(fs::path(path) / stream, error)) return true;
    }
    return false;
}

}  // namespace

std::string ViewUsageLine() {
    return std::string("Usage: ") + variant::kProgramName +
           " view FILE... [--map EXTRACT] [--camera IMAGE]... [--positions FILE]";
}

bool ParseViewRequest(int argc, const char* const argv[], ViewRequest& request, std::string& error) {
    // argv[0] is the program and argv[1] the word "view".
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--map" || word == "--camera" || word == "--positions") {
            if (i + 1 >= argc) {
                error = word + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            if (word == "--map") request.mapPath = value;
            // --camera may be repeated and keeps its order; of repeated --map or --positions
            // options the last one counts.
            if (word == "--camera") request.cameraImages.push_back(value);
            if (word == "--positions") request.positionsFile = value;
        } else if (word.rfind("--", 0) == 0) {
            error = "unknown option " + word;
            return false;
        } else if (IsDrive(word)) {
            if (!request.drive.empty() || !request.scans.empty()) {
                error = "\"" + word + "\" is a drive: a drive is opened on its own, without other files";
                return false;
            }
            request.drive = word;
        } else {
            if (!request.drive.empty()) {
                error = "\"" + word + "\" beside the drive \"" + request.drive + "\": a drive is opened on its own";
                return false;
            }
            request.scans.push_back(word);
        }
    }
    if (request.scans.empty() && request.drive.empty()) {
        error = "no scan or drive given";
        return false;
    }
    // Checked after the loop because the options may stand before or after the drive.
    if (!request.drive.empty() && (!request.cameraImages.empty() || !request.positionsFile.empty())) {
        error = "a drive brings its own images and positions: --camera and --positions do not apply";
        return false;
    }
    if (!request.positionsFile.empty() && request.mapPath.empty()) {
        error = "--positions places the roads of --map, which is not given";
        return false;
    }
    return true;
}
