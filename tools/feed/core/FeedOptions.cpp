/*
 * Turns the command line into a FeedOptions by looking words up in one table of rules, which also
 * supplies the option list of the help text. A rule's function checks its own value and stores it;
 * conflicts between options are looked for only after the whole line has been read, so the order
 * of the options does not affect them. Those later checks mostly tell that an option was given by
 * its field differing from the default, so a default and the checks that compare with it must
 * change together. The first fault ends the parse, with earlier values already stored.
 */
#include "tools/feed/core/FeedOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "tools/feed/sources/velodyne/VelodyneModel.h"

namespace {

// One command-line option: adding an option is one entry here and a field in FeedOptions.
struct OptionRule {
    // Compared whole with the word on the command line, so it includes the leading dashes.
    const char* name;
    const char* argument;  // nullptr for a flag without a value
    // Line breaks inside the text are kept by FeedUsage, which indents each line; the text itself
    // carries no indentation.
    const char* help;
    // Stores the value, or returns false with `error` set. The value is empty for a flag and for
    // an optional value that was left out.
    std::function<bool(FeedOptions&, const std::string& value, std::string& error)> apply;
    // The value may be left out; it is the next word only when that holds a ':'.
    bool optionalValue = false;
};

// errno is cleared first because strtod sets it only on a range error and leaves an old value
// standing otherwise. Together with the two tests on `end` this refuses "1e999", "10hz" and an
// empty text. 1000 passes and 0 does not. `rate` is overwritten even when the text is refused.
bool ParseRate(const std::string& text, double& rate) {
    char* end = nullptr;
    errno = 0;
    rate = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(rate) && rate > 0 && rate <= 1000;
}

// No separate finiteness test is needed: infinity fails the upper bound and NaN fails both
// comparisons. Both ends are open because a pinhole picture has no width at 0 degrees and an
// unbounded one at 180.
bool ParseFieldOfView(const std::string& text, double& degrees) {
    char* end = nullptr;
    errno = 0;
    degrees = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && degrees > 0 && degrees < 180;
}

// A finite number in [low, high].
bool ParseNumber(const std::string& text, double low, double high, double& number) {
    // Both bounds are included, so a caller that needs an open end has to test it again, as
    // --speed does for 0 and --velodyne-cut for 360. `number` is overwritten even on failure.
    // strtod's other notations pass too, so "1e2" is 100.
    char* end = nullptr;
    errno = 0;
    number = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(number) && number >= low &&
           number <= high;
}

// Since the text goes through ParseNumber, "2368.0" passes as 2368, while "2368.5" fails the
// comparison with its floor. The range check comes before the cast, which therefore cannot wrap:
// 65536 is refused rather than becoming 0. `port` keeps its value on failure.
bool ParsePort(const std::string& text, bool zeroAllowed, uint16_t& port) {
    double number = 0;
    if (!ParseNumber(text, zeroAllowed ? 0 : 1, 65535, number) || number != std::floor(number)) return false;
    port = static_cast<uint16_t>(number);
    return true;
}

// [ADDR:]PORT, the address 0.0.0.0 (every interface) when not given.
bool ParseEndpoint(const std::string& text, std::string& address, uint16_t& port) {
    // The last colon splits the text, so "2368" alone takes the default address, while ":2368" has
    // an empty address and is refused. Port 0 is refused as well, which leaves 0 in the options
    // free to mean that no live port was asked for.
    const size_t colon = text.rfind(':');
    address = colon == std::string::npos ? "0.0.0.0" : text.substr(0, colon);
    return !address.empty() && ParsePort(colon == std::string::npos ? text : text.substr(colon + 1), false, port);
}

// The digit test comes first because strtoull accepts a sign and would wrap "-1" to a huge count;
// errno then catches numbers beyond 64 bits. 0 is refused because in FeedOptions it means running
// without an end.
bool ParseCount(const std::string& text, uint64_t& count) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    count = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 && count > 0;
}

