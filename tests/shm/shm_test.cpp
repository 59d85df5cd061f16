// SHMManager against real POSIX shared-memory objects, with the producer in a forked process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "config/ArgsParser.h"
#include "shm/SHMManager.h"
#include "shm/SharedMemory.h"
#include "support/ForkedChild.h"
#include "support/ShmObjects.h"
#include "support/UniqueName.h"
#include "tools/feed/core/ProducerGroup.h"

namespace {

constexpr uint64_t kBufferSize = 4096 * 3 + 100;  // not a page multiple on purpose

const char* const kFlagNull = "SHMManager: buffer is NULL after reading buffer flag from shared memory\n";
const char* const kDataNull = "SHMManager: buffer is NULL after reading point cloud data from shared memory\n";
const char* const kInvalid = "Invalid sync flag value! (\"";

// The line of a flag that holds `value`: the device's flag and the value.
std::string InvalidFlagLine(const std::wstring& flagName, int32_t value) {
    return kInvalid + shm::ObjectName(flagName).value() + "\" reads " + std::to_string(value) + ")";
}

// A device group of fresh names, removed at the end of the test.
struct Group {
    ShmObjects objects;
    DeviceConfig device;
    explicit Group(size_t pairs = 1) : device(objects.Device("group", pairs)) {}
};

std::vector<uint8_t> Filled(uint8_t value) {
    return std::vector<uint8_t>(kBufferSize, value);
}

bool AllEqual(const std::vector<uint8_t>& bytes, uint8_t value) {
    for (uint8_t b : bytes) {
        if (b != value) return false;
    }
    return true;
}

// Resizes an object from outside any SHMManager, as a misbehaving producer would.
bool Truncate(const std::wstring& name, off_t size) {
    const int fd = shm_open(shm::ObjectName(name).value().c_str(), O_RDWR, 0);
    if (fd < 0) return false;
    const bool done = ftruncate(fd, size) == 0;
    close(fd);
    return done;
}

}  // namespace

TEST(SharedMemoryNames, ConfiguredNameGetsOneLeadingSlash) {
    EXPECT_EQ(shm::ObjectName(L"korvane_lidar_flag").value(), "/korvane_lidar_flag");
    EXPECT_EQ(shm::ObjectName(std::wstring(255, L'x')).value(), "/" + std::string(255, 'x'));
    // A Latin-1 byte of the configuration file comes back as that byte.
    EXPECT_EQ(shm::ObjectName(std::wstring(L"cam\xE9")).value(), "/cam\xE9");
    // The bytes of the configuration file are the object name, also beyond ASCII.
    EXPECT_EQ(shm::ObjectName(ArgsParser::WidenName("kamera_\xC3\xA9_flag")).value(), "/kamera_\xC3\xA9_flag");
}

TEST(SharedMemoryNames, RefusedNamesAreReportedAndNothingIsCreated) {
    const std::wstring stem = UniqueWideName("refused");
    const struct {
        std::wstring name;
        const char* shown;
    } cases[] = {
        {L"", "\"\""},
        {stem + L"/x", "/x\""},
        {stem + std::wstring(1, L'\0') + L"x", "\\x00x\""},
        {stem + std::wstring(300, L'y'), "yyy\""},
        {L"..", "\"..\""},
        {stem + L"\x4E2D", "?\""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        {
            SHMManager manager(c.name, {{c.name, c.name}}, kBufferSize);
            EXPECT_TRUE(manager.FlagChanged());  // -1 differs from the initial 0
            std::vector<uint8_t> destination = Filled(7);
            manager.ReadBuffer(destination.data(), 0);
            EXPECT_TRUE(AllEqual(destination, 7));
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("refused"), std::string::npos) << err;
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        EXPECT_NE(err.find(kFlagNull), std::string::npos) << err;
        EXPECT_NE(err.find(kInvalid), std::string::npos) << err;
        EXPECT_FALSE(ShmExists(stem)) << err;
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shm::Open(L"a/b"));
    EXPECT_FALSE(shm::Create(L"a/b", 4));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SHMManager: shared-memory name \"a/b\" refused: it contains \"/\"\n"
              "SHMManager: shared-memory name \"a/b\" refused: it contains \"/\"\n");
}

