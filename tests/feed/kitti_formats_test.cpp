// The files of a KITTI raw drive: timestamps, OXTS records and the calibration that
// --kitti-config turns into a viewer configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "config/ArgsParser.h"
#include "support/KittiDriveFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "tools/feed/record/RecordingCalibration.h"
#include "tools/feed/sources/kitti/KittiCalibration.h"
#include "tools/feed/sources/kitti/KittiTimestamps.h"
#include "tools/feed/sources/kitti/OxtsRecord.h"

namespace {

const std::string kFeed = FEED_BIN;

// A line of a real drive (2011_09_26_drive_0001, frame 0).
const std::string kOxtsLine =
    "49.015003823272 8.4342971002335 116.43032836914 0.035752 0.00903 -2.6087069803847 -5.2191524681879 "
    "-8.6307301117217 10.085594185226 0.27281153742935 -0.0030374463111488 -1.7017011061373 0.14305165574212 "
    "9.6767325639999 -0.11707919001034 -0.1032474976062 9.6982040123253 0.0016669014017563 -0.026208012302797 "
    "0.16010883732598 0.0061289101234788 -0.024952217008839 0.16085453517519 0.028360679706809 "
    "0.021389586886522 4 11 6 6 6";

// Calibration with numbers whose results can be worked out by hand.
// R_velo turns LiDAR axes into camera axes; R_rect_00 is a quarter turn about x.
const std::string kCamToCam =
    "calib_time: 09-Jan-2012 13:57:47\n"
    "corner_dist: 9.950000e-02\n"
    "S_00: 1.392000e+03 5.120000e+02\n"
    "R_rect_00: 1 0 0 0 0 -1 0 1 0\n"
    "S_rect_00: 1.242000e+03 3.750000e+02\n"
    "P_rect_00: 700 0 600 0 0 700 180 0 0 0 1 0\n"
    "S_rect_01: 1.242000e+03 3.750000e+02\n"
    "P_rect_01: 700 0 600 -350 0 700 180 0 0 0 1 0\n"
    "S_rect_02: 1.242000e+03 3.750000e+02\n"
    "P_rect_02: 710 0 610 -353.78 0 720 180 7.56 0 0 1 0.002\n";
// The rows of R give camera x = -LiDAR y, camera y = -LiDAR z and camera z = LiDAR x, so the LiDAR
// point (1, 0, 0) lands at (0, 0, 1) before T is added.
const std::string kVeloToCam =
    "calib_time: 15-Mar-2012 11:37:16\n"
    "R: 0 -1 0 0 0 -1 1 0 0\n"
    "T: 0.1 -0.2 -0.3\n"
    "delta_f: 0 0\n"
    "delta_c: 0 0\n";

// The map's path is only passed on into the configuration that the feed prints, so the default
// need not name an existing file.
ProcessResult KittiConfig(const std::string& drive, const std::string& map = "roads.osm.pbf") {
    return RunProcess({kFeed, "--kitti-config", drive, map});
}

// A template because rotations and intrinsics have 9 numbers and translations 3. It returns void,
// as ASSERT_EQ demands, and a wrong size ends this helper but not the test that called it.
template <size_t N>
void ExpectNear(const std::array<float, N>& actual, const std::vector<double>& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " [" << i << "]";
}

}  // namespace