// Splits at the first comma, so a third number stays in the longitude's text and fails there:
// "47.5,19,0" leaves "19,0", where strtod stops at the comma. The latitude may already be
// overwritten when the longitude is refused.
bool ParseLatLon(const std::string& text, double& latitude, double& longitude) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    const std::string lat = text.substr(0, comma);
    const std::string lon = text.substr(comma + 1);
    char* end = nullptr;
    latitude = std::strtod(lat.c_str(), &end);
    // The range is written as a negated "inside" test so that NaN, which fails both comparisons,
    // is refused; testing for "below or above" would let it through. Emptiness needs its own test
    // because strtod on an empty text leaves `end` at the terminator, which looks like a complete
    // number.
    if (lat.empty() || *end != '\0' || !(latitude >= -80.0 && latitude <= 84.0)) return false;
    longitude = std::strtod(lon.c_str(), &end);
    return !lon.empty() && *end == '\0' && longitude >= -180.0 && longitude <= 180.0;
}

// LAT,LON[,LAT,LON...]: whole pairs, each a position on the globe.
bool ParseRoute(const std::string& text, std::vector<double>& route) {
    // A repeated --route therefore replaces the earlier one instead of extending it.
    route.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double number = 0;
        // An even count so far means that a latitude comes next. After 47.5,19.0 the size is 2, so
        // the third number is held to -80 to 84, and the fourth to -180 to 180.
        const bool latitude = route.size() % 2 == 0;
        // A doubled or trailing comma gives an empty word, which ParseNumber refuses, so such a
        // route fails here and not at the pair count.
        if (!ParseNumber(word, latitude ? -80 : -180, latitude ? 84 : 180, number)) return false;
        route.push_back(number);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // An odd count is a latitude without its longitude: 47.5,19.0,47.6 has three numbers and is
    // refused.
    return route.size() % 2 == 0;
}