TEST(SHMManager, WithoutProducerCreatesPrivateZeroFilledObjectsAndReadsNothing) {
    Group group(2);
    testing::internal::CaptureStderr();
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        for (int poll = 0; poll < 5; ++poll) EXPECT_FALSE(manager.FlagChanged());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(ShmSize(group.device.flagName), 4);
    for (const auto& pair : group.device.bufferPairs) {
        for (const auto& name : {pair.first, pair.second}) {
            EXPECT_EQ(ShmSize(name), static_cast<long long>(kBufferSize));
            struct stat status {};
            ASSERT_EQ(stat(("/dev/shm/" + std::string(name.begin(), name.end())).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u);
        }
    }
    // The objects outlive the viewer, so a producer started later finds them.
    SHMManager again(group.device.flagName, group.device.bufferPairs, kBufferSize);
    EXPECT_FALSE(again.FlagChanged());
    std::vector<uint8_t> destination = Filled(7);
    again.ReadBuffer(destination.data(), 1);
    EXPECT_TRUE(AllEqual(destination, 0));
}

// The producer, started after the viewer, stores each flag value of the sequence after
// writing a fresh payload into the buffer that value names; the viewer polls once per value.
TEST(SHMManager, FlagSequenceDeliversOneReadPerFlip) {
    Group group(2);
    SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
    const int32_t flags[] = {0, 1, 1, 0, 0, 1};
    ForkedChild producer([&](Channel& link) {
        ProducerGroup out(group.device, kBufferSize);
        if (!out.Ready()) return 1;
        for (int step = 0; step < 6; ++step) {
            for (size_t pair = 0; pair < 2; ++pair) {
                std::memset(out.Buffer(pair, flags[step]), step * 2 + static_cast<int>(pair) + 1, kBufferSize);
            }
            out.StoreFlag(flags[step]);
            if (!link.Send('s') || !link.Expect('p')) return 2;
        }
        return 0;
    });
    const bool changed[] = {false, true, false, true, false, true};
    uint64_t flips = 0;
    for (int step = 0; step < 6; ++step) {
        ASSERT_TRUE(producer.Link().Expect('s')) << "step " << step;
        ASSERT_EQ(manager.FlagChanged(), changed[step]) << "step " << step;
        // The status overlay counts exactly the flips as frames.
        if (changed[step]) ++flips;
        EXPECT_EQ(manager.Status().Frames(), flips) << "step " << step;
        if (changed[step]) {
            for (int32_t pair = 0; pair < 2; ++pair) {
                std::vector<uint8_t> destination = Filled(0);
                manager.ReadBuffer(destination.data(), pair);
                EXPECT_TRUE(AllEqual(destination, static_cast<uint8_t>(step * 2 + pair + 1))) << "step " << step;
            }
        }
        producer.Link().Send('p');
    }
    EXPECT_EQ(producer.Wait(), 0);
}

TEST(SHMManager, ProducerStartedFirstWithFlagOneDeliversSecondBuffersAtFirstPoll) {
    Group group;
    ForkedChild producer([&](Channel& link) {
        ProducerGroup out(group.device, kBufferSize);
        if (!out.Ready()) return 1;
        std::memset(out.Buffer(0, 0), 0x11, kBufferSize);
        std::memset(out.Buffer(0, 1), 0x22, kBufferSize);
        out.StoreFlag(1);
        link.Send('s');
        return link.Expect('q') ? 0 : 2;
    });
    ASSERT_TRUE(producer.Link().Expect('s'));
    SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
    EXPECT_TRUE(manager.FlagChanged());
    std::vector<uint8_t> destination = Filled(0);
    manager.ReadBuffer(destination.data(), 0);
    EXPECT_TRUE(AllEqual(destination, 0x22));
    EXPECT_FALSE(manager.FlagChanged());
    producer.Link().Send('q');
    EXPECT_EQ(producer.Wait(), 0);
}

TEST(SHMManager, InvalidFlagValueCopiesNothingUntilTheFlagChanges) {
    Group group;
    SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
    ForkedChild producer([&](Channel& link) {
        ProducerGroup out(group.device, kBufferSize);
        std::memset(out.Buffer(0, 0), 0x11, kBufferSize);
        std::memset(out.Buffer(0, 1), 0x22, kBufferSize);
        out.StoreFlag(2);
        link.Send('s');
        if (!link.Expect('p')) return 2;
        out.StoreFlag(1);
        link.Send('s');
        return link.Expect('q') ? 0 : 3;
    });
    ASSERT_TRUE(producer.Link().Expect('s'));
    std::vector<uint8_t> destination = Filled(7);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(manager.FlagChanged());
    manager.ReadBuffer(destination.data(), 0);
    EXPECT_FALSE(manager.FlagChanged());
    manager.ReadBuffer(destination.data(), 0);
    // The repeat is counted, not printed again within ten seconds.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), InvalidFlagLine(group.device.flagName, 2) + "\n");
    EXPECT_TRUE(AllEqual(destination, 7));

    producer.Link().Send('p');
    ASSERT_TRUE(producer.Link().Expect('s'));
    EXPECT_TRUE(manager.FlagChanged());
    manager.ReadBuffer(destination.data(), 0);
    EXPECT_TRUE(AllEqual(destination, 0x22));
    producer.Link().Send('q');
    EXPECT_EQ(producer.Wait(), 0);
}

TEST(SHMManager, ProducerObjectSmallerThanTheBufferIsNeverRead) {
    Group group;
    ForkedChild producer([&](Channel& link) {
        // A producer that sizes its buffers for a different payload.
        ProducerGroup out(group.device, kBufferSize / 2);
        std::memset(out.Buffer(0, 1), 0x22, kBufferSize / 2);
        out.StoreFlag(1);
        link.Send('s');
        return link.Expect('q') ? 0 : 2;
    });
    ASSERT_TRUE(producer.Link().Expect('s'));
    std::vector<uint8_t> destination = Filled(7);
    testing::internal::CaptureStderr();
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        EXPECT_TRUE(manager.FlagChanged());
        for (int read = 0; read < 3; ++read) manager.ReadBuffer(destination.data(), 0);
    }
    // Every read fails; the first says so, the repeats are summed up when the manager goes.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, std::strlen(kDataNull)), kDataNull) << err;
    EXPECT_EQ(err.substr(std::strlen(kDataNull))
                  .rfind("SHMManager: buffer is NULL after reading point cloud data from shared memory"
                         " (repeated 2 times in the last ",
                         0),
              0u)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_TRUE(AllEqual(destination, 7));
    EXPECT_EQ(ShmSize(group.device.bufferPairs[0].second), static_cast<long long>(kBufferSize / 2));
    producer.Link().Send('q');
    EXPECT_EQ(producer.Wait(), 0);
}

