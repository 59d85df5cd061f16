// The README's "First run with your own data", followed step by step: its configuration,
// its feed command line and its viewer command, on real files of the shared test data.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <thread>

#include "support/ConsoleBlocks.h"
#include "support/OverlayRows.h"
#include "support/Process.h"
#include "support/Screen.h"
#include "support/ShmObjects.h"
#include "support/TempDir.h"
#include "support/TestData.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

std::string ReadmeSection(const std::string& title) {
    std::ifstream file(std::string(SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    const size_t start = readme.find("\n## " + title + "\n");
    if (start == std::string::npos) return "";
    const size_t end = readme.find("\n## ", start + 4);
    return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The section's ```json block.
std::string JsonBlock(const std::string& section) {
    const size_t open = section.find("```json\n");
    if (open == std::string::npos) return "";
    const size_t from = open + 8;
    return section.substr(from, section.find("```", from) - from);
}

// The indented command line that starts with the words of `program`, split at spaces,
// without a trailing "&".
std::vector<std::string> Command(const std::string& section, const std::string& program) {
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        const size_t end = start + program.size();
        if (start != 4 || line.compare(start, program.size(), program) != 0) continue;
        if (line.size() > end && line[end] != ' ') continue;
        std::istringstream words(line);
        std::vector<std::string> args;
        for (std::string word; words >> word;) {
            if (word != "&") args.push_back(word);
        }
        return args;
    }
    return {};
}

// Every shared-memory name of the configuration becomes a unique one, removed at the end.
void RenameDevices(nlohmann::json& config, ShmObjects& objects) {
    std::map<std::string, std::wstring> renamed;
    auto rename = [&](nlohmann::json& name) {
        const std::string original = name.get<std::string>();
        if (renamed.count(original) == 0) renamed[original] = objects.Name(original);
        const std::wstring& fresh = renamed[original];
        name = std::string(fresh.begin(), fresh.end());
    };
    for (nlohmann::json* device : {&config["map"], &config["lidar"], &config["camera"]}) {
        rename((*device)["flag_name"]);
        for (auto& name : (*device)["buffer_names"]) rename(name);
    }
    for (auto& camera : config["camera"]["devices"]) {
        for (auto& name : camera["buffer_names"]) rename(name);
    }
}

// A KITTI .bin of a real laser scan (the PCD's x y z, reflectance 0.5).
void WriteScan(const std::string& pcdPath, const std::string& binPath) {
    std::ifstream pcd(pcdPath);
    std::ofstream bin(binPath, std::ios::binary);
    bool inData = false;
    for (std::string line; std::getline(pcd, line);) {
        if (!inData) {
            inData = line.rfind("DATA", 0) == 0;
            continue;
        }
        std::istringstream values(line);
        float point[4] = {0, 0, 0, 0.5f};
        if (values >> point[0] >> point[1] >> point[2]) bin.write(reinterpret_cast<const char*>(point), sizeof point);
    }
}

// What a 640 x 480 camera with the walkthrough's K, turned `leftDegrees` to the left,
// sees of a photograph taken straight ahead with a 90 degree field of view: the pictures
// of a real camera rig, whose cameras share one centre.
void WriteCameraPicture(const std::string& photoPath, double leftDegrees, const std::string& picturePath) {
    const cv::Mat photo = cv::imread(photoPath, cv::IMREAD_COLOR);
    const double photoFocal = photo.cols / 2.0;
    const cv::Matx33d photoK(photoFocal, 0, photo.cols / 2.0, 0, photoFocal, photo.rows / 2.0, 0, 0, 1);
    const cv::Matx33d cameraK(500, 0, 320, 0, 500, 240, 0, 0, 1);
    const double a = leftDegrees * CV_PI / 180.0;
    // Camera axes x right, y down, z forward: turning left is a rotation about y.
    const cv::Matx33d turn(std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a));
    const cv::Matx33d photoToCamera = cameraK * turn * photoK.inv();
    cv::Mat picture;
    cv::warpPerspective(photo, picture, cv::Mat(photoToCamera), cv::Size(640, 480));
    cv::imwrite(picturePath, picture);
}

// The user's files of the walkthrough, made from the shared test data, in the folder `at`.
void WriteTheWalkthroughsFiles(const std::string& at) {
    namespace fs = std::filesystem;
    fs::create_symlink(fs::absolute(TestDataPath("osm/liechtenstein-2013-08-03.osm.pbf")), at + "area.osm.pbf");
    WriteCameraPicture(TestDataPath("images/park-4000x3000.jpg"), 20.0, at + "left.jpg");
    WriteCameraPicture(TestDataPath("images/park-4000x3000.jpg"), -20.0, at + "right.jpg");
    WriteScan(TestDataPath("pointclouds/octomap_scan.pcd"), at + "scan.bin");
    std::ofstream drive(at + "drive.txt");
    for (int i = 0; i < 600; ++i) drive << 47.14 + 0.00003 * i << " " << 9.52 + 0.00004 * i << "\n";
}

// Reads the viewer's output until the pair's outcome has been printed `count` times.
bool WaitForOutcomes(ChildProcess& viewer, size_t count) {
    std::string line;
    for (;;) {
        if (Occurrences(viewer.Out(), "img1 -> img0: ") >= count) return true;
        if (!viewer.ReadLine(line, 30)) return false;
    }
}

}  // namespace