// Built on the first call and kept for the life of the program, so the parser may hold a pointer
// to an entry. The order here is the order of the help text. Names must be unique: the parser's
// search keeps the last match.
const std::vector<OptionRule>& Options() {
    static const std::vector<OptionRule> options = {
        {"--lidar", "FILE|FOLDER",
         "a LiDAR frame: a KITTI-layout .bin (float32 x, y, z, reflectance per point), a .pcd\n"
         "(ascii, binary, binary_compressed) or a .ply (ascii, binary) with x, y, z and an\n"
         "optional intensity; a folder gives all such files in name order. Repeat for a\n"
         "sequence, published one per tick and cycled. More points than a frame holds\n"
         "(lidar.points, 14976 by default) are thinned evenly, fewer are padded with empty\n"
         "slots.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             // Appended, so repeats build up a sequence in the order given. Options that assign
             // their field instead keep only the last value when repeated.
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
             // The place in this list decides which camera gets the image, so the order of the
             // --camera options matters.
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
             // Parsed into a local first, because the optional being set is what later shows that
             // --photo-hfov was given, even when the value equals the default of 90.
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
             // Parsed straight into the field, so a refused value may be left there; the false
             // return then ends the whole parse.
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
        {"--intensity-scale", "S",
         "multiply every LiDAR intensity by S (for example 0.00392 for scans recorded in\n"
         "0-255, which the viewer's 0-1 colouring would show saturated).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             double scale;
             // ParseNumber includes its bounds, so a small positive lower bound is used to keep 0
             // out. Both bounds fit a float, so the cast below neither overflows nor turns a tiny
             // scale into 0. With 0.00392 an intensity of 255 becomes about 1.
             if (ParseNumber(v, 1e-9, 1e9, scale)) {
                 o.intensityScale = static_cast<float>(scale);
                 return true;
             }
             error = "--intensity-scale needs a positive number, got \"" + v + "\"";
             return false;
         }},
        {"--kitti", "DRIVE_DIR",
         "replay a KITTI raw drive (velodyne_points, image_00 ... image_03, oxts, each with\n"
         "data/ and timestamps.txt) into CONFIG's devices, every stream at its recorded\n"
         "times. Space pauses and resumes, . steps one frame while paused.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.kittiDrive = v;
             return true;
         }},
        {"--velodyne-pcap", "FILE",
         "replay the Velodyne data packets of a capture (pcap, through libpcap) at the\n"
         "capture's times: VLP-16, Puck Hi-Res, VLP-32C, HDL-32E, HDL-64E, every return mode,\n"
         "one LiDAR frame per revolution; $GPRMC of the position packets become the vehicle\n"
         "metadata. Space pauses and resumes, . steps one frame while paused.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.velodynePcap = v;
             return true;
         }},
        {"--velodyne-udp", "[ADDR:]PORT",
         "receive a Velodyne's data packets live on this UDP port (the sensor's default is\n"
         "2368) of ADDR (default every interface); each revolution is published as it ends.",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParseEndpoint(v, o.velodyneUdpAddress, o.velodyneUdpPort)) return true;
             error = "--velodyne-udp needs [ADDR:]PORT with a port from 1 to 65535, got \"" + v + "\"";
             return false;
         }},
        {"--velodyne-model", "NAME",
         "vlp16, puck-hi-res, vlp32c, hdl32e or hdl64e: the model, instead of the product\n"
         "byte of the packets (the HDL-64E's carry none).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             // The name is looked up here only to refuse a misspelling at once; what is kept is
             // the text, not the model found.
             if (ModelFromName(v)) {
                 o.velodyneModel = v;
                 return true;
             }
             error = "--velodyne-model: unknown model \"" + v + "\" (vlp16, puck-hi-res, vlp32c, hdl32e, hdl64e)";
             return false;
         }},
        {"--velodyne-calibration", "FILE", "the HDL-64E's per-laser calibration (YAML, a `lasers` list).",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.velodyneCalibration = v;
             return true;
         }},
        {"--velodyne-cut", "DEG",
         "end each revolution at this azimuth, 0 to below 360 degrees clockwise from ahead\n"
         "(default 0: where the azimuth wraps).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             // ParseNumber lets 360 itself through, so the second test opens the upper end: 359.9
             // passes and 360 is refused.
             if (ParseNumber(v, 0, 360, o.velodyneCutDegrees) && o.velodyneCutDegrees < 360) return true;
             error = "--velodyne-cut needs degrees from 0 to below 360, got \"" + v + "\"";
             return false;
         }},
        {"--velodyne-port", "PORT", "of a capture, the data packets' UDP port (default 2368).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             // Port 0 is refused here but accepted for --velodyne-position-port, where it means
             // that there is none.
             if (ParsePort(v, false, o.velodyneDataPort)) return true;
             error = "--velodyne-port needs a port from 1 to 65535, got \"" + v + "\"";
             return false;
         }},
        {"--velodyne-position-port", "PORT",
         "the position packets' UDP port (default 8308; 0: none), live and in a capture.",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParsePort(v, true, o.velodynePositionPort)) return true;
             error = "--velodyne-position-port needs a port from 0 to 65535, got \"" + v + "\"";
             return false;
         }},
        {"--video", "SOURCE",
         "a camera from a video device (/dev/videoN, V4L2) or a video file, through OpenCV; repeat\n"
         "for the cameras in the configuration's order. Files play at their frame rate with the\n"
         "replay controls (--loop, --start, --speed, Space, .) when no device is among them; a\n"
         "camera that stops delivering keeps its last image.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             // Kept in the order given, which is the order of the cameras; files and devices share
             // the one list and are told apart later by VideoFromDevice.
             o.videoSources.push_back(v);
             return true;
         }},
        {"--nmea", "SOURCE",
         "a GPS receiver speaking NMEA 0183 (GGA, RMC positions; HDT, VTG headings): a serial\n"
         "device (/dev/ttyUSB0, read raw at --baud), tcp://HOST:PORT, udp://[ADDR:]PORT, or a\n"
         "file replayed at its sentences' times. Each fix is published as it comes.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.nmeaSource = v;
             return true;
         }},
        {"--baud", "N", "the serial NMEA device's speed: 4800 (default), 9600, ... 230400.",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             double baud = 0;
             // The text is compared as a number with each listed speed, so "9600.0" is taken as
             // 9600, while 9601 matches none and falls through to the error. The field gets the
             // listed integer, not the parsed double.
             for (int speed : {4800, 9600, 19200, 38400, 57600, 115200, 230400}) {
                 if (ParseNumber(v, 1, 1e7, baud) && baud == speed) {
                     o.baud = speed;
                     return true;
                 }
             }
             error = "--baud needs 4800, 9600, 19200, 38400, 57600, 115200 or 230400, got \"" + v + "\"";
             return false;
         }},
        {"--gpsd", "[HOST:PORT]", "fixes from a running gpsd (default localhost:2947), through libgps.",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             // A value that is not empty holds a ':' here, because the parser takes the next word
             // for --gpsd only then; the two substr calls rely on that. "localhost:2947" splits
             // into "localhost" and "2947". An empty value means both defaults.
             const size_t colon = v.rfind(':');
             o.gpsdHost = v.empty() ? "localhost" : v.substr(0, colon);
             o.gpsdPort = v.empty() ? "2947" : v.substr(colon + 1);
             uint16_t port = 0;
             // The port is parsed only to check it; the text is what stays in the options. A port
             // text that is not empty is also how the later checks tell that --gpsd was given, so
             // the default has to be filled in above.
             if (!o.gpsdHost.empty() && ParsePort(o.gpsdPort, false, port)) return true;
             error = "--gpsd needs HOST:PORT, got \"" + v + "\"";
             return false;
         },
         true},
        {"--loop", nullptr, "replays: start again from --start at the end.",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.loop = true;
             return true;
         }},
        {"--start", "T", "replays: begin T seconds after the recording's first frame (default 0).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParseNumber(v, 0, 1e9, o.startSeconds)) return true;
             error = "--start needs a number of seconds, 0 or more, got \"" + v + "\"";
             return false;
         }},
        {"--speed", "X",
         "replays: play at X times the recorded speed, more than 0 and at most 100 (default 1);\n"
         "--simulate: drive at X metres per second (default 8).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             // Recorded apart from the value because the value alone cannot show that the option
             // was given: replays and --simulate have different defaults, 1 and 8. The later check
             // on --speed uses this flag.
             o.speedGiven = true;
             // The range of ParseNumber includes 0, so the second test is what refuses a speed of
             // 0.
             if (ParseNumber(v, 0, 100, o.speed) && o.speed > 0) return true;
             error = "--speed needs a factor in (0, 100] (metres per second for --simulate), got \"" + v + "\"";
             return false;
         }},
        {"--simulate", "EXTRACT",
         "drive through the world of an OpenStreetMap extract (.osm.pbf, .osm, ...): road\n"
         "surfaces at the viewer's road widths, buildings extruded from their footprints,\n"
         "poles beside the roads. Publishes what CONFIG's devices would see: a VLP-16 LiDAR\n"
         "ray-cast 1.73 m above the road, every camera rendered through its R, t and K, and\n"
         "the vehicle's position, one of each per tick.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.simulateExtract = v;
             return true;
         }},
        {"--route", "LAT,LON,...",
         "--simulate: the waypoints of the drive, latitude and longitude in degrees in turn;\n"
         "the vehicle takes the shortest roads through them and stands at the last. One\n"
         "waypoint: start there and wander. Default: wander from the mean of the road nodes,\n"
         "turning right and left in turn at every junction.",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParseRoute(v, o.route)) return true;
             error = "--route needs LAT,LON pairs in degrees, got \"" + v + "\"";
             return false;
         }},
        {"--beams", "LAYOUT",
         "--simulate: the LiDAR's beam layout, the lasers' angles of a Velodyne model:\n"
         "vlp16 (default; 16 lasers, -15 to +15 degrees), puck-hi-res, vlp32c or hdl32e.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.beams = v;
             return true;
         }},
        {"--altitude", "M",
         "--simulate: the ground's height above sea level in metres, published with every\n"
         "position (default 0; the extract holds no heights).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             // Negative heights are valid, and "--altitude -5" works because the parser takes a
             // required value whatever it begins with. A height of 0 looks the same as none given.
             if (ParseNumber(v, -500, 9000, o.altitudeMetres)) return true;
             error = "--altitude needs metres in [-500, 9000], got \"" + v + "\"";
             return false;
         }},
        {"--gps-noise", "M",
         "--simulate: add Gaussian noise of M metres standard deviation to the published\n"
         "positions (default 0).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             if (ParseNumber(v, 0, 1000, o.gpsNoiseMetres)) return true;
             error = "--gps-noise needs metres in [0, 1000], got \"" + v + "\"";
             return false;
         }},
        {"--kitti-config", "DRIVE_DIR",
         "write to standard output a viewer configuration for the drive, from its\n"
         "calib_cam_to_cam.txt and calib_velo_to_cam.txt (in the drive folder or the one\n"
         "above it), then exit. The one other argument is the map extract's path, not a\n"
         "CONFIG.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             // The map extract's path, the other word of this mode, has no option of its own: it
             // arrives in configPath like a CONFIG would.
             o.kittiConfigDrive = v;
             return true;
         }},
        {"--record", "DIR",
         "record what any producer publishes in CONFIG's devices into DIR, in the KITTI raw\n"
         "layout with timestamps, until SIGINT or SIGTERM (or --frames N of one device);\n"
         "--kitti DIR CONFIG replays it.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.recordFolder = v;
             return true;
         }},
        {"--ros2", nullptr,
         "subscribe to ROS 2 topics over DDS (Cyclone DDS, configured by CYCLONEDDS_URI) and\n"
         "publish what arrives into CONFIG's devices: sensor_msgs/msg/PointCloud2 into the\n"
         "LiDAR, Image or CompressedImage (a topic ending in /compressed) into the cameras,\n"
         "NavSatFix, Imu (heading) and geometry_msgs/msg/TwistStamped (forward speed) into\n"
         "the metadata. Topics: see --ros2-lidar and the options after it.",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.ros2 = true;
             return true;
         }},
        {"--to-ros2", nullptr,
         "publish every frame the feed writes (scan files, a replay, the synthetic scene, ...)\n"
         "also as ROS 2 topics, stamped with the source's times.",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.toRos2 = true;
             return true;
         }},
        {"--ros2-from-shm", nullptr,
         "read CONFIG's devices as the viewer does and publish every new frame as ROS 2 topics,\n"
         "until SIGINT or SIGTERM (or --frames N of one device).",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.ros2FromShm = true;
             return true;
         }},
        {"--domain", "N", "the DDS domain of the ROS 2 topics, 0 to 232 (default 0).",
         [](FeedOptions& o, const std::string& v, std::string& error) {
             double domain = 0;
             // The range test runs first, so the cast is defined; comparing the cast with the
             // number then refuses fractions, as 1.5 casts to 1.
             if (ParseNumber(v, 0, 232, domain) && domain == static_cast<uint32_t>(domain)) {
                 o.domain = static_cast<uint32_t>(domain);
                 return true;
             }
             error = "--domain needs a whole number from 0 to 232, got \"" + v + "\"";
             return false;
         }},
        {"--ros2-lidar", "TOPIC", "the PointCloud2 topic of the LiDAR (default /points).",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.ros2Lidar = v;
             return true;
         }},
        {"--ros2-camera", "TOPIC",
         "the image topic of the next camera device, in the configuration's order (default\n"
         "/camera_N/image_raw); a name ending in /compressed carries CompressedImage.",
         [](FeedOptions& o, const std::string& v, std::string&) {
             // One topic for each use of the option, in camera order; the second --ros2-camera
             // names the topic of the second camera.
             o.ros2Cameras.push_back(v);
             return true;
         }},
        {"--ros2-navsat", "TOPIC", "the NavSatFix topic of the positions (default /fix).",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.ros2NavSat = v;
             return true;
         }},
        {"--ros2-heading", "TOPIC", "the Imu topic whose orientation gives the heading (default /imu).",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.ros2Heading = v;
             return true;
         }},
        {"--ros2-velocity", "TOPIC", "the TwistStamped topic of the forward speed (default /velocity).",
         [](FeedOptions& o, const std::string& v, std::string&) {
             o.ros2Velocity = v;
             return true;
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
        {"--version", nullptr, "show the version.",
         [](FeedOptions& o, const std::string&, std::string&) {
             o.version = true;
             return true;
         }},
    };
    return options;
}

}  // namespace