TEST(KittiTimestamps, ReadAsNanosecondsAndWriteBackTheSameLines) {
    // The lines cover the forms that must be accepted: nine, three and no digits of a second's
    // fraction, a blank line in between, a Windows line end and a leap day. The blank line makes
    // no frame, so six lines give five times.
    const TempFile file(
        "2011-09-26 13:02:25.964389445\n2011-09-26 13:02:26.067\n\n2011-09-26 23:59:59.950000000\n"
        "2011-09-27 00:00:00.050000000\r\n2012-02-29 12:00:00\n");
    std::vector<std::string> problems;
    const std::vector<KittiTime> times = LoadKittiTimestamps(file.Path(), problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(times.size(), 5u);
    // 26.067 s - 25.964389445 s = 0.102610555 s. A fraction must be scaled by its number of
    // digits: read as a plain integer, .067 would be 67 ns.
    EXPECT_EQ(times[1] - times[0], 102610555);
    EXPECT_EQ(times[3] - times[2], 100000000);  // over midnight
    EXPECT_EQ(FormatKittiTime(times[0]), "2011-09-26 13:02:25.964389445");
    // Written back with nine digits whatever the line had, so the text may be longer than the
    // original while the time is the same.
    EXPECT_EQ(FormatKittiTime(times[1]), "2011-09-26 13:02:26.067000000");
    EXPECT_EQ(FormatKittiTime(times[4]), "2012-02-29 12:00:00.000000000");
    EXPECT_EQ(FormatKittiTime(0), "1970-01-01 00:00:00.000000000");
}

TEST(KittiTimestamps, ABadLineIsNamedWithItsFileAndNumber) {
    // A bad line costs its own frame only; the times around it keep their frame numbers.
    const struct {
        const char* contents;
        const char* reason;
        size_t badFrame;
    } cases[] = {
        {"2011-09-26 13:02:25.9\n13:02:26.0\n", "line 2: expected", 1},
        {"2011-09-26 13:02:25.9 x\n2011-09-26 13:02:26.0\n", "line 1: expected", 0},
        {"2011-09-26 13:02:25.9\n\n2011-13-26 13:02:25.9\n", "line 3: expected", 1},
    };
    for (const auto& c : cases) {
        const TempFile file(c.contents);
        std::vector<std::string> problems;
        const std::vector<KittiTime> times = LoadKittiTimestamps(file.Path(), problems);
        ASSERT_EQ(times.size(), 2u) << c.contents;
        EXPECT_EQ(times[c.badFrame], kNoKittiTime) << c.contents;
        // Each file has two frames, so 1 - badFrame is the other one: it must have kept its own
        // time.
        EXPECT_NE(times[1 - c.badFrame], kNoKittiTime) << c.contents;
        ASSERT_EQ(problems.size(), 1u) << c.contents;
        EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(file.Path()), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find("frame " + std::to_string(c.badFrame) + " does not play"), std::string::npos)
            << problems[0];
    }
    // A file that yields no time at all, blank or with nothing but bad lines, is an exception and
    // not a list of kNoKittiTime, as there would be nothing to play.
    std::vector<std::string> problems;
    for (const char* contents : {"\n\n", "yesterday\n"}) {
        const TempFile file(contents);
        try {
            LoadKittiTimestamps(file.Path(), problems);
            // Reached only when the load did not throw.
            ADD_FAILURE() << contents;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("hold no time"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.Path()), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(LoadKittiTimestamps("/nonexistent/timestamps.txt", problems), std::runtime_error);
}

TEST(KittiTimestamps, TimesOutOfOrderAreOneLineForTheFile) {
    const TempFile file("2011-09-26 13:02:26.0\n2011-09-26 13:02:25.0\n2011-09-26 13:02:27.0\n2011-09-26 13:02:26.5\n");
    std::vector<std::string> problems;
    EXPECT_EQ(LoadKittiTimestamps(file.Path(), problems).size(), 4u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("2 times are earlier than one before them, the first on line 2"), std::string::npos)
        << problems[0];
}

TEST(OxtsRecord, CarriesPositionAltitudeYawAndSpeed) {
    // The record uses 5 of the line's 30 numbers: the first, second, third, sixth and ninth. The
    // three members called unused carry altitude, yaw and forward speed.
    const VehicleMetadata record = MetadataFromOxts(kOxtsLine);
    // Compared exactly, so what is parsed must be the float nearest to the decimal number, the
    // same that the compiler makes of the literal.
    EXPECT_EQ(record.latitude, 49.015003823272f);
    EXPECT_EQ(record.longitude, 8.4342971002335f);
    EXPECT_EQ(record.unused0, 116.43032836914f);   // alt
    EXPECT_EQ(record.unused1, -2.6087069803847f);  // yaw
    EXPECT_EQ(record.unused2, 10.085594185226f);   // vf
}

TEST(OxtsRecord, ARecordComesBackBitForBit) {
    // The values are chosen to be hard to keep: coordinates that need nine significant digits, a
    // negative zero, and the smallest normal float, which vanishes in any notation with a fixed
    // number of decimals.
    VehicleMetadata record;
    record.unused0 = 3.0f;
    record.latitude = 47.1234567f;
    record.longitude = -122.2712345f;
    record.unused1 = -0.0f;
    record.unused2 = 1.17549435e-38f;
    const VehicleMetadata back = MetadataFromOxts(OxtsFromMetadata(record));
    // Compared as bytes because == calls -0.0f and 0.0f equal and would hide a lost sign.
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0) << OxtsFromMetadata(record);
}

// Too few numbers, one too many, and thirty words of which the first is no number. The count has
// to be exact because the values are known by their position alone.
TEST(OxtsRecord, ALineThatIsNotThirtyNumbersIsRefused) {
    EXPECT_THROW(MetadataFromOxts("49.0 8.4 116"), std::runtime_error);
    EXPECT_THROW(MetadataFromOxts(kOxtsLine + " 7"), std::runtime_error);
    std::string word = kOxtsLine;
    word.replace(0, 2, "N4");
    EXPECT_THROW(MetadataFromOxts(word), std::runtime_error);
}

TEST(KittiConfig, GivesKRAndTOfEachRectifiedCameraThatTheDriveHas) {
    KittiDriveFixture drive;
    // Written one level above the drive, where a KITTI raw download keeps the calibration shared
    // by the drives of one day.
    drive.Write("../calib_cam_to_cam.txt", kCamToCam);
    drive.Write("../calib_velo_to_cam.txt", kVeloToCam);
    // An empty timestamps file is enough to make the camera's folder exist, and the folder decides
    // whether a calibrated camera is configured. image_01 gets none, so its calibration is left
    // out.
    drive.Write("image_00/timestamps.txt", "");
    drive.Write("image_02/timestamps.txt", "");

    const ProcessResult result = KittiConfig(drive.Path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // What --kitti-config prints must be a complete configuration, so it goes to a file and
    // through the viewer's own parser. argv[0] stands for the program's name.
    const TempFile configFile(result.out, ".json");
    const char* argv[] = {"korvane", configFile.Path().c_str()};
    const ArgsParser config(2, argv);
    EXPECT_EQ(config.mapPath, "roads.osm.pbf");
    EXPECT_EQ(config.imageWidth, 1242);
    EXPECT_EQ(config.imageHeight, 375);
    ASSERT_EQ(config.cameraCount, 2);  // image_00 and image_02; camera 1 has no folder

    // R = R_rect_00 · R_velo; t = R_rect_00 · T + K⁻¹ · P_rect[:, 3].
    const std::vector<double> R = {0, -1, 0, -1, 0, 0, 0, 0, -1};
    ExpectNear(config.rotations[0], R, "R0");
    ExpectNear(config.rotations[1], R, "R2");
    ExpectNear(config.translations[0], {0.1, 0.3, -0.2}, "t0");
    // P_rect_02's last column is (-353.78, 7.56, 0.002). Undoing K gives z = 0.002, y = (7.56 -
    // 180 * 0.002) / 720 = 0.01 and x = (-353.78 - 610 * 0.002) / 710 = -0.5, which are added to
    // R_rect_00 · T = (0.1, 0.3, -0.2).
    ExpectNear(config.translations[1], {0.1 - 0.5, 0.3 + 0.01, -0.2 + 0.002}, "t2");
    ExpectNear(config.intrinsics[0], {700, 0, 600, 0, 700, 180, 0, 0, 1}, "K0");
    // K is the left 3 x 3 of the camera's own P_rect, so the second entry must carry camera 2's
    // numbers and not those of the absent camera 1.
    ExpectNear(config.intrinsics[1], {710, 0, 610, 0, 720, 180, 0, 0, 1}, "K2");

    // Every name is fresh: a second configuration shares none with the first.
    const ProcessResult again = KittiConfig(drive.Path());
    const nlohmann::json a = nlohmann::json::parse(result.out), b = nlohmann::json::parse(again.out);
    EXPECT_NE(a["lidar"]["flag_name"], b["lidar"]["flag_name"]);
    EXPECT_NE(a["camera"]["devices"][0]["buffer_names"], b["camera"]["devices"][0]["buffer_names"]);
    EXPECT_NE(a["map"]["buffer_names"], b["map"]["buffer_names"]);
}

TEST(KittiConfig, ImagesTooLargeForTheBufferAreShrunkWithTheirK) {
    KittiDriveFixture drive;
    std::string big = kCamToCam;
    // The 36 characters replaced are the whole text searched for, so the line end stays and the
    // file keeps its form.
    big.replace(big.find("S_rect_00: 1.242000e+03 3.750000e+02"), 36, "S_rect_00: 4000 3000");
    drive.Write("calib_cam_to_cam.txt", big);  // in the drive folder itself this time
    drive.Write("calib_velo_to_cam.txt", kVeloToCam);

    const ProcessResult result = KittiConfig(drive.Path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("do not fit a camera buffer; configured at"), std::string::npos) << result.err;
    const nlohmann::json config = nlohmann::json::parse(result.out);
    const int width = config["camera"]["width"], height = config["camera"]["height"];
    // Three bytes a pixel, with each row rounded up to a multiple of 4: a width of 1241 gives 3723
    // bytes, stored as 3724. The 64-bit type keeps the products out of int's range limits.
    const int64_t rowBytes = (static_cast<int64_t>(width) * 3 + 3) / 4 * 4;
    EXPECT_LE(54 + rowBytes * height, 6914048);
    // Ten pixels more in both directions must no longer fit. The margin leaves room for rounding
    // the size while still catching a shrink that goes much too far.
    EXPECT_GT(54 + ((width + 10) * 3 + 3) / 4 * 4 * (height + 10), 6914048);  // no smaller than needed
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.01);
    ASSERT_EQ(config["camera"]["devices"].size(), 3u);  // no image folders: every calibrated camera
    const auto& K = config["camera"]["devices"][0]["K"];
    // The x row of K scales with the width and the y row with the height, each by its own factor,
    // since rounding to whole pixels can make the two differ slightly.
    EXPECT_NEAR(K[0].get<double>(), 700.0 * width / 4000, 1e-9);
    EXPECT_NEAR(K[2].get<double>(), 600.0 * width / 4000, 1e-9);
    EXPECT_NEAR(K[4].get<double>(), 700.0 * height / 3000, 1e-9);
    EXPECT_NEAR(K[5].get<double>(), 180.0 * height / 3000, 1e-9);
    // The last entry is no pixel measure. Scaled with the others, it would cancel the shrink in
    // the projection's division.
    EXPECT_EQ(K[8].get<double>(), 1.0);
}

TEST(KittiConfig, MissingOrBrokenCalibrationIsOneLineAndExitOne) {
    std::string noRect = kCamToCam;
    // Erases from the start of R_rect_00 up to the next key, which takes out the whole line
    // including its end.
    noRect.erase(noRect.find("R_rect_00"), noRect.find("S_rect_00") - noRect.find("R_rect_00"));
    std::string shortP = kCamToCam;
    // Drops one zero of the first row, leaving 11 numbers. Without the count check, each later
    // number would move to the wrong place in the matrix.
    shortP.replace(shortP.find("P_rect_00: 700 0 600 0"), 22, "P_rect_00: 700 0 600");
    std::string singular = kCamToCam;
    // With 0 for 700 the first column of the left 3 x 3 is all zeros. It has no inverse then, and
    // t cannot be computed from the last column.
    singular.replace(singular.find("P_rect_00: 700"), 14, "P_rect_00: 000");
    const struct {
        const char* name;
        std::string camToCam;
        std::string veloToCam;
        const char* reason;
    } cases[] = {
        {"no files", "", "", "no calib_cam_to_cam.txt in"},
        {"no velo file", kCamToCam, "", "no calib_velo_to_cam.txt in"},
        {"no R_rect_00", noRect, kVeloToCam, "has no R_rect_00 of 9 numbers"},
        {"short P_rect", shortP, kVeloToCam, "has no P_rect_00 of 12 numbers"},
        {"singular P_rect", singular, kVeloToCam, "P_rect_00 has a singular left 3 x 3"},
        {"no T", kCamToCam, "R: 0 -1 0 0 0 -1 1 0 0\n", "has no T of 3 numbers"},
    };
    for (const auto& c : cases) {
        KittiDriveFixture drive;
        // An empty text in the table means that the file is not written at all, not that it is
        // empty.
        if (!c.camToCam.empty()) drive.Write("../calib_cam_to_cam.txt", c.camToCam);
        if (!c.veloToCam.empty()) drive.Write("../calib_velo_to_cam.txt", c.veloToCam);
        const ProcessResult result = KittiConfig(drive.Path());
        EXPECT_EQ(result.exitCode, 1) << c.name;
        // Standard output must stay empty on failure, as users redirect it into a file and half a
        // configuration would look like a real one.
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
    }
    // A wrong command line exits with 2, where unusable data exits with 1. The message is about
    // the missing argument, although /tmp is no drive either.
    const ProcessResult noMap = RunProcess({kFeed, "--kitti-config", "/tmp"});
    EXPECT_EQ(noMap.exitCode, 2);
    EXPECT_NE(noMap.err.find("--kitti-config needs DRIVE_DIR and the map extract's path"), std::string::npos);
}

// Cameras turned apart (the demo's) have rotations that one R_rect_00 cannot carry:
// the recording writes each camera's own, and reading it back gives every K, R and t.
TEST(KittiConfig, ARecordingsCalibrationOfCamerasTurnedApartReadsBack) {
    TestConfigOptions options;
    options.mapPath = kMapNotRead;
    // The third row is the direction a camera looks in, in LiDAR axes: (0.906, 0.423, 0) and
    // (0.906, -0.423, 0), 25 degrees to either side of x.
    options.rotations = {{0.4226183f, -0.9063078f, 0, 0, 0, -1, 0.9063078f, 0.4226183f, 0},
                         {-0.4226183f, -0.9063078f, 0, 0, 0, -1, 0.9063078f, -0.4226183f, 0}};
    // The numbers differ within each matrix and between the two cameras, so a mix-up of x and y or
    // of the cameras shows.
    options.intrinsics = {{100, 0, 32, 0, 101, 24, 0, 0, 1}, {90, 0, 31, 0, 91, 23, 0, 0, 1}};
    const TestConfig written(options);
    const char* argv[] = {"korvane", written.Path().c_str()};
    const ArgsParser config(2, argv);
    TempDir folder;
    // The list gives the numbers under which the two cameras are written; the loop below expects
    // them back as index 0 and 1.
    WriteRecordingCalibration(folder.Path(), config, {0, 1});

    const KittiCalibration calibration = LoadKittiCalibration(folder.Path());
    EXPECT_EQ(calibration.width, config.imageWidth);
    EXPECT_EQ(calibration.height, config.imageHeight);
    ASSERT_EQ(calibration.cameras.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(calibration.cameras[i].index, static_cast<int>(i));
        for (int j = 0; j < 9; ++j) {
            // R must come back as exactly the same float, so it has to be written with enough
            // digits. K and t get a tolerance, since t is recovered through the projection matrix
            // and its inverse.
            EXPECT_EQ(static_cast<float>(calibration.cameras[i].R[j]), config.rotations[i][j]) << i << " R " << j;
            EXPECT_NEAR(calibration.cameras[i].K[j], config.intrinsics[i][j], 1e-9) << i << " K " << j;
        }
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(calibration.cameras[i].t[j], config.translations[i][j], 1e-9) << i << " t " << j;
    }
}