TEST(FirstRun, TheReadmeWalkthroughShowsEveryDeviceAndWhatIsLive) {
    const std::string section = ReadmeSection("First run with your own data");
    ASSERT_FALSE(section.empty()) << "README section missing";
    nlohmann::json config = nlohmann::json::parse(JsonBlock(section));
    std::vector<std::string> feedCommand = Command(section, "korvane-feed");
    std::vector<std::string> viewerCommand = Command(section, "korvane my-car.json");
    ASSERT_GE(feedCommand.size(), 2u);
    ASSERT_EQ(viewerCommand, (std::vector<std::string>{"korvane", "my-car.json"}));

    // The folder of the walkthrough, with the user's files made from the shared test data.
    const TempDir folder;
    const std::string at = folder.Path() + "/";
    ShmObjects objects;
    RenameDevices(config, objects);
    std::ofstream(at + "my-car.json") << config.dump(2);
    WriteTheWalkthroughsFiles(at);
    namespace fs = std::filesystem;

    feedCommand[0] = FEED_BIN;
    ChildProcess feed(InFolder(folder.Path(), feedCommand));
    ASSERT_TRUE(feed.WaitFor("tick 1", 20)) << feed.Out() << feed.Err();
    viewerCommand[0] = KORVANE_BIN;
    ChildProcess viewer(InFolder(folder.Path(), viewerCommand));
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    ASSERT_TRUE(feed.WaitFor("tick 5", 10)) << feed.Out() << feed.Err();

    // H once the pictures are in: both show above, the scan below.
    // The start-up stitch runs once both pictures are in; the one H asks for after it
    // prints the pair's outcome again.
    ASSERT_TRUE(WaitForOutcomes(viewer, 1)) << viewer.Out();
    ASSERT_TRUE(PressViewerKey("h"));
    ASSERT_TRUE(WaitForOutcomes(viewer, 2)) << viewer.Out();
    std::this_thread::sleep_for(700ms);
    const cv::Mat view = CaptureScreen(std::string(BUILD_DIR) + "/first-run-view.png");
    ASSERT_FALSE(view.empty());
    EXPECT_GT(LitPixels(view, kViewerLowerHalf), 3000) << "the scan";
    EXPECT_GT(LitPixels(view, kViewerUpperHalf), 20000) << "the pictures\n" << viewer.Out();

    ASSERT_TRUE(PressViewerKey("F1"));
    // The scan and the positions live. The pictures are stills that the feed publishes
    // again every tick: each camera reads "no new image for N s" once a second has passed.
    const cv::Mat status =
        ScreenOnce("first-run-status", [](const cv::Mat& s) { return OverlayRowStates(s) == "LSSL"; });
    EXPECT_EQ(OverlayRowStates(status), "LSSL");

    ASSERT_TRUE(PressViewerKey("p"));
    ASSERT_TRUE(viewer.WaitFor("Screenshot saved: ", 10)) << viewer.Out();
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
    EXPECT_EQ(viewer.Err().find("[Shader]"), std::string::npos) << viewer.Err();
    bool screenshot = false;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        screenshot = screenshot || entry.path().filename().string().rfind("korvane-", 0) == 0;
    }
    EXPECT_TRUE(screenshot);

    feed.Signal(SIGTERM);
    EXPECT_EQ(feed.Wait(10), 0);
    const std::vector<std::string> clean = Command(section, "korvane-feed --clean");
    ASSERT_EQ(clean, (std::vector<std::string>{"korvane-feed", "--clean", "my-car.json"}));
    const ProcessResult cleaned = RunProcess(InFolder(folder.Path(), {FEED_BIN, "--clean", "my-car.json"}));
    EXPECT_EQ(cleaned.exitCode, 0) << cleaned.err;
    const std::string lidarFlag = config["lidar"]["flag_name"];
    EXPECT_FALSE(ShmExists(std::wstring(lidarFlag.begin(), lidarFlag.end())));
}

