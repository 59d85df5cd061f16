// What the status overlay says of the panorama: where the picture comes from, whether an
// estimation runs, the last one's time, and each pair's status and inliers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PanoramaStatus.h"

namespace {

// Acceptance follows from the reason: an empty one makes an accepted pair, any other text a
// refused one.
PairOutcome Pair(int from, int to, int matches, int inliers, const std::string& reason) {
    PairOutcome pair;
    pair.from = from;
    pair.to = to;
    pair.matches = matches;
    pair.inliers = inliers;
    pair.accepted = reason.empty();
    pair.reason = reason;
    return pair;
}

}  // namespace

TEST(PanoramaStatus, SaysWhereThePictureComesFromAndHowEachPairWent) {
    EstimationResult calibration;
    // One flag per camera; with all of them false the picture rests on the calibration alone.
    calibration.estimated = {false, false, false, false};
    EstimationResult estimate = calibration;
    estimate.estimated = {true, true, true, true};
    // 0.1624 s is 162.4 ms, shown as whole milliseconds: 162.
    estimate.seconds = 0.1624;
    estimate.pairs = {Pair(2, 1, 210, 153, ""), Pair(1, 0, 180, 120, ""), Pair(2, 3, 190, 140, "")};
    EstimationResult partly = estimate;
    partly.estimated = {true, true, true, false};
    // Only the last pair is replaced. It is the one that links camera 3, which is why that
    // camera's flag is false and the text says 3 of 4.
    partly.pairs[2] = Pair(2, 3, 25, 6, "TOO FEW INLIERS: 6 OF 25 MATCHES");
    // The placement is held by reference, so the results above must outlive the table.
    struct Case {
        const char* what;
        const EstimationResult& placement;
        bool estimating;
        std::vector<std::string> lines;
    };
    // The expected order is fixed: the picture's source, the running estimation, the last one's
    // time, then the pairs in the order they are stored. The time line is absent as long as no
    // estimation has finished.
    const Case cases[] = {
        {"before any estimation", calibration, false, {"panorama: from the calibration"}},
        {"while the first one runs", calibration, true, {"panorama: from the calibration", "estimating..."}},
        {"every pair believed",
         estimate,
         false,
         {"panorama: from the estimate", "last estimation: 162 ms", "img2 -> img1: SUCCESS, 153 inliers of 210 matches",
          "img1 -> img0: SUCCESS, 120 inliers of 180 matches", "img2 -> img3: SUCCESS, 140 inliers of 190 matches"}},
        {"one pair refused",
         partly,
         true,
         {"panorama: from the estimate (3 of 4 cameras), the rest from the calibration", "estimating...",
          "last estimation: 162 ms", "img2 -> img1: SUCCESS, 153 inliers of 210 matches",
          "img1 -> img0: SUCCESS, 120 inliers of 180 matches",
          "img2 -> img3: FAILED (TOO FEW INLIERS: 6 OF 25 MATCHES), 6 inliers of 25 matches"}},
    };
    for (const Case& c : cases) EXPECT_EQ(PanoramaStatusLines(c.placement, c.estimating), c.lines) << c.what;
}