// The flag object shrinks below 4 bytes for three polls, then comes back (zero-filled).
TEST(SHMManager, UnreadableFlagIsReportedAndRecoversWithTheCurrentFrame) {
    Group group;
    SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
    ForkedChild producer([&](Channel& link) {
        ProducerGroup out(group.device, kBufferSize);
        std::memset(out.Buffer(0, 0), 0x11, kBufferSize);
        if (!Truncate(group.device.flagName, 0)) return 1;
        link.Send('s');
        if (!link.Expect('p')) return 2;
        if (!Truncate(group.device.flagName, 4)) return 3;
        link.Send('s');
        return link.Expect('q') ? 0 : 4;
    });
    ASSERT_TRUE(producer.Link().Expect('s'));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(manager.FlagChanged());
    EXPECT_FALSE(manager.FlagChanged());
    EXPECT_FALSE(manager.FlagChanged());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kFlagNull);

    producer.Link().Send('p');
    ASSERT_TRUE(producer.Link().Expect('s'));
    EXPECT_TRUE(manager.FlagChanged());
    std::vector<uint8_t> destination = Filled(0);
    manager.ReadBuffer(destination.data(), 0);
    EXPECT_TRUE(AllEqual(destination, 0x11));
    producer.Link().Send('q');
    EXPECT_EQ(producer.Wait(), 0);
}