// Works in two stages: the loop applies the words from left to right, then the checks below it
// look at combinations. The checks run in order and the first that fails gives the message, so
// several rely on what earlier ones have ruled out. `options` should come in with its defaults: a
// configPath already set would count as a first configuration file.
bool ParseFeedOptions(int argc, const char* const argv[], FeedOptions& options, std::string& error) {
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Handled before the table because a word with a single dash would otherwise be taken as
        // the configuration path.
        if (word == "-h") {
            options.help = true;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the word begins with "--". The position of CONFIG among the options is free.
        if (word.rfind("--", 0) != 0) {
            if (!options.configPath.empty()) {
                error = "more than one configuration file given: \"" + options.configPath + "\" and \"" + word + "\"";
                return false;
            }
            options.configPath = word;
            continue;
        }
        const OptionRule* rule = nullptr;
        // The whole word has to match, so "--rate=5" and shortened names are unknown options; a
        // value is a word of its own.
        for (const auto& candidate : Options()) {
            if (word == candidate.name) rule = &candidate;
        }
        if (!rule) {
            error = "unknown option " + word + " (see --help)";
            return false;
        }
        std::string value;
        // An optional value ("[HOST:PORT]") is the next word when that is HOST:PORT.
        if (rule->optionalValue) {
            // In "--gpsd feed.conf" the next word has no colon, so it stays for the next round and
            // becomes CONFIG; in "--gpsd localhost:2947 feed.conf" it is consumed. A configuration
            // path that itself holds a colon is taken as the value if it directly follows the
            // option.
            if (i + 1 < argc && std::string(argv[i + 1]).find(':') != std::string::npos &&
                std::string(argv[i + 1]).rfind("--", 0) != 0) {
                value = argv[++i];
            }
        } else if (rule->argument) {
            // A required value is taken without looking at it, which lets negative numbers
            // through. It also means that in "--rate --loop" the second word goes to the rate's
            // parser, which refuses it.
            if (i + 1 >= argc) {
                error = word + " needs a value: " + rule->argument;
                return false;
            }
            value = argv[++i];
        }
        // `error` has been set by the rule, so it is passed on as it is.
        if (!rule->apply(options, value, error)) return false;
    }
    // These need no configuration file, so they return before one is demanded, and the
    // combinations below are not checked for them. The loop has already run to its end, so an
    // unknown option beside --help is still an error.
    if (options.help || options.version || !options.mapFile.empty()) return true;
    if (!options.kittiConfigDrive.empty()) {
        // configPath holds the map extract here, so it is required although no configuration is
        // read from it in this mode.
        if (!options.configPath.empty()) return true;
        error = "--kitti-config needs DRIVE_DIR and the map extract's path";
        return false;
    }
    if (options.configPath.empty()) {
        error = "no configuration file given (see --help)";
        return false;
    }
    if (!options.cameraViewsPhoto.empty() && !options.cameraImages.empty()) {
        error = "--camera-views and --camera both give camera images; choose one";
        return false;
    }
    // Tests whether the optional is set and not its value, so even "--photo-hfov 90" without a
    // photograph is refused.
    if (options.photoHfovDegrees && options.cameraViewsPhoto.empty()) {
        error = "--photo-hfov describes the --camera-views photograph, which is not given";
        return false;
    }
    // Any source that gives frames tick by tick from files or the built-in scene. Several checks
    // below use this one value, so a new source of that kind must be added here.
    const bool fileSources = !options.lidarFiles.empty() || options.lidarScene || !options.cameraImages.empty() ||
                             !options.cameraViewsPhoto.empty() || !options.positionsFile.empty();
    // The count below would refuse this pair too; testing it first gives the shorter message that
    // names just these two.
    if (!options.kittiDrive.empty() && !options.recordFolder.empty()) {
        error = "--kitti replays and --record records; choose one";
        return false;
    }
    // Port 0 stands for "not given", which works because ParseEndpoint refuses a 0 from the
    // command line.
    const bool velodyneLive = options.velodyneUdpPort != 0;
    const bool velodyneReplay = !options.velodynePcap.empty();
    // Each condition adds 0 or 1, so the sum is the number of modes chosen and more than 1 is a
    // conflict.
    if (velodyneReplay + velodyneLive + !options.kittiDrive.empty() + !options.recordFolder.empty() > 1) {
        error = "--kitti, --velodyne-pcap, --velodyne-udp and --record exclude each other; choose one";
        return false;
    }
    // True when a setting differs from its default, so "--velodyne-port 2368" without a Velodyne
    // source passes unnoticed. If one of these defaults changes in FeedOptions, the number here
    // must follow, or command lines that use no Velodyne at all would be refused.
    const bool velodyneSettings = !options.velodyneModel.empty() || !options.velodyneCalibration.empty() ||
                                  options.velodyneCutDegrees != 0 || options.velodyneDataPort != 2368 ||
                                  options.velodynePositionPort != 8308;
    if (velodyneSettings && !velodyneReplay && !velodyneLive) {
        error =
            "--velodyne-model, -calibration, -cut, -port and -position-port apply to --velodyne-pcap and "
            "--velodyne-udp";
        return false;
    }
    if (!options.videoSources.empty() && (!options.cameraImages.empty() || !options.cameraViewsPhoto.empty())) {
        error = "--video, --camera and --camera-views all give camera images; choose one";
        return false;
    }
    // An empty source does not begin with "/dev/" either, so "--baud 9600" is refused without
    // --nmea as well as with a file or a network source. An explicit 4800 looks like the default
    // and passes.
    if (options.baud != 4800 && options.nmeaSource.rfind("/dev/", 0) != 0) {
        error = "--baud applies to an --nmea serial device (/dev/...)";
        return false;
    }
    if ((!options.nmeaSource.empty() || !options.gpsdPort.empty()) && !options.positionsFile.empty()) {
        error = "--nmea, --gpsd and --positions all give positions; choose one";
        return false;
    }
    // The other modes run no live sources: one given to them would be left unplayed unsaid.
    const bool liveSources =
        velodyneLive || !options.videoSources.empty() || !options.nmeaSource.empty() || !options.gpsdPort.empty();
    // --lidar, --camera and --positions are not in this list, so "--video /dev/video0 --lidar
    // scan.bin" passes here; where the two kinds would feed the same devices, separate checks
    // refuse the pair.
    if (liveSources && (!options.kittiDrive.empty() || velodyneReplay || !options.recordFolder.empty() ||
                        !options.simulateExtract.empty() || options.ros2 || options.ros2FromShm)) {
        error =
            "--velodyne-udp, --video, --nmea and --gpsd play beside the ticked sources; --kitti, --velodyne-pcap, "
            "--record, --simulate, --ros2 and --ros2-from-shm take none";
        return false;
    }
    // Both would write LiDAR frames, whereas camera images or positions from files may still
    // accompany the live sensor.
    if (velodyneLive && (!options.lidarFiles.empty() || options.lidarScene)) {
        error = "--velodyne-udp and --lidar or --lidar-scene all give LiDAR frames; choose one";
        return false;
    }
    if (velodyneReplay && fileSources) {
        error = "--velodyne-pcap takes no --lidar, --lidar-scene, --camera, --camera-views or --positions";
        return false;
    }
    // Compared with the defaults 0 and 10, so an explicit "--rate 10" is let through; it asks for
    // nothing different.
    if (velodyneReplay && (options.frames != 0 || options.rateHz != 10)) {
        error = "--velodyne-pcap plays at the capture's times: --rate and --frames do not apply";
        return false;
    }
    if ((!options.kittiDrive.empty() || !options.recordFolder.empty()) && fileSources) {
        // At most one of the two is set by now, because the pair was refused above, so an empty
        // kittiDrive means that --record is the one to name.
        error = std::string(options.kittiDrive.empty() ? "--record" : "--kitti") +
                " takes no --lidar, --lidar-scene, --camera, --camera-views or --positions";
        return false;
    }
    const bool simulating = !options.simulateExtract.empty();
    if (simulating && (!options.lidarFiles.empty() || options.lidarScene || !options.cameraImages.empty() ||
                       !options.cameraViewsPhoto.empty() || !options.positionsFile.empty() ||
                       !options.kittiDrive.empty() || !options.recordFolder.empty())) {
        error =
            "--simulate gives every device its frames: it takes no --lidar, --lidar-scene, --camera, "
            "--camera-views, --positions, --kitti or --record";
        return false;
    }
    // --speed is missing here because replays use it too; it is checked together with --loop and
    // --start below.
    if (!simulating && (!options.route.empty() || options.gpsNoiseMetres != 0 || !options.beams.empty() ||
                        options.altitudeMetres != 0)) {
        error = "--route, --beams, --altitude and --gps-noise apply to --simulate";
        return false;
    }
    // The same rule as for a Velodyne capture, kept separate so that the message names --kitti.
    if (!options.kittiDrive.empty() && (options.frames != 0 || options.rateHz != 10)) {
        error = "--kitti plays at the recorded times: --rate and --frames do not apply";
        return false;
    }
    // --loop and --start need a replay, so they are refused with --simulate too. --speed is exempt
    // there, since it then sets the driving speed. The flag speedGiven is tested instead of the
    // value, so "--speed 1" without a replay is refused, while "--start 0" passes.
    if (options.kittiDrive.empty() && !velodyneReplay && !VideoFilesOnly(options) &&
        (options.loop || options.startSeconds != 0 || (options.speedGiven && !simulating))) {
        error = "--loop, --start and --speed apply to --kitti replays, --velodyne-pcap and --video files";
        return false;
    }
    if (options.lidarScene && !options.lidarFiles.empty()) {
        error = "--lidar-scene and --lidar both give LiDAR frames; choose one";
        return false;
    }
    // The sources that do not use ROS 2 are folded into one condition, so --lidar with --camera
    // still counts as 1, and adding --ros2 makes 2 and fails. Without the folding, ordinary
    // mixtures of files would be refused.
    const bool elsewhere = !options.kittiDrive.empty() || !options.recordFolder.empty() || fileSources || simulating;
    if (options.ros2 + options.ros2FromShm + elsewhere > 1) {
        error = "--ros2, --ros2-from-shm and the other sources (files, --kitti, --record) exclude each other";
        return false;
    }
    // --to-ros2 adds topics to frames the feed plays itself. --ros2 takes its frames from topics,
    // --ros2-from-shm already publishes them, and --record only reads what others produce.
    if (options.toRos2 && (options.ros2 || options.ros2FromShm || !options.recordFolder.empty())) {
        error = "--to-ros2 publishes what the feed plays from files, the scene or --kitti";
        return false;
    }
    return true;
}

