// The viewer as a process facing shared memory it must not use: one line per fault, then
// a summary instead of a line every frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "shm/SharedMemory.h"
#include "support/Process.h"
#include "support/TempFile.h"
#include "support/TestConfig.h"
#include "support/ViewerWindow.h"

using namespace std::chrono_literals;

namespace {

// Runs the viewer against two LiDAR flags it refuses, one by its name and one by its mode, and
// judges what it printed on standard error. Each case writes its flag name into a copy of the
// configuration, lets the viewer draw for a while and stops it with SIGTERM. Find then separates a
// line printed as itself from the summaries of its repeats. A planted object has to exist before
// the viewer starts, and the text is taken after Wait because the summary comes at the end.
const std::string kFlagMissing = "SHMManager: buffer is NULL after reading buffer flag from shared memory";

// How often a line appears as itself, and the counts of its summaries.
struct Occurrences {
    int plain = 0;
    std::vector<unsigned long> summaries;
};

Occurrences Find(const std::string& err, const std::string& line) {
    Occurrences found;
    std::istringstream lines(err);
    for (std::string shown; std::getline(lines, shown);) {
        if (shown == line) ++found.plain;
        // A match at position 0 means the line starts this way. The 11 is the length of "
        // (repeated ", so the rest starts at the count: "X (repeated 57" gives 57, and stoul stops
        // at the first character that is no digit.
        if (shown.rfind(line + " (repeated ", 0) == 0)
            found.summaries.push_back(std::stoul(shown.substr(line.size() + 11)));
    }
    return found;
}

}  // namespace

TEST(TransportFaults, AFaultOfEveryFramePrintsOneLineAndASummary) {
    TestConfigOptions options;
    options.cameras = 0;
    TestConfig config(options);
    const std::string lidarFlag = "/dev/shm" + shm::ObjectName(config.lidar.flagName).value();
    // The expected text names geteuid() as owner and as user, since this process both creates the
    // object and starts the viewer.
    const struct {
        const char* what;
        std::string flagName;  // written into the configuration
        bool plantOpenToAll;
        std::string refusal;
    } cases[] = {
        {"a name that cannot be an object", "lidar/flag", false,
         "SHMManager: shared-memory name \"lidar/flag\" refused: it contains \"/\""},
        {"a flag everyone may write", std::string(config.lidar.flagName.begin(), config.lidar.flagName.end()), true,
         "SHMManager: shared-memory object \"" + shm::ObjectName(config.lidar.flagName).value() +
             "\" refused: group or others may write it (owner uid " + std::to_string(geteuid()) +
             ", mode 0666; this user is uid " + std::to_string(geteuid()) + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json document;
        std::ifstream(config.Path()) >> document;
        document["lidar"]["flag_name"] = c.flagName;
        const TempFile edited(document.dump(), ".json");
        if (c.plantOpenToAll) {
            // O_EXCL makes the test fail rather than take over an object that is already there.
            const int fd = open(lidarFlag.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, 4), 0);
            // The mode given to open is cut by the umask (0666 under 022 becomes 0644), so only
            // fchmod surely gives the 0666 of the message.
            ASSERT_EQ(fchmod(fd, 0666), 0);
            close(fd);
        }
        ChildProcess viewer({KORVANE_BIN, edited.Path()});
        viewer.CloseStdin();
        ASSERT_TRUE(WaitForFrameLoop(viewer)) << viewer.Out() << viewer.Err();
        std::this_thread::sleep_for(1500ms);  // many frames, and the once-a-second look at the names
        viewer.Signal(SIGTERM);
        EXPECT_EQ(viewer.Wait(10), 0) << viewer.Err();
        const std::string err = viewer.Err();

        const Occurrences refusal = Find(err, c.refusal);
        EXPECT_EQ(refusal.plain, 1) << err;
        const Occurrences missing = Find(err, kFlagMissing);
        EXPECT_EQ(missing.plain, 1) << err;
        ASSERT_EQ(missing.summaries.size(), 1u) << err;  // printed as the viewer ends
        // A loose bound: 10 repeats in 1.5 s need no more than 7 frames a second.
        EXPECT_GE(missing.summaries[0], 10u) << err;
        if (c.plantOpenToAll) {
            struct stat status {};
            ASSERT_EQ(stat(lidarFlag.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0666u) << "the planted object is left as it was";
            unlink(lidarFlag.c_str());
        }
    }
}