// A producer publishing continuously: each frame's buffer holds its frame number throughout.
TEST(SHMManager, ViewerRestartedWhileProducerRunsReceivesFramesAgain) {
    Group group;
    ForkedChild producer([&](Channel& link) {
        ProducerGroup out(group.device, kBufferSize);
        if (!out.Ready()) return 1;
        link.Send('s');
        char stop = 0;
        for (uint32_t frame = 1;; ++frame) {
            uint32_t* words = reinterpret_cast<uint32_t*>(out.IdleBuffer(0));
            for (size_t i = 0; i < kBufferSize / 4; ++i) words[i] = frame;
            out.Flip();
            // Slow enough that a copy is never overtaken twice, which the protocol
            // would allow to tear even on a busy machine.
            if (link.Receive(stop, 0.02)) return 0;
        }
    });
    ASSERT_TRUE(producer.Link().Expect('s'));
    uint32_t lastOfRun[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        int frames = 0;
        for (int poll = 0; poll < 2000 && frames < 3; ++poll) {
            if (manager.FlagChanged()) {
                std::vector<uint32_t> destination(kBufferSize / 4);
                manager.ReadBuffer(destination.data(), 0);
                // The restarted viewer may first see the frame the old one saw last.
                EXPECT_GE(destination.front(), run == 0 ? 1 : lastOfRun[0]) << "run " << run;
                EXPECT_GT(destination.front(), lastOfRun[run]) << "run " << run;
                EXPECT_EQ(destination.back(), destination.front()) << "run " << run;
                lastOfRun[run] = destination.front();
                ++frames;
            }
            usleep(1000);
        }
        EXPECT_EQ(frames, 3) << "run " << run;
    }
    EXPECT_GT(lastOfRun[1], lastOfRun[0]);
    producer.Link().Send('q');
    EXPECT_EQ(producer.Wait(), 0);
}