// Decided by the name alone, and nothing is opened: "/dev/video0" is a device, "clip.mp4" is a
// file, and so is "dev/clip.mp4" without its leading slash.
bool VideoFromDevice(const std::string& source) {
    return source.rfind("/dev/", 0) == 0;
}

// The emptiness test is needed because none_of is true for an empty list; without it a command
// line with no --video would count as playing files, and --loop would be accepted with nothing to
// replay. A single device among the sources makes the result false.
bool VideoFilesOnly(const FeedOptions& options) {
    return !options.videoSources.empty() &&
           std::none_of(options.videoSources.begin(), options.videoSources.end(), VideoFromDevice);
}

// The synopsis is written by hand and the option list comes from the table, so a new option shows
// up in the list by itself but has to be added to the synopsis here.
std::string FeedUsage() {
    std::string text =
        "usage: korvane-feed CONFIG [--lidar FILE|FOLDER... | --lidar-scene]\n"
        "                    [--camera IMAGE... | --camera-views PHOTO [--photo-hfov DEG]]\n"
        "                    [--positions FILE] [--rate HZ] [--frames N] [--intensity-scale S]\n"
        "       korvane-feed CONFIG --simulate EXTRACT [--route LAT,LON,...] [--speed M/S] [--beams LAYOUT]\n"
        "                    [--altitude M] [--gps-noise M]\n"
        "                    [--rate HZ] [--frames N]\n"
        "       korvane-feed --kitti DRIVE_DIR CONFIG [--loop] [--start T] [--speed X] [--intensity-scale S]\n"
        "       korvane-feed --velodyne-pcap FILE CONFIG [--loop] [--start T] [--speed X] [VELODYNE...]\n"
        "       korvane-feed --kitti-config DRIVE_DIR MAP > CONFIG\n"
        "       korvane-feed --record DIR CONFIG [--frames N]\n"
        "       korvane-feed CONFIG --ros2 [--domain N] [--ros2-lidar TOPIC] [--ros2-camera TOPIC...]\n"
        "                    [--ros2-navsat TOPIC] [--ros2-heading TOPIC] [--ros2-velocity TOPIC]\n"
        "       korvane-feed --ros2-from-shm CONFIG [--domain N] [--frames N] [topics as for --ros2]\n"
        "       korvane-feed ... --to-ros2 [--domain N] [topics as for --ros2]\n"
        "       korvane-feed --clean CONFIG\n"
        "       korvane-feed --write-map FILE [--map-centre LAT,LON]\n"
        "\n"
        "Publishes sensor frames for the korvane viewer in POSIX shared memory, under the\n"
        "names of CONFIG (the viewer's own configuration file). Only the devices given a\n"
        "source are touched. One line per tick goes to standard output.\n"
        "\n";
    for (const auto& rule : Options()) {
        // A flag's argument is a null pointer, which must not reach std::string, so it is tested
        // before being joined to the name.
        std::string head = std::string("  ") + rule.name + (rule.argument ? std::string(" ") + rule.argument : "");
        text += head + "\n";
        std::string help = rule.help;
        size_t start = 0;
        // Copies the help text line by line to indent each one. A text that ended in a line break
        // would not gain an empty line, as the loop stops once `start` reaches the end.
        while (start < help.size()) {
            const size_t end = help.find('\n', start);
            // On the last line `end` is npos, so the length is far too large and substr cuts it at
            // the end of the text.
            text += "      " + help.substr(start, end - start) + "\n";
            // This must come before the step to the next line: npos + 1 wraps to 0, and the loop
            // would start again from the first line without end.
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