// The section starts with `korvane view`: its fullest command line, run as written on the
// same files, shows the pictures above and the scan over the roads below, and leaves no
// shared-memory object behind.
TEST(FirstRun, TheReadmesViewCommandOpensTheFilesAtOnce) {
    const std::string section = ReadmeSection("First run with your own data");
    ASSERT_FALSE(section.empty()) << "README section missing";
    std::vector<std::string> command = Command(section, "korvane view scan.bin --map");
    ASSERT_GE(command.size(), 5u) << "a korvane view line with --map";
    const TempDir folder;
    WriteTheWalkthroughsFiles(folder.Path() + "/");
    command[0] = KORVANE_BIN;
    ChildProcess viewer(InFolder(folder.Path(), command));
    viewer.CloseStdin();
    ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
    const std::string out = viewer.Out();
    const size_t at = out.find("korvane view: configuration ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string configPath = out.substr(at + 28, out.find('\n', at) - at - 28);
    std::ifstream configFile(configPath);
    const nlohmann::json config = nlohmann::json::parse(configFile);
    const std::string lidarFlag = config["lidar"]["flag_name"];

    // Without a calibration both pictures are taken to look ahead: the stitch fails and
    // the middle camera's picture is shown where its K and R place it.
    ASSERT_TRUE(PressViewerKey("h"));
    const auto end = std::chrono::steady_clock::now() + 20s;
    cv::Mat view;
    do {
        std::this_thread::sleep_for(200ms);
        view = CaptureScreen();
    } while (!view.empty() && LitPixels(view, kViewerUpperHalf) < 10000 && std::chrono::steady_clock::now() < end);
    ASSERT_FALSE(view.empty());
    cv::imwrite(std::string(BUILD_DIR) + "/first-run-korvane-view.png", view);
    EXPECT_GT(LitPixels(view, kViewerLowerHalf), 3000) << "the scan and the roads";
    EXPECT_GT(LitPixels(view, kViewerUpperHalf), 10000) << "a picture\n" << viewer.Out();
    ASSERT_TRUE(PressViewerKey("Escape"));
    EXPECT_EQ(viewer.Wait(15), 0) << viewer.Err();
    EXPECT_FALSE(ShmExists(std::wstring(lidarFlag.begin(), lidarFlag.end())));
    EXPECT_FALSE(std::filesystem::exists(configPath));
}