// A configuration may name no buffer pair at all; a consumer that reads pair 0
// after a flip gets a report and an untouched destination instead of a crash.
TEST(SHMManager, ReadOfAPairTheConfigurationLacksCopiesNothing) {
    Group group(0);
    SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
    ProducerGroup producer(group.device, kBufferSize);
    producer.StoreFlag(1);
    ASSERT_TRUE(manager.FlagChanged());
    std::vector<uint8_t> destination = Filled(7);
    testing::internal::CaptureStderr();
    manager.ReadBuffer(destination.data(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SHMManager: no buffer pair 0 configured\n");
    EXPECT_TRUE(AllEqual(destination, 7));
}

namespace {

bool DescriptorOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// The number of reports that the lines stand for: a plain line is one, a summary says how many.
size_t ReportsIn(const std::string& err, const std::string& line) {
    size_t reports = 0;
    std::istringstream lines(err);
    for (std::string shown; std::getline(lines, shown);) {
        if (shown == line) {
            ++reports;
        } else if (shown.rfind(line + " (repeated ", 0) == 0) {
            reports += std::stoul(shown.substr(line.size() + 11));
        } else {
            ADD_FAILURE() << "unexpected line: " << shown;
        }
    }
    return reports;
}

std::string ObjectPath(const std::wstring& name) {
    return "/dev/shm" + shm::ObjectName(name).value();
}

}  // namespace

// The descriptor and the view each go exactly once: with their holder, or with the
// holder they were moved into.
TEST(SharedMemoryHolders, HandleAndViewReleaseOnceAndMoveTheirOwnership) {
    ShmObjects objects;
    const std::wstring name = objects.Name("held");
    int fd = -1;
    {
        shm::Handle created = shm::Create(name, kBufferSize);
        ASSERT_TRUE(created);
        fd = created.Fd();
        shm::Handle moved(std::move(created));
        EXPECT_FALSE(created);
        EXPECT_EQ(moved.Fd(), fd);
        shm::Handle assigned;
        assigned = std::move(moved);
        EXPECT_FALSE(moved);
        EXPECT_TRUE(DescriptorOpen(fd));

        shm::View view(shm::MapView(assigned, kBufferSize, true), kBufferSize);
        ASSERT_TRUE(view);
        view.Data()[kBufferSize - 1] = 0x7E;
        shm::View kept(std::move(view));
        EXPECT_FALSE(view);
        EXPECT_EQ(kept.Data()[kBufferSize - 1], 0x7E);
    }
    EXPECT_FALSE(DescriptorOpen(fd));
    // The write went through the view before it was unmapped.
    const shm::Handle reopened = shm::Open(name);
    ASSERT_TRUE(reopened);
    const shm::View view(shm::MapView(reopened, kBufferSize), kBufferSize);
    ASSERT_TRUE(view);
    EXPECT_EQ(view.Data()[kBufferSize - 1], 0x7E);
}

// Another process shrinks and regrows the buffer being read as fast as it can. A copy out
// of a mapping would fault; every read must instead deliver the buffer, or be reported and
// leave the destination as it was, also when the shrink comes in the middle of the copy.
TEST(SHMManagerHostile, BufferShrunkAndRegrownDuringReadsNeverFaults) {
    constexpr uint64_t kLarge = 4 << 20;  // a copy long enough to be cut short often
    Group group;
    size_t whole = 0, untouched = 0, torn = 0;
    testing::internal::CaptureStderr();
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kLarge);
        ForkedChild producer([&](Channel& link) {
            const int fd = shm_open(shm::ObjectName(group.device.bufferPairs[0].first).value().c_str(), O_RDWR, 0);
            if (fd < 0) return 1;
            const std::vector<uint8_t> frame(kLarge, 0x22);
            link.Send('s');
            for (char stop = 0;;) {
                if (ftruncate(fd, kLarge / 3) != 0 || ftruncate(fd, kLarge) != 0) return 2;
                if (pwrite(fd, frame.data(), kLarge, 0) != static_cast<ssize_t>(kLarge)) return 3;
                usleep(200);  // whole for a moment too, so that reads of every kind happen
                if (link.Receive(stop, 0)) return 0;
            }
        });
        ASSERT_TRUE(producer.Link().Expect('s'));
        ASSERT_FALSE(manager.FlagChanged());  // the flag stays 0: the first buffer is read
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<uint8_t> destination(kLarge);
        for (int read = 0; read < 300 || ((whole == 0 || untouched == 0) && std::chrono::steady_clock::now() < end);
             ++read) {
            std::fill(destination.begin(), destination.end(), 7);
            manager.ReadBuffer(destination.data(), 0);
            // The producer writes only 0 and 0x22, so a 7 left over is a byte not copied.
            const auto kept = static_cast<uint64_t>(std::count(destination.begin(), destination.end(), 7));
            if (kept == 0) {
                ++whole;
            } else if (kept == kLarge) {
                ++untouched;
            } else {
                ++torn;
            }
        }
        producer.Link().Send('q');
        EXPECT_EQ(producer.Wait(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GT(whole, 0u);
    EXPECT_GT(untouched, 0u);
    EXPECT_EQ(torn, 0u) << "a failed read changed the destination";
    // Every failed read is accounted for in the (summarised) report.
    EXPECT_EQ(ReportsIn(err, "SHMManager: buffer is NULL after reading point cloud data from shared memory"), untouched)
        << err;
}

// A producer that goes away, after which its objects are removed and a new producer makes
// them again: the viewer follows to the new objects by itself.
TEST(SHMManagerHostile, ObjectsRemovedAndMadeAgainAreFollowed) {
    Group group(2);
    const auto allNames = [&] {
        std::vector<std::wstring> names{group.device.flagName};
        for (const auto& pair : group.device.bufferPairs) names.insert(names.end(), {pair.first, pair.second});
        return names;
    };
    testing::internal::CaptureStderr();
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        ForkedChild producer([&](Channel& link) {
            const auto publish = [](ProducerGroup& out, uint32_t frame) {
                for (size_t pair = 0; pair < out.PairCount(); ++pair) {
                    auto* words = reinterpret_cast<uint32_t*>(out.IdleBuffer(pair));
                    std::fill(words, words + kBufferSize / 4, frame);
                }
                out.Flip();
            };
            {
                ProducerGroup first(group.device, kBufferSize);
                if (!first.Ready()) return 1;
                publish(first, 1);
                link.Send('s');
                if (!link.Expect('r')) return 2;
            }
            for (const auto& name : allNames()) {
                if (!shm::Remove(name)) return 3;
            }
            ProducerGroup second(group.device, kBufferSize);
            if (!second.Ready()) return 4;
            link.Send('n');
            for (uint32_t frame = 1000;; ++frame) {
                publish(second, frame);
                char stop = 0;
                if (link.Receive(stop, 0.02)) return 0;
            }
        });
        ASSERT_TRUE(producer.Link().Expect('s'));
        ASSERT_TRUE(manager.FlagChanged());
        std::vector<uint32_t> destination(kBufferSize / 4);
        manager.ReadBuffer(destination.data(), 1);
        EXPECT_EQ(destination.front(), 1u);

        producer.Link().Send('r');
        ASSERT_TRUE(producer.Link().Expect('n'));
        const auto start = std::chrono::steady_clock::now();
        bool followed = false;
        while (!followed && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            if (manager.FlagChanged()) {
                for (int32_t pair = 0; pair < 2; ++pair) {
                    manager.ReadBuffer(destination.data(), pair);
                    followed = destination.front() >= 1000 && destination.back() == destination.front();
                }
            }
            usleep(1000);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(followed) << "no frame of the new objects after " << seconds << " s";
        // The check runs once a second; the bound leaves room for a loaded machine.
        EXPECT_LT(seconds, 3.0);
        producer.Link().Send('q');
        EXPECT_EQ(producer.Wait(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "SHMManager: the shared-memory objects of the group of \"" +
                             shm::ObjectName(group.device.flagName).value() +
                             "\" were replaced; reading the new ones\n";
    EXPECT_EQ(err, line);
}

// Something other than this user's private object planted at a configured name is refused
// with the reason; the device stays empty and the planted object is left as it was.
TEST(SHMManagerHostile, UntrustedObjectsAtConfiguredNamesAreRefused) {
    const auto plantFile = [](mode_t mode) {
        return [mode](const std::string& path) {
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            const bool made = fd >= 0 && ftruncate(fd, kBufferSize) == 0 && fchmod(fd, mode) == 0;
            if (fd >= 0) close(fd);
            return made;
        };
    };
    const std::string target = UniqueName("target");
    const struct {
        const char* what;
        bool atFlag;
        std::function<bool(const std::string&)> plant;
        std::string reason;
    } cases[] = {
        {"a FIFO at the flag", true, [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
         "it is a FIFO, not a shared-memory object (owner uid " + std::to_string(geteuid()) + ", mode 0600;"},
        {"a directory at the flag", true, [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; },
         "it is a directory, not a shared-memory object (owner uid " + std::to_string(geteuid()) + ", mode 0700;"},
        {"a link at the flag", true,
         [&](const std::string& path) { return symlink(("/dev/shm/" + target).c_str(), path.c_str()) == 0; },
         "it is a symbolic link, not a shared-memory object (owner uid " + std::to_string(geteuid()) + ", mode 0777;"},
        {"a flag everyone may write", true, plantFile(0666),
         "group or others may write it (owner uid " + std::to_string(geteuid()) + ", mode 0666;"},
        {"a buffer its group may write", false, plantFile(0620),
         "group or others may write it (owner uid " + std::to_string(geteuid()) + ", mode 0620;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Group group;
        const std::wstring& name = c.atFlag ? group.device.flagName : group.device.bufferPairs[0].first;
        const std::string path = ObjectPath(name);
        ASSERT_TRUE(c.plant(path)) << std::strerror(errno);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        std::vector<uint8_t> destination = Filled(7);
        testing::internal::CaptureStderr();
        {
            SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
            EXPECT_EQ(manager.FlagChanged(), c.atFlag);  // a refused flag reads as -1
            if (!c.atFlag) {
                ProducerGroup(group.device, kBufferSize).StoreFlag(0);
                EXPECT_FALSE(manager.FlagChanged());
            }
            manager.ReadBuffer(destination.data(), 0);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string refused =
            "SHMManager: shared-memory object \"" + shm::ObjectName(name).value() + "\" refused: " + c.reason;
        EXPECT_EQ(err.rfind(refused, 0), 0u) << err;
        EXPECT_NE(err.find(c.atFlag ? kInvalid : kDataNull), std::string::npos) << err;
        EXPECT_TRUE(AllEqual(destination, 7));
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISDIR(after.st_mode)) rmdir(path.c_str());
    }
}

// Another user's object, even a private one, is not read; neither does our producer write it.
TEST(SHMManagerHostile, ObjectOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving an object to another user needs root; run as root to test it";
    Group group;
    const std::string path = ObjectPath(group.device.flagName);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4), 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    close(fd);
    testing::internal::CaptureStderr();
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        EXPECT_TRUE(manager.FlagChanged());
        EXPECT_FALSE(ProducerGroup(group.device, kBufferSize).Ready());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string refused = "SHMManager: shared-memory object \"" + shm::ObjectName(group.device.flagName).value() +
                                "\" refused: it is owned by another user (owner uid 65534, mode 0600; this user is "
                                "uid 0)\n";
    EXPECT_EQ(err.rfind(refused, 0), 0u) << err;
    EXPECT_NE(err.find(refused, refused.size()), std::string::npos) << "the producer says it as well\n" << err;
}

// A refused device is looked at again once a second: when the untrusted object makes way
// for a trusted one, the frames come through.
TEST(SHMManagerHostile, RefusedDeviceRecoversWhenATrustedObjectTakesTheName) {
    Group group;
    const std::string path = ObjectPath(group.device.flagName);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4), 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    close(fd);
    testing::internal::CaptureStderr();
    bool delivered = false;
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        EXPECT_TRUE(manager.FlagChanged());
        ASSERT_EQ(unlink(path.c_str()), 0);
        ProducerGroup producer(group.device, kBufferSize);
        ASSERT_TRUE(producer.Ready());
        std::memset(producer.IdleBuffer(0), 0x33, kBufferSize);
        producer.Flip();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!delivered && std::chrono::steady_clock::now() < end) {
            if (manager.FlagChanged()) {
                std::vector<uint8_t> destination = Filled(7);
                manager.ReadBuffer(destination.data(), 0);
                delivered = AllEqual(destination, 0x33);
            }
            usleep(1000);
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(delivered) << err;
    const std::string object = shm::ObjectName(group.device.flagName).value();
    EXPECT_EQ(err.rfind("SHMManager: shared-memory object \"" + object + "\" refused: group or others may write it", 0),
              0u)
        << err;
    EXPECT_NE(err.find("SHMManager: the shared-memory objects of the group of \"" + object +
                       "\" were replaced; reading the new ones\n"),
              std::string::npos)
        << err;
}

// The owner opens a buffer up to everyone after the viewer has it: from the next
// once-a-second check on, nothing written there is shown, until it is private again.
TEST(SHMManagerHostile, AnObjectOpenedUpAfterItWasTrustedIsClosedWithItsLine) {
    Group group;
    ProducerGroup producer(group.device, kBufferSize);
    ASSERT_TRUE(producer.Ready());
    const std::string buffer = ObjectPath(group.device.bufferPairs[0].first);
    testing::internal::CaptureStderr();
    bool shown = true, delivered = false;
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        // One frame into the first buffer of the pair (flag 0); what the viewer shows of it.
        auto frameOf = [&](uint8_t value) {
            producer.Flip();
            manager.FlagChanged();
            std::memset(producer.IdleBuffer(0), value, kBufferSize);
            producer.Flip();
            std::vector<uint8_t> destination = Filled(7);
            if (manager.FlagChanged()) manager.ReadBuffer(destination.data(), 0);
            return destination;
        };
        ASSERT_TRUE(AllEqual(frameOf(0x11), 0x11));
        ASSERT_EQ(chmod(buffer.c_str(), 0666), 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown && std::chrono::steady_clock::now() < end) {
            shown = AllEqual(frameOf(0x66), 0x66);
            usleep(1000);
        }
        ASSERT_EQ(chmod(buffer.c_str(), 0600), 0);
        const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!delivered && std::chrono::steady_clock::now() < again) {
            delivered = AllEqual(frameOf(0x22), 0x22);
            usleep(1000);
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(shown) << "a frame in the opened-up object was still shown\n" << err;
    EXPECT_TRUE(delivered) << "private again, it is followed\n" << err;
    const std::string object = shm::ObjectName(group.device.bufferPairs[0].first).value();
    EXPECT_NE(err.find("SHMManager: shared-memory object \"" + object +
                       "\" refused: group or others may write it (owner uid " + std::to_string(geteuid()) +
                       ", mode 0666; this user is uid " + std::to_string(geteuid()) + "); closed\n"),
              std::string::npos)
        << err;
}

// A FIFO put in place of the flag while the viewer runs: looking at the name must not wait
// for a writer, and the FIFO is refused instead of read.
TEST(SHMManagerHostile, FifoPlantedAtTheFlagWhileRunningNeitherBlocksNorIsRead) {
    Group group;
    const std::string path = ObjectPath(group.device.flagName);
    testing::internal::CaptureStderr();
    ForkedChild viewer([&](Channel& link) {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        if (manager.FlagChanged()) return 1;
        if (!link.Send('s') || !link.Expect('p')) return 2;
        int changes = 0;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
             std::chrono::steady_clock::now() < end; usleep(1000)) {
            changes += manager.FlagChanged();
        }
        return changes == 1 ? 0 : 3;  // from 0 to unreadable, once
    });
    ASSERT_TRUE(viewer.Link().Expect('s'));
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    viewer.Link().Send('p');
    EXPECT_EQ(viewer.Wait(10), 0) << "the viewer hung or did not lose the flag";
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string object = shm::ObjectName(group.device.flagName).value();
    EXPECT_NE(err.find("SHMManager: shared-memory object \"" + object +
                       "\" refused: it is a FIFO, not a shared-memory object (owner uid " + std::to_string(geteuid()) +
                       ", mode 0600;"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(kFlagNull), std::string::npos) << err;
    EXPECT_EQ(err.find("were replaced"), std::string::npos) << err;
}

// A producer that flips its flag through ever new bad values: each is named as it comes
// but repeats are counted under the device's one fault, so the store cannot grow and the
// console gets one summary an interval, showing the latest value.
TEST(SHMManagerHostile, FlagFlippedThroughManyBadValuesGivesOneBoundedSummary) {
    constexpr int kValues = 2000;
    Group group;
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    {
        SHMManager manager(group.device.flagName, group.device.bufferPairs, kBufferSize);
        ForkedChild producer([&](Channel& link) {
            ProducerGroup out(group.device, kBufferSize);
            for (int32_t value = 2; value < 2 + kValues; ++value) {
                out.StoreFlag(value);
                if (!link.Send('s') || !link.Expect('r')) return 2;
            }
            return 0;
        });
        std::vector<uint8_t> destination = Filled(7);
        for (int i = 0; i < kValues; ++i) {
            ASSERT_TRUE(producer.Link().Expect('s'));
            ASSERT_TRUE(manager.FlagChanged());
            manager.ReadBuffer(destination.data(), 0);
            producer.Link().Send('r');
        }
        EXPECT_EQ(producer.Wait(), 0);
        EXPECT_TRUE(AllEqual(destination, 7));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::istringstream err(testing::internal::GetCapturedStderr());
    std::vector<std::string> lines;
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), InvalidFlagLine(group.device.flagName, 2));
    // One summary per ten seconds the run took, and one at the end; together they count every repeat.
    EXPECT_LE(lines.size(), 2 + static_cast<size_t>(seconds / 10));
    const std::string lastLine = InvalidFlagLine(group.device.flagName, 1 + kValues) + " (repeated ";
    EXPECT_EQ(lines.back().rfind(lastLine, 0), 0u) << lines.back();
    uint64_t repeats = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t at = lines[i].find(" (repeated ");
        ASSERT_NE(at, std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].rfind(kInvalid, 0), 0u) << lines[i];
        repeats += std::stoull(lines[i].substr(at + 11));
    }
    EXPECT_EQ(repeats, kValues - 1u);
}
