// The summary of lines that recur: on a clock the test moves by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "shm/RepeatedLines.h"

namespace {

using Clock = RepeatedLines::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct ManualClock {
    Clock::time_point now{};
    // The returned function keeps a pointer to this clock, so the clock must outlive the
    // RepeatedLines that uses it. The tests declare it outside the inner scope for that reason.
    std::function<Clock::time_point()> Source() {
        return [this] { return now; };
    }
};

}  // namespace

TEST(RepeatedLines, FirstReportPrintsThenOneSummaryPerIntervalAndTheRestAtTheEnd) {
    ManualClock clock;
    std::ostringstream out;
    {
        RepeatedLines lines(out, clock.Source());
        lines.Report("fault A");
        EXPECT_EQ(out.str(), "fault A\n");
        // Sixty frames a second for ten seconds: counted, not printed.
        for (int frame = 1; frame < 600; ++frame) {
            // 599 steps of 16 ms reach 9.584 s, just short of the ten-second interval, so no
            // summary is due yet.
            clock.now += milliseconds(16);
            lines.Report("fault A");
        }
        EXPECT_EQ(out.str(), "fault A\n");
        clock.now = Clock::time_point{} + seconds(10);
        // This report is the 600th repeat, after 599 in the loop, and it is the call that brings
        // out the summary; moving the clock alone prints nothing.
        lines.Report("fault A");
        EXPECT_EQ(out.str(), "fault A\nfault A (repeated 600 times in the last 10 s)\n");
        clock.now += seconds(3);
        lines.Report("fault A");
        lines.Report("fault A");
        // The end of the scope destroys the object, which prints what is still counted: two
        // repeats, 3 + 2 = 5 s after the last summary.
        clock.now += seconds(2);
    }
    EXPECT_EQ(out.str(),
              "fault A\n"
              "fault A (repeated 600 times in the last 10 s)\n"
              "fault A (repeated 2 times in the last 5 s)\n");
}

TEST(RepeatedLines, DistinctLinesAreCountedApartAndARareLineIsAlwaysShown) {
    ManualClock clock;
    std::ostringstream out;
    {
        RepeatedLines lines(out, clock.Source());
        lines.Report("fault A");
        lines.Report("fault B");
        lines.Report("fault A");
        EXPECT_EQ(out.str(), "fault A\nfault B\n");
        // B again long after it was shown, with no repeat in between: shown plainly.
        clock.now += seconds(60);
        lines.Report("fault B");
        // The pending repeat of A stays unprinted here, since a report of B settles only B's
        // count. It comes out at destruction.
        EXPECT_EQ(out.str(), "fault A\nfault B\nfault B\n");
    }
    EXPECT_EQ(out.str(), "fault A\nfault B\nfault B\nfault A (repeated 1 time in the last 60 s)\n");
}

TEST(RepeatedLines, NothingReportedPrintsNothing) {
    std::ostringstream out;
    { RepeatedLines lines(out); }
    EXPECT_EQ(out.str(), "");
}

TEST(RepeatedLines, LinesUnderOneKeyAreCountedTogetherAndTheSummaryShowsTheLatest) {
    ManualClock clock;
    std::ostringstream out;
    {
        RepeatedLines lines(out, clock.Source());
        for (int value = 2; value < 1000; ++value) lines.Report("fault", "fault " + std::to_string(value));
        EXPECT_EQ(out.str(), "fault 2\n");
        clock.now += seconds(10);
        // Values 2 to 999 make 998 reports; the first was printed, 997 were counted, and this one
        // makes 998.
        lines.Report("fault", "fault -1");
        EXPECT_EQ(out.str(), "fault 2\nfault -1 (repeated 998 times in the last 10 s)\n");
        // The summary restarted the count at this same instant, hence one repeat in 0 s at the
        // end.
        lines.Report("fault", "fault 5");
    }
    EXPECT_EQ(out.str(),
              "fault 2\n"
              "fault -1 (repeated 998 times in the last 10 s)\n"
              "fault 5 (repeated 1 time in the last 0 s)\n");
}
