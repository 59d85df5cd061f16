// The copy out of a mapping whose object shrinks: a failed copy, never a crash, and every
// other bus error still goes where it went before.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shm/GuardedCopy.h"
#include "shm/SharedMemory.h"
#include "support/ForkedChild.h"
#include "support/ShmObjects.h"

namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kBytes = 3 * kPage;

// An object of three pages mapped whole, filled with 0x22.
struct MappedObject {
    ShmObjects objects;
    shm::Handle handle;
    shm::View view;
    MappedObject() {
        handle = shm::Create(objects.Name("guarded"), kBytes);
        view = shm::View(shm::MapView(handle, kBytes, true), kBytes);
        if (view) std::memset(view.Data(), 0x22, kBytes);
    }
    bool Resize(uint64_t bytes) const { return ftruncate(handle.Fd(), static_cast<off_t>(bytes)) == 0; }
};

constexpr int kOwnHandlerRan = 42;
constexpr int kSurvivedTheFault = 43;

void OwnHandler(int) {
    _exit(kOwnHandlerRan);
}

// In a child: optionally its own bus-error handler, then a guarded copy (which installs
// the guard's), then a read past the shrunk object's end outside any copy.
int FaultOutsideTheCopy(bool ownHandler) {
    MappedObject object;
    if (!object.view) return 1;
    if (ownHandler) signal(SIGBUS, OwnHandler);
    std::vector<uint8_t> destination(kBytes);
    if (!shm::GuardedCopy(destination.data(), object.view.Data(), kBytes)) return 2;
    if (!object.Resize(kPage)) return 3;
    const volatile uint8_t* beyond = object.view.Data() + 2 * kPage;
    static_cast<void>(*beyond);
    return kSurvivedTheFault;
}

}  // namespace

TEST(GuardedCopy, CopyPastTheEndOfAShrunkObjectFailsAndTheNextWholeOneSucceeds) {
    MappedObject object;
    ASSERT_TRUE(object.view);
    std::vector<uint8_t> destination(kBytes, 7);
    ASSERT_TRUE(shm::GuardedCopy(destination.data(), object.view.Data(), kBytes));
    EXPECT_EQ(destination, std::vector<uint8_t>(kBytes, 0x22));
    ASSERT_TRUE(object.Resize(kPage));
    // Twice: the signal must be deliverable again after the first jump out of its handler.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::fill(destination.begin(), destination.end(), 7);
        EXPECT_FALSE(shm::GuardedCopy(destination.data(), object.view.Data(), kBytes)) << "attempt " << attempt;
        EXPECT_EQ(destination[kBytes - 1], 7) << "bytes past the end cannot have been copied";
    }
    // Regrown, the pages past the first read as zeros again.
    ASSERT_TRUE(object.Resize(kBytes));
    ASSERT_TRUE(shm::GuardedCopy(destination.data(), object.view.Data(), kBytes));
    EXPECT_EQ(destination[0], 0x22);
    EXPECT_EQ(destination[kBytes - 1], 0);
}

// The copy is a string move on x86-64: every byte lands where memcpy would put it,
// whatever the alignment of either end and the length, and nothing beyond.
TEST(GuardedCopy, CopiesEveryByteWhateverTheAlignmentAndLength) {
    std::vector<uint8_t> source(3 * kPage);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 131 + i / 251);
    for (const size_t from : {size_t{0}, size_t{1}, size_t{7}, size_t{63}}) {
        for (const size_t to : {size_t{0}, size_t{3}, size_t{32}}) {
            for (const size_t bytes : {size_t{0}, size_t{1}, size_t{15}, size_t{kPage + 17}, size_t{2 * kPage + 1}}) {
                std::vector<uint8_t> destination(to + bytes + 8, 0xEE);
                ASSERT_TRUE(shm::GuardedCopy(destination.data() + to, source.data() + from, bytes));
                EXPECT_TRUE(std::equal(source.begin() + static_cast<long>(from),
                                       source.begin() + static_cast<long>(from + bytes),
                                       destination.begin() + static_cast<long>(to)))
                    << from << " " << to << " " << bytes;
                EXPECT_TRUE(std::all_of(destination.begin(), destination.begin() + static_cast<long>(to),
                                        [](uint8_t b) { return b == 0xEE; }));
                EXPECT_TRUE(std::all_of(destination.end() - 8, destination.end(), [](uint8_t b) { return b == 0xEE; }));
            }
        }
    }
}

TEST(GuardedCopy, FaultOutsideACopyGoesToTheHandlerInstalledBefore) {
    ForkedChild child([](Channel&) { return FaultOutsideTheCopy(true); });
    EXPECT_EQ(child.Wait(), kOwnHandlerRan);
}

TEST(GuardedCopy, FaultOutsideACopyStillEndsTheProgram) {
    ForkedChild child([](Channel&) { return FaultOutsideTheCopy(false); });
    const int status = child.Wait();
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer's own handler reports the fault and exits with an error.
    EXPECT_NE(status, 0);
    EXPECT_NE(status, kSurvivedTheFault);
#else
    EXPECT_EQ(status, 128 + SIGBUS);
#endif
}
