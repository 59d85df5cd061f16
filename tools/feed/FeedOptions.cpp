/*
 * Turns the feed's command line into a FeedOptions and produces its usage text, both from the
 * single rule table in Options(). ParseFeedOptions looks up each option word there, takes the next
 * word as its value if the rule has one, and lets the rule store it or set an error. Checks that
 * involve several options run after the loop, so the order of the words doesn't matter. On failure
 * the options read so far stay in the struct, so callers should use it only when the result is
 * true.
 */
#include "tools/feed/FeedOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// One command-line option: adding an option is one entry here and a field in FeedOptions.
struct OptionRule {
    // Compared with the whole word, dashes included, so the value must be a separate word: --rate
    // 5, not --rate=5.
    const char* name;
    // Besides labelling the value in the help and in errors, this decides whether the parser
    // consumes the next word.
    const char* argument;  // nullptr for a flag without a value
    // FeedUsage indents the lines between \n itself, so the text carries no indentation of its
    // own.
    const char* help;
    // Returning false stops the parse, so the rule must set error first. A flag receives an empty
    // value.
    std::function<bool(FeedOptions&, const std::string& value, std::string& error)> apply;
};

// Accepts the text only if strtod consumes it whole: "5x" stops early and "" converts nothing.
// errno is cleared first because strtod sets it on overflow but never resets it. The output is
// written even when the result is false.
bool ParseRate(const std::string& text, double& rate) {
    char* end = nullptr;
    errno = 0;
    rate = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(rate) && rate > 0 && rate <= 1000;
}

// NaN fails both comparisons and infinity fails the upper one, so no separate finite check is
// needed.
bool ParseFieldOfView(const std::string& text, double& degrees) {
    char* end = nullptr;
    errno = 0;
    degrees = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && degrees > 0 && degrees < 180;
}

// Only digits may reach strtoull, which would otherwise skip leading blanks and wrap "-1" round to
// a huge count. Zero is refused, and a number beyond 64 bits is caught through errno.
bool ParseCount(const std::string& text, uint64_t& count) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    count = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 && count > 0;
}

// Splits at the first comma, so a second one stays in the longitude and makes it fail. An
// overflowing number becomes infinite and falls outside the ranges, which is why errno isn't
// consulted.
bool ParseLatLon(const std::string& text, double& latitude, double& longitude) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const std::string lat = text.substr(0, comma);
    const std::string lon = text.substr(comma + 1);
    char* end = nullptr;
    latitude = std::strtod(lat.c_str(), &end);
    // An empty string would pass the end check with the value 0, hence the separate test. The
    // negated range also turns NaN away.
    if (lat.empty() || *end != '\0' || !(latitude >= -80.0 && latitude <= 84.0)) return false;
    longitude = std::strtod(lon.c_str(), &end);
    return !lon.empty() && *end == '\0' && longitude >= -180.0 && longitude <= 180.0;
}

// Built on first use and shared by the parser and the help, which lists the options in this order.
// Rules that append, such as --lidar and --camera, may be repeated; for the ones that assign a
// value, the last wins.
const std::vector<OptionRule>& Options() {
    static const std::vector<OptionRule> options = {
        {"--lidar", "FILE.bin",
         "a KITTI-layout LiDAR frame (float32 x, y, z, reflectance per point); repeat for\n"
         "a sequence, published one per tick and cycled. More than 14976 points are thinned\n"
         "evenly, fewer are padded with empty slots.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.lidarFiles.push_back(v);
             return true;
         }},
        {"--lidar-scene", nullptr,
         "LiDAR frames of a built-in street scene instead of files: road 1.73 m below the\n"
         "sensor, three cars, a building front and a sign post, intensities by material\n"
         "and range.",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.lidarScene = true;
             return true;
         }},
        {"--camera", "IMAGE",
         "an image file for the next camera device (the first --camera is camera 0), resized\n"
         "to the configured width and height and republished every tick. Cameras without\n"
         "an image get a black one.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.cameraImages.push_back(v);
             return true;
         }},
        {"--camera-views", "PHOTO",
         "every camera device's view of one photograph, through the device's R and K by pure\n"
         "rotation: the photograph is taken as a pinhole picture looking along the vehicle's\n"
         "forward axis (see --photo-hfov); what a camera sees beyond it is black. Neighbouring\n"
         "cameras overlap as their calibrations say. Needs one buffer pair per device.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.cameraViewsPhoto = v;
             return true;
         }},
        {"--photo-hfov", "DEG",
         "the horizontal field of view of the --camera-views photograph, more than 0 and less\n"
         "than 180 degrees (default 90).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             // Parsed into a local first, so that photoHfovDegrees is set only by a valid value;
             // the check after the parse loop relies on that to tell whether the option was given.
             double degrees = 0;
             if (ParseFieldOfView(v, degrees)) {
                 o.photoHfovDegrees = degrees;
                 return true;
             }
             error = "--photo-hfov needs degrees in (0, 180), got \"" + v + "\"";
             return false;
         }},
        {"--positions", "FILE",
         "vehicle positions, one \"latitude longitude\" pair in degrees per line (blank lines\n"
         "and lines starting with # are skipped); one published per tick, in order. After\n"
         "the last line no more positions are published: the viewer keeps the last one.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.positionsFile = v;
             return true;
         }},
        {"--rate", "HZ", "ticks per second, more than 0 and at most 1000 (default 10).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParseRate(v, o.rateHz)) return true;
             error = "--rate needs a number of ticks per second in (0, 1000], got \"" + v + "\"";
             return false;
         }},
        {"--frames", "N", "stop after N ticks (default: run until SIGINT or SIGTERM).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParseCount(v, o.frames)) return true;
             error = "--frames needs a positive whole number, got \"" + v + "\"";
             return false;
         }},
        {"--write-map", "FILE",
         "write a synthetic town (a street grid with two primary roads crossing at the\n"
         "centre, residential streets, service alleys, a footway, buildings) as an OSM file\n"
         "in the format its name gives (.osm, .osm.pbf, ...), then exit. Needs no CONFIG.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.mapFile = v;
             return true;
         }},
        {"--map-centre", "LAT,LON", "centre of the --write-map town in degrees (default 47.4979,19.0402).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParseLatLon(v, o.mapLatitude, o.mapLongitude)) return true;
             error = "--map-centre needs LAT,LON in degrees, got \"" + v + "\"";
             return false;
         }},
        {"--clean", nullptr, "remove every shared-memory object the configuration names, then exit.",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.clean = true;
             return true;
         }},
        {"--help", nullptr, "show this text.",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.help = true;
             return true;
         }},
    };
    return options;
}

}  // namespace

