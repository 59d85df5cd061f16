/*
 * Turns the first command-line argument into a request and builds the usage, help and version
 * texts. ReadCommandLine only classifies: it prints nothing and opens no file, so acting on the
 * result is left to the caller. The texts are returned as strings; the help takes its key list
 * from KeyTable, so a changed row there shows up here by itself.
 */
#include "app/CommandLine.h"

#include <cstring>
#include <iomanip>
#include <sstream>

#include "app/KeyTable.h"
#include "config/Variant.h"
#include "config/Version.h"

CommandLineRequest ReadCommandLine(int argc, const char* const argv[]) {
    if (argc < 2) return CommandLineRequest::kNoConfiguration;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return CommandLineRequest::kHelp;
    if (std::strcmp(argv[1], "--version") == 0) return CommandLineRequest::kVersion;
    if (std::strcmp(argv[1], "view") == 0) return CommandLineRequest::kView;
    // Anything else counts as a configuration path, even a misspelt option: --hlep gives kRun, and
    // so does ./view, which is not the exact word view.
    return CommandLineRequest::kRun;
}

std::string UsageLine() {
    return std::string("Usage: ") + variant::kProgramName + " CONFIG.json  (" + variant::kProgramName +
           " --help for more)";
}

std::string HelpText() {
    std::ostringstream text;
    text << "Usage: " << variant::kProgramName << " CONFIG.json\n"
         << "       " << variant::kProgramName
         << " view FILE... [--map EXTRACT] [--camera IMAGE]... [--positions FILE]\n"
         << "Shows a vehicle's LiDAR point cloud, camera panorama and road map, read from shared memory\n"
         << "under the names that the JSON configuration gives. `view` opens scans (.bin, .pcd, .ply,\n"
         << "folders of them) or a KITTI drive at once: it writes a configuration with fresh names,\n"
         << "runs korvane-feed on the files beside the viewer and removes both and the names at the end.\n\n"
         << "  --help, -h   this text\n"
         << "  --version    the version\n\n"
         << "Keys:\n";
    for (const KeyBinding& binding : KeyTable()) {
        // setw pads only the next item, so each row sets it again; keys longer than 14 characters
        // would not be cut but would push their effect to the right.
        text << "  " << std::left << std::setw(14) << binding.keys << binding.effect << "\n";
    }
    text << "\nShaders are read from shaders/ under the working directory, else from shaders/ next to\n"
         << "the program, else from the installed data folder; KORVANE_SHADER_DIR overrides all three.";
    return text.str();
}

std::string VersionLine() {
    return std::string(variant::kProgramName) + " " + kKorvaneVersion;
}
