/*
 * Checks the ground fit at two levels. Most tests go through RunFit, which performs the whole fit
 * and returns its console block, and compare both that text and the plane, which has to stay
 * untouched when no fit is made. Others call the inlier search and the PCA refit directly, with a
 * generator they seed themselves, so that the samples drawn can be repeated and compared with a
 * reference search or with the clock-seeded fit. Positions are in viewer axes, where y points up
 * and the ground lies at negative y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <glm/gtx/norm.hpp>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "formats/LidarFrameFormat.h"
#include "lidar/GroundPlaneFit.h"
#include "support/OctomapScan.h"
#include "support/ReferenceGroundSearch.h"
#include "tools/feed/sources/scene/SyntheticScene.h"

namespace {

// The limit itself counts as low. A NaN height fails the comparison and is left out.
const CandidateTest kLowPoints = [](const glm::vec3& p) { return p.y <= -1.0f; };

// Uses a stream's default formatting, six significant digits, to match the numbers in the printed
// block. A negative zero comes out as -0, which a hand-written 0 would miss.
std::string Format(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Each call starts with a new fitter, and the samples drawn differ from run to run, so a test
// using this may only expect what holds for whichever samples come up. The plane goes in and out
// by reference: tests of failing fits fill it beforehand to see that it is kept.
std::string RunFit(const std::vector<glm::vec3>& positions, GroundPlane& plane) {
    PlaneFitter fitter;
    testing::internal::CaptureStdout();
    RunGroundPlaneFit(fitter, positions, 0.2f, plane);
    return testing::internal::GetCapturedStdout();
}

// A 20 × 20 grid with 1 m pitch at height y, x and z from x0, z0.
std::vector<glm::vec3> Grid(float y, float x0 = 0.0f, float z0 = 0.0f) {
    // The centroid is (x0 + 9.5, y, z0 + 9.5), which the tests below expect as the plane's point
    // when all 400 points are inliers.
    std::vector<glm::vec3> points;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) points.emplace_back(x0 + i, y, z0 + j);
    return points;
}

// Records are four floats each; the first three are converted and the fourth is ignored. The bound
// i + 3 also drops an incomplete record at the end.
std::vector<glm::vec3> ViewerPositions(const std::vector<float>& records) {
    std::vector<glm::vec3> positions;
    for (size_t i = 0; i + 3 < records.size(); i += 4)
        positions.push_back(ViewerPosition(records[i], records[i + 1], records[i + 2]));
    return positions;
}

// The absolute value makes opposite normals count as the same plane, so the result lies between 0
// and 90 degrees. Rounding can push the cosine of parallel vectors just above 1, where acos would
// give NaN, hence the min. Neither vector may be zero.
double AngleDegrees(glm::vec3 a, glm::vec3 b) {
    const glm::dvec3 da(a), db(b);
    const double c = std::fabs(glm::dot(da, db)) / (glm::length(da) * glm::length(db));
    return std::acos(std::min(1.0, c)) * 180.0 / 3.14159265358979;
}

}  // namespace

TEST(GroundPlaneFit, NoisyGroundRecoveredWithItsOffset) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    // The ground points come first because the last loop checks indices 0 to 2999. The 1000 others
    // have heights from -0.9 to 3.1, above the -1 m candidate limit, so exactly 3000 inliers are
    // expected.
    std::vector<glm::vec3> positions;
    for (int i = 0; i < 3000; ++i) positions.emplace_back(spread(rng), -1.5f + noise(rng), spread(rng));
    for (int i = 0; i < 1000; ++i)
        positions.emplace_back(spread(rng), std::fabs(spread(rng)) * 0.2f - 0.9f, spread(rng));

    GroundPlane plane;
    const std::string printed = RunFit(positions, plane);
    EXPECT_NE(printed.find("# OF INLIERS: 3000\n"), std::string::npos) << printed;
    EXPECT_NEAR(std::fabs(plane.normal.y), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(plane.normal), 1.0f, 1e-5f);
    EXPECT_NEAR(plane.point.y, -1.5f, 0.002f);
    // The fourth coefficient is minus normal times point, so that a point on the plane gives 0
    // when put into the equation.
    EXPECT_FLOAT_EQ(plane.coefficients.w, -glm::dot(plane.normal, plane.point));
    EXPECT_EQ(glm::vec3(plane.coefficients), plane.normal);
    // The bound of 0.06 is six times the noise's standard deviation of 0.01, far tighter than the
    // fit's own band of 0.2.
    for (int i = 0; i < 3000; ++i)
        EXPECT_LT(std::fabs(glm::dot(glm::vec3(plane.coefficients), positions[i]) + plane.coefficients.w), 0.06f);
}

TEST(GroundPlaneFit, RealScanLoweredToSensorHeightGivesItsGroundNormal) {
    const std::vector<glm::vec3> scan = LoadOctomapScan();
    ASSERT_EQ(scan.size(), 88206u);

    // Reference ground: least squares z = a x + b y + c over the points within 5 cm of it.
    double s[3][3] = {}, r[3] = {};
    // Sums up the normal equations of the least squares fit, s for the left side and r for the
    // right, over the points with z from -0.08 to 0.02.
    for (const glm::vec3& p : scan) {
        if (std::fabs(p.z + 0.03f) > 0.05f) continue;
        const double v[3] = {p.x, p.y, 1.0};
        for (int i = 0; i < 3; ++i) {
            r[i] += v[i] * p.z;
            for (int j = 0; j < 3; ++j) s[i][j] += v[i] * v[j];
        }
    }
    // glm takes these values column by column, which makes no difference here since s is
    // symmetric.
    const glm::dmat3 normalMatrix(s[0][0], s[0][1], s[0][2], s[1][0], s[1][1], s[1][2], s[2][0], s[2][1], s[2][2]);
    const glm::dvec3 abc = glm::inverse(normalMatrix) * glm::dvec3(r[0], r[1], r[2]);
    // The plane z = a x + b y + c has the normal (-a, -b, 1).
    const glm::vec3 sensorNormal(static_cast<float>(-abc.x), static_cast<float>(-abc.y), 1.0f);
    const glm::vec3 groundNormal(sensorNormal.x, sensorNormal.z, -sensorNormal.y);  // viewer axes

    // One frame's worth, evenly through the scan, lowered so the ground is 1.73 m down.
    std::vector<glm::vec3> candidates, floor;
    for (size_t i = 0; i < kLidarPointCount; ++i) {
        const glm::vec3& p = scan[i * scan.size() / kLidarPointCount];
        // The same turn of the axes as for groundNormal. Reference ground at z = -0.03 ends up at
        // y = -0.03 - 1.70 = -1.73, the height expected of each fit below.
        const glm::vec3 position(p.x, p.z - 1.70f, -p.y);
        if (!kLowPoints(position)) continue;
        candidates.push_back(position);
        // Measured in the scan's own axes along z, before the lowering, since that is where the
        // reference plane was fitted. Floor points lie within 2.5 cm above or below it.
        const double aboveReference = p.z - (abc.x * p.x + abc.y * p.y + abc.z);
        if (std::fabs(aboveReference) < 0.025) floor.push_back(position);
    }

    // The fit seeds itself from the clock, so the search is driven here with fixed
    // seeds. The floor is 2-3 cm thick but the inlier band 0.4 m, with furniture and
    // wall feet standing in it: a sample tilted by a degree or two still holds almost
    // all of the floor and gains clutter on its high side, so it can outcount a level
    // one, and the refit over its band leans towards that clutter. Over seeds 0 to 999
    // the refit lands 0.04 to 2.33 degrees from the 5 cm reference (mean 0.78) and
    // keeps at least 99.6 % of the floor within the band. A wall, or a plane tilted
    // more than 3 degrees, fails.
    double angleSum = 0.0;
    const uint32_t kSeeds = 1000;
    for (uint32_t seed = 0; seed < kSeeds; ++seed) {
        PlaneFitter fitter;
        fitter.generator.seed(seed);
        const GroundSearch search = SearchGroundInliers(fitter, candidates, 0.2f, 1.0f);
        ASSERT_EQ(search.status, GroundSearch::Status::Found) << "seed " << seed;
        const GroundPlane plane = FitPlanePca(search.inliers);
        const double angle = AngleDegrees(plane.normal, groundNormal);
        angleSum += angle;
        EXPECT_LT(angle, 3.0) << "seed " << seed;
        EXPECT_NEAR(plane.point.y, -1.73f, 0.1f) << "seed " << seed;
        size_t floorKept = 0;
        for (const glm::vec3& p : floor)
            if (std::fabs(glm::dot(plane.normal, p - plane.point)) < 0.2f) ++floorKept;
        // At least 99 % of the floor, compared in whole numbers to avoid a rounded quotient.
        EXPECT_GE(floorKept * 100, floor.size() * 99) << "seed " << seed;
        if (HasFailure()) return;  // the first seed that fails tells enough
    }
    EXPECT_LT(angleSum / kSeeds, 1.0);
}

TEST(GroundPlaneFit, ConsoleBlockOfASuccess) {
    GroundPlane plane;
    const std::string printed = RunFit(Grid(-1.5f), plane);
    const glm::vec3 n = plane.normal;
    ASSERT_EQ(std::fabs(n.y), 1.0f);
    // D follows the sign of the normal: with n.y = 1 and the point at y = -1.5, D = -(1 * -1.5) =
    // 1.5, and with n.y = -1 it is -1.5.
    const std::string expected =
        "GROUND PLANE:\n# OF INLIERS: 400\nNORMAL: [" + Format(n.x) + ", " + Format(n.y) + ", " + Format(n.z) +
        "]\nPOINT: [9.5, -1.5, 9.5]\nIMPLICIT COEFFS:\nA= " + Format(n.x) + "\nB= " + Format(n.y) +
        "\nC= " + Format(n.z) + "\nD= " + (n.y > 0 ? "1.5" : "-1.5") + "\n";
    EXPECT_EQ(printed, expected);
}

TEST(GroundPlaneFit, CandidatesStartAtMinusOneMetre) {
    // The upper grid lies 1 cm above the lower one: inliers if they were candidates.
    std::vector<glm::vec3> positions = Grid(-1.0f);
    const std::vector<glm::vec3> upper = Grid(-0.99f, 0.5f, 0.5f);
    positions.insert(positions.end(), upper.begin(), upper.end());
    GroundPlane plane;
    const std::string printed = RunFit(positions, plane);
    EXPECT_NE(printed.find("# OF INLIERS: 400\n"), std::string::npos) << printed;
    EXPECT_EQ(plane.point, glm::vec3(9.5f, -1.0f, 9.5f));
}

TEST(GroundPlaneFit, EmptySlotsAreNotPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<glm::vec3> positions;
        std::string printed;
    };
    // A slot with three zeros is empty, and -0 compares equal to 0, so it counts as empty too. The
    // NaN point is not skipped as a slot, which is why the last case reports too few candidates
    // instead of no points.
    const std::vector<Case> cases = {
        {"no frame yet", std::vector<glm::vec3>(kLidarPointCount, glm::vec3(0.0f)),
         "GROUND PLANE:\nNO POINTS TO FIT PLANE!\n"},
        {"all-zero payload", std::vector<glm::vec3>(kLidarPointCount, glm::vec3(0.0f, 0.0f, -0.0f)),
         "GROUND PLANE:\nNO POINTS TO FIT PLANE!\n"},
        {"a NaN is not an empty slot",
         {glm::vec3(0.0f), glm::vec3(nan, 0.0f, 0.0f)},
         "GROUND PLANE:\nFEWER THAN 3 GROUND CANDIDATES, NO PLANE FITTED!\n"},
    };
    for (const Case& c : cases) {
        GroundPlane plane;
        // Filled with a plane no fit would give here, so that any write to it shows.
        plane.normal = glm::vec3(0.0f, 1.0f, 0.0f);
        plane.point = glm::vec3(1.0f, -1.7f, 2.0f);
        EXPECT_EQ(RunFit(c.positions, plane), c.printed) << c.name;
        EXPECT_EQ(plane.normal, glm::vec3(0.0f, 1.0f, 0.0f)) << c.name;
        EXPECT_EQ(plane.point, glm::vec3(1.0f, -1.7f, 2.0f)) << c.name;
    }
}

TEST(GroundPlaneFit, UnsampleableCandidatesEndWithOneLineAndKeepThePlane) {
    // The cluster spans 0.5 m by 0.25 m, so no two of its points are 1 m apart.
    std::vector<glm::vec3> cluster;
    for (int i = 0; i < 500; ++i) cluster.emplace_back(0.001f * i, -2.0f, 0.0005f * i);
    // These points are far enough apart for samples to be drawn, but three points on one line span
    // no plane.
    std::vector<glm::vec3> line;
    for (int i = 0; i < 100; ++i) line.emplace_back(static_cast<float>(i), -2.0f, 0.0f);
    struct Case {
        const char* name;
        std::vector<glm::vec3> positions;
        const char* line;
    };
    // In the first case the third point lies at y = 3 and is no candidate, which leaves two.
    const std::vector<Case> cases = {
        {"two candidates", {{0, -2, 0}, {5, -2, 0}, {0, 3, 0}}, "FEWER THAN 3 GROUND CANDIDATES, NO PLANE FITTED!"},
        // The last candidate is never drawn, so three can never be distinct.
        {"three candidates",
         {{0, -2, 0}, {5, -2, 0}, {0, -2, 5}},
         "NO 3 GROUND CANDIDATES FAR ENOUGH APART, NO PLANE FITTED!"},
        {"all within the spacing", cluster, "NO 3 GROUND CANDIDATES FAR ENOUGH APART, NO PLANE FITTED!"},
        {"all on one line", line, "ALL GROUND SAMPLES DEGENERATE, NO PLANE FITTED!"},
    };
    for (const Case& c : cases) {
        GroundPlane plane;
        plane.point = glm::vec3(4.0f, -1.7f, 0.0f);
        EXPECT_EQ(RunFit(c.positions, plane), std::string("GROUND PLANE:\n") + c.line + "\n") << c.name;
        EXPECT_EQ(plane.point, glm::vec3(4.0f, -1.7f, 0.0f)) << c.name;
    }
}

TEST(GroundPlaneFit, NonFiniteAndHugeCoordinatesLeaveTheGroundAsItIs) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::vector<glm::vec3> hostile;  // added to a floor of 400 points at y = -1.5
    };
    // Most of these points lie below -1 m, so the height test alone would let them in. One has the
    // floor's own height of -1.5 with infinite x and z, and must not be counted either.
    const std::vector<Case> cases = {
        {"infinities", {{inf, -2, 0}, {0, -inf, 0}, {0, -2, -inf}, {-inf, -inf, -inf}, {inf, -1.5f, inf}}},
        {"NaNs", {{nan, -2, 0}, {0, nan, 0}, {0, -2, nan}, {nan, nan, nan}}},
        {"huge coordinates", {{huge, -huge, huge}, {-1e30f, -1e30f, 0}, {0, -1e20f, 1e20f}, {3e38f, -2, -3e38f}}},
        {"all of them", {{inf, -2, nan}, {huge, -inf, 0}, {nan, -1e30f, inf}}},
    };
    for (const Case& c : cases) {
        std::vector<glm::vec3> positions = Grid(-1.5f);
        // Many of them, so that samples draw them often.
        for (int copy = 0; copy < 100; ++copy) positions.insert(positions.end(), c.hostile.begin(), c.hostile.end());
        GroundPlane plane;
        const std::string printed = RunFit(positions, plane);
        // Exactly the 400 floor points, and below exactly their centroid: a single stray inlier
        // would change one or the other.
        EXPECT_NE(printed.find("# OF INLIERS: 400\n"), std::string::npos) << c.name << ": " << printed;
        EXPECT_EQ(std::fabs(plane.normal.y), 1.0f) << c.name;
        EXPECT_EQ(plane.point, glm::vec3(9.5f, -1.5f, 9.5f)) << c.name;
        EXPECT_EQ(std::fabs(plane.coefficients.w), 1.5f) << c.name;
    }
}

TEST(GroundPlaneFit, AFitThatIsNotFiniteIsDiscardedAndKeepsThePlane) {
    const float inf = std::numeric_limits<float>::infinity();
    // Points far out on the floor's own plane are its inliers, and overflow the refit.
    std::vector<glm::vec3> farOnTheFloor = Grid(-1.5f);
    // At y = -1.5 they have no distance from a level floor plane, however far out they lie. The
    // square of 1e30 is 1e60, beyond the float maximum of about 3.4e38, so the refit's sums become
    // infinite.
    for (int i = 0; i < 400; ++i) farOnTheFloor.emplace_back(1e30f, -1.5f, 1e30f);
    struct Case {
        const char* name;
        std::vector<glm::vec3> positions;
        const char* line;
    };
    // In the second case all four points pass the height limit; they are dropped for not being
    // finite, which leaves none.
    const std::vector<Case> cases = {
        {"inliers beyond any sensor's range", farOnTheFloor, "GROUND PLANE NOT FINITE, NO PLANE FITTED!"},
        {"only infinite candidates",
         {{inf, -2, 0}, {0, -inf, 0}, {0, -2, -inf}, {-inf, -inf, -inf}},
         "FEWER THAN 3 GROUND CANDIDATES, NO PLANE FITTED!"},
    };
    for (const Case& c : cases) {
        GroundPlane plane;
        plane.normal = glm::vec3(0.0f, 1.0f, 0.0f);
        plane.point = glm::vec3(1.0f, -1.7f, 2.0f);
        // Consistent with the normal and point above: -(1 * -1.7) = 1.7.
        plane.coefficients = glm::vec4(0.0f, 1.0f, 0.0f, 1.7f);
        EXPECT_EQ(RunFit(c.positions, plane), std::string("GROUND PLANE:\n") + c.line + "\n") << c.name;
        EXPECT_EQ(plane.normal, glm::vec3(0.0f, 1.0f, 0.0f)) << c.name;
        EXPECT_EQ(plane.point, glm::vec3(1.0f, -1.7f, 2.0f)) << c.name;
        EXPECT_EQ(plane.coefficients, glm::vec4(0.0f, 1.0f, 0.0f, 1.7f)) << c.name;
    }
}

TEST(GroundPlaneFit, SameWinnerAndInliersAsOneListPerSample) {
    // This local does not hide the namespace of the same name, because a name in front of :: is
    // looked up among namespaces and types only.
    std::vector<glm::vec3> scene;
    for (const glm::vec3& p : ViewerPositions(scene::SyntheticLidarFrame()))
        if (kLowPoints(p)) scene.push_back(p);
    // Two equally large parallel planes: whichever pure sample comes first must win.
    std::vector<glm::vec3> twoPlanes = Grid(-2.0f);
    // The planes are 3 m apart with 400 points each, so a level sample of either holds exactly 400
    // and the tie has to go to the earlier one, as in the reference.
    const std::vector<glm::vec3> lower = Grid(-5.0f);
    twoPlanes.insert(twoPlanes.end(), lower.begin(), lower.end());
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> box(-10.0f, 10.0f);
    std::vector<glm::vec3> scattered;
    // Heights run from -22 to -2, so each of these points would pass the candidate limit too.
    for (int i = 0; i < 2000; ++i) scattered.emplace_back(box(rng), box(rng) - 12.0f, box(rng));

    for (const auto* candidates : {&scene, &twoPlanes, &scattered}) {
        for (uint32_t seed : {1u, 1767139200u, 4000000000u}) {
            PlaneFitter fitter;
            fitter.generator.seed(seed);
            const GroundSearch search = SearchGroundInliers(fitter, *candidates, 0.2f, 1.0f);
            ASSERT_EQ(search.status, GroundSearch::Status::Found);
            // Compares the lists element by element, so the order of the inliers has to match the
            // reference as well.
            EXPECT_EQ(search.inliers, ReferenceSearch(seed, *candidates, 0.2f, 1.0f)) << "seed " << seed;
        }
    }
}

TEST(GroundPlaneFit, SeededByTheCalendarSecond) {
    // Filtered here because SearchGroundInliers takes ready candidates. FitGroundPlane applies
    // kLowPoints again, which removes nothing, so both searches draw from the same list.
    std::vector<glm::vec3> candidates;
    for (const glm::vec3& p : ViewerPositions(scene::SyntheticLidarFrame()))
        if (kLowPoints(p)) candidates.push_back(p);
    for (int attempt = 0; attempt < 3; ++attempt) {
        PlaneFitter fitter;
        // Read before the fit and again after it. If both readings agree, the fit can only have
        // seen this second, and replaying with it as the seed must give the same plane to the last
        // bit.
        const std::time_t before = std::time(nullptr);
        testing::internal::CaptureStdout();
        const std::optional<GroundPlane> plane = FitGroundPlane(fitter, candidates, 0.2f, 1.0f, kLowPoints);
        testing::internal::GetCapturedStdout();
        if (std::time(nullptr) != before) continue;  // the second turned over; try again
        PlaneFitter replay;
        replay.generator.seed(static_cast<uint32_t>(before));
        const GroundPlane expected = FitPlanePca(SearchGroundInliers(replay, candidates, 0.2f, 1.0f).inliers);
        ASSERT_TRUE(plane.has_value());
        EXPECT_EQ(plane->normal, expected.normal);
        EXPECT_EQ(plane->point, expected.point);
        return;
    }
    FAIL() << "the clock turned over at every attempt";
}

TEST(GroundPlaneFit, PcaOfATiltedPlane) {
    // z = 0.1 x - 2: normal along (-0.1, 0, 1).
    std::vector<glm::vec3> points;
    // The centroid is x = 4.5, y = 4.5 - 3 = 1.5 and z = 0.45 - 2 = -1.55, the point expected
    // below.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) points.emplace_back(i, static_cast<float>(j) - 3.0f, 0.1f * i - 2.0f);
    const GroundPlane plane = FitPlanePca(points);
    EXPECT_LT(AngleDegrees(plane.normal, glm::vec3(-0.1f, 0.0f, 1.0f)), 1e-3);
    EXPECT_NEAR(glm::length(plane.normal), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.point.x, 4.5f, 1e-5f);
    EXPECT_NEAR(plane.point.y, 1.5f, 1e-5f);
    EXPECT_NEAR(plane.point.z, -1.55f, 1e-5f);
    const glm::vec3 n = plane.normal;
    EXPECT_FLOAT_EQ(plane.coefficients.w, -(n.y * plane.point.y + n.x * plane.point.x + n.z * plane.point.z));
}