// Returns false with a message at the first problem found. Word 0 is the program's name and is
// skipped.
bool ParseFeedOptions(int argc, const char* const argv[], FeedOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h") {
            options.help = true;
            continue;
        }
        // A word without two leading dashes is the configuration file, and there may be only one.
        // With a single dash, -h alone is an option.
        if (word.rfind("--", 0) != 0) {
            if (!options.configPath.empty()) {
                error = "more than one configuration file given: \"" + options.configPath + "\" and \"" + word + "\"";
                return false;
            }
            options.configPath = word;
            continue;
        }
        const OptionRule* rule = nullptr;
        for (const auto& candidate : Options()) {
            if (word == candidate.name) rule = &candidate;
        }
        if (!rule) {
            error = "unknown option " + word + " (see --help)";
            return false;
        }
        std::string value;
        if (rule->argument) {
            if (i + 1 >= argc) {
                error = word + " needs a value: " + rule->argument;
                return false;
            }
            // Advancing i here keeps the value from being examined as a word of its own, so a
            // centre such as -33.9,18.4 works despite its dash.
            value = argv[++i];
        }
        if (!rule->apply(options, value, error)) return false;
    }
    // Help and map writing need no configuration, so they leave before the checks below. --clean
    // does need one and goes through them.
    if (options.help || !options.mapFile.empty()) return true;
    if (options.configPath.empty()) {
        error = "no configuration file given (see --help)";
        return false;
    }
    if (!options.cameraViewsPhoto.empty() && !options.cameraImages.empty()) {
        error = "--camera-views and --camera both give camera images; choose one";
        return false;
    }
    // A field of view without its photograph would have no effect, so it is reported instead of
    // ignored.
    if (options.photoHfovDegrees && options.cameraViewsPhoto.empty()) {
        error = "--photo-hfov describes the --camera-views photograph, which is not given";
        return false;
    }
    if (options.lidarScene && !options.lidarFiles.empty()) {
        error = "--lidar-scene and --lidar both give LiDAR frames; choose one";
        return false;
    }
    return true;
}

// Puts the fixed introduction first, then the rules from Options(), then a note on leftover shared
// memory. The synopsis at the top is written by hand, so a new option has to be added there too.
std::string FeedUsage() {
    std::string text =
        "usage: korvane-feed CONFIG [--lidar FILE.bin... | --lidar-scene]\n"
        "                    [--camera IMAGE... | --camera-views PHOTO [--photo-hfov DEG]]\n"
        "                    [--positions FILE] [--rate HZ] [--frames N]\n"
        "       korvane-feed --clean CONFIG\n"
        "       korvane-feed --write-map FILE [--map-centre LAT,LON]\n"
        "\n"
        "Publishes sensor frames for the korvane viewer in POSIX shared memory, under the\n"
        "names of CONFIG (the viewer's own configuration file). Only the devices given a\n"
        "source are touched. One line per tick goes to standard output.\n"
        "\n";
    for (const auto& rule : Options()) {
        std::string head = std::string("  ") + rule.name + (rule.argument ? std::string(" ") + rule.argument : "");
        text += head + "\n";
        std::string help = rule.help;
        size_t start = 0;
        // Cuts the help at its line breaks and indents the pieces: "a\nb" gives two lines. For the
        // last piece end is npos, so substr takes the rest and the loop must stop before npos + 1
        // wraps to 0.
        while (start < help.size()) {
            const size_t end = help.find('\n', start);
            text += "      " + help.substr(start, end - start) + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    text +=
        "\n"
        "Shared-memory objects stay in /dev/shm after the feed and the viewer exit, so either\n"
        "can restart while the other runs; --clean removes them.\n";
    return text;
}
