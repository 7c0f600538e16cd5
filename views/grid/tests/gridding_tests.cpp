// Gridding in the program: the survey gridded through the real libraries, the nodes about the double centre, the
// blanking against scipy, the usable locations, the automatic geometry, the mends of the failure paths, and the
// Grid Settings dialog.
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "GridSettingsDlg.h"
#include "grid_test_util.h"
#include "kv/gridding/grid_layout.h"
#include "kv/interp/scatter_fit.h"
#include "kv/testing/run_program.h"
#include "kv/testing/ui_driver.h"

using namespace kvgridtest;

namespace {

// At this size neighbouring floats lie 0.5 m apart, so a coordinate that passes through single
// precision on its way shows up as a shift the tests can measure.
constexpr double kX0 = 6350622.3, kY0 = 6351877.9;

// Slopes of 3 along x and -2 along y about the survey's corner: 100 m east and 50 m north of it
// gives 300 - 100 + 5 = 205.
double plane(double x, double y)
{
    return 3 * (x - kX0) - 2 * (y - kY0) + 5;
}

// Lines along X every 100 m, locations about every 50 m with a jitter, at survey coordinates of 6.35e6 m.
std::vector<std::vector<Location>> planeSurvey(int lines, int perLine, unsigned seed = 7)
{
    // The fixed seed gives the same survey on each run of a build. Tests that need another scatter
    // pass their own seed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-8, 8);
    std::vector<std::vector<Location>> out;
    for (int l = 0; l < lines; ++l) {
        std::vector<Location> line;
        for (int k = 0; k < perLine; ++k) {
            // x draws its jitter before y, and swapping the two changes the whole survey. With at
            // most 8 m either way on a 50 m step, neighbours on a line stay at least 34 m apart
            // along x and keep their order.
            const double x = kX0 + 50 * k + jitter(random), y = kY0 + 100 * l + jitter(random);
            line.push_back({x, y, plane(x, y)});
        }
        out.push_back(line);
    }
    return out;
}

// A copy of the node indices that blanking kept, so that the result of one gridding can be held
// while the next one replaces the list. The set also makes the comparison independent of the order
// of the list.
std::set<int> nearNodes(const CKVGridding& g)
{
    return std::set<int>(g.m_pNearNodes, g.m_pNearNodes + g.m_nNearNodes);
}

}  // namespace

// Grids a plane on a turned grid and compares it with a direct call of the interpolation library.
// Positions are checked at every node, values only well inside the data, where both must agree
// closely.
TEST(Gridding, NaturalNeighbourOnATurnedGridIsTheLibrarysOwnAndTheNodesTurnAboutTheDoubleCentre)
{
    MapRun run(surveyFile("plane.kvt", planeSurvey(8, 40)));
    ASSERT_NE(run.view, nullptr);
    CKVGridDoc& doc = *run.doc;
    CKVGridding& g = *doc.m_pGridding;
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    ASSERT_NE(g.m_pGeometry, nullptr);
    // The second argument says that the angle is in degrees. The same flag on GetAngle gives
    // degrees for TRUE and radians for FALSE, which the sine and cosine below need.
    g.m_pGeometry->SetAngle(30, 1);
    g.m_nMethod = 1;
    // A reference point the user typed, off the single-precision grid of 0.5 m.
    g.SetCenter(g.m_pGeometry->GetXCenter() + 0.3, g.m_pGeometry->GetYCenter() - 0.2);
    // Read before gridding, so that the exact comparisons afterwards show whether the centre came
    // through unrounded.
    const double cx = g.m_pGeometry->GetXCenter(), cy = g.m_pGeometry->GetYCenter();
    // With floats 0.5 m apart, a centre that happened to be a float would let a rounding to single
    // precision pass unnoticed.
    ASSERT_GT(std::fabs(cx - static_cast<float>(cx)), 0.01) << "the fixture's centre must not be a float";
    ASSERT_TRUE(doc.Interpolate(run.view->GetSafeHwnd()));
    ASSERT_TRUE(g.m_bHasGrid);
    EXPECT_EQ(g.GetCenterX(), cx);
    EXPECT_EQ(g.GetCenterY(), cy);
    EXPECT_FLOAT_EQ(static_cast<float>(g.GetAngle(TRUE)), 30.0f);
    const int nU = g.GetNU(), nV = g.GetNV();
    ASSERT_EQ(doc.GetNodeCount(), static_cast<long>(nU) * nV);
    const double a = g.GetAngle(FALSE);
    // The range of the data sets the scale for the tolerances on the node values.
    double zmin = 1e300, zmax = -1e300;
    for (int l = 0; l < doc.GetLineCount(); ++l)
        for (int k = 0; k < doc.GetLocationCount(l); ++k) {
            zmin = std::min(zmin, doc.GetValue(l, k));
            zmax = std::max(zmax, doc.GetValue(l, k));
        }
    // The bare library on the same locations, taken about another origin (the first location) and onto the same
    // nodes: the driver must hand it the points, the centre and the node order as they are.
    const double ox = doc.GetX(0, 0), oy = doc.GetY(0, 0);
    std::vector<float> px, py, pz, pv;
    for (int l = 0; l < doc.GetLineCount(); ++l)
        for (int k = 0; k < doc.GetLocationCount(l); ++k) {
            px.push_back(static_cast<float>(doc.GetX(l, k) - ox));
            py.push_back(static_cast<float>(doc.GetY(l, k) - oy));
            pz.push_back(0);
            pv.push_back(static_cast<float>(doc.GetValue(l, k)));
        }
    // The centre is taken relative to the same origin as the points, while the u and v bounds are
    // already local to the centre and need no shift.
    OutputGrid record{g.GetUMin(),
                      g.GetUMax(),
                      g.GetVMin(),
                      g.GetVMax(),
                      static_cast<float>(cx - ox),
                      static_cast<float>(cy - oy),
                      static_cast<float>(g.GetAngle(TRUE)),
                      nU,
                      nV};
    // Values start out as blank, so a node the library doesn't fill can't pass for an interpolated
    // one.
    std::vector<float> bare(static_cast<std::size_t>(nU) * nV, 1e30f), levels(bare.size(), 1.0f);
    int status = 0;
    Interp_2D_3D_no_grad_remove(static_cast<int>(px.size()), px.data(), py.data(), pz.data(), pv.data(), 1, &record,
                                levels.data(), bare.data(), &status, nullptr);
    int checked = 0;
    double worst = 0, worstPosition = 0;
    for (int j = 0; j < nV; ++j)
        for (int i = 0; i < nU; ++i) {
            const long k = static_cast<long>(j) * nU + i;
            // The step is widened to double before the multiplication, so that the product is not
            // rounded to single precision.
            const double u = g.GetUMin() + i * static_cast<double>(g.GetDeltaU());
            const double v = g.GetVMin() + j * static_cast<double>(g.GetDeltaV());
            // Turns the local (u, v) by the angle about the centre. At 30 degrees, u = 100 and v =
            // 0 gives a node about 86.6 m east and 50 m north of it.
            const double x = cx + u * std::cos(a) - v * std::sin(a), y = cy + v * std::cos(a) + u * std::sin(a);
            // Comes before the skip below, so nodes outside the data have their positions checked
            // as well.
            worstPosition = std::max({worstPosition, std::fabs(doc.m_pNodeX[k] - x), std::fabs(doc.m_pNodeY[k] - y)});
            // Well inside the data's hull.
            if (x < kX0 + 60 || x > kX0 + 1890 || y < kY0 + 60 || y > kY0 + 640) continue;
            ASSERT_LT(doc.m_pNodeZ[k], 1e29) << "a node inside the data is blank: " << i << "," << j;
            // Allows 5 percent of the data's range beyond either end, since an interpolated
            // surface may overshoot a little.
            EXPECT_GE(doc.m_pNodeZ[k], zmin - 0.05 * (zmax - zmin));
            EXPECT_LE(doc.m_pNodeZ[k], zmax + 0.05 * (zmax - zmin));
            worst = std::max(worst, std::fabs(doc.m_pNodeZ[k] - bare[static_cast<std::size_t>(k)]));
            ++checked;
        }
    // Makes sure the comparison covered a good number of nodes; with none inside the limits the
    // worst difference would stay 0 and pass.
    EXPECT_GT(checked, 200);
    EXPECT_LT(worstPosition, 0.01);
    EXPECT_LT(worst, 1e-5 * (zmax - zmin)) << "range " << zmax - zmin;
    // The document took the grid: its node range and classes.
    EXPECT_TRUE(doc.m_bHasGrid);
    EXPECT_NE(doc.m_pClassBounds, nullptr);
}

// Grids the same geometry twice, once with each kind of blanking, and has a Python script work out
// both node lists independently from the written points and nodes.
TEST(Gridding, FastAndSlowBlankingAreScipysSquareAndCircleOverTheGriddedPoints)
{
    MapRun run(surveyFile("blank.kvt", planeSurvey(5, 30, 11)));
    ASSERT_NE(run.view, nullptr);
    CKVGridDoc& doc = *run.doc;
    CKVGridding& g = *doc.m_pGridding;
    // A zoom to the western half: the geometry comes from the visible data, but all data are gridded and the
    // blanking tests all of them.
    doc.m_dAxisX0 = kX0 - 100;
    doc.m_dAxisX1 = kX0 + 700;
    doc.m_dAxisY0 = kY0 - 100;
    doc.m_dAxisY1 = kY0 + 500;
    // The frame limits take effect through this flag, so they are set first.
    doc.SetClipToFrame(TRUE);
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    g.m_pGeometry->SetAngle(20, 1);
    g.m_radius = 37.5;
    g.m_bBlank = TRUE;
    g.m_bFastBlanking = TRUE;
    ASSERT_TRUE(doc.Interpolate(run.view->GetSafeHwnd()));
    // The visible points are fewer than the gridded ones. The survey has 5 x 30 = 150 locations
    // reaching about 1450 m along x, and the frame ends at 700 m.
    EXPECT_LT(g.m_points.size(), g.m_griddedPoints.size());
    EXPECT_EQ(g.m_griddedPoints.size(), 150u);
    // Copied now, because the second gridding makes its own list.
    const std::set<int> fast = nearNodes(g);
    // The same geometry again with the exhaustive search.
    g.RestoreGeometry();
    // Only the search differs between the two runs, so a difference between the lists comes from
    // the blanking alone.
    g.m_bFastBlanking = FALSE;
    ASSERT_TRUE(doc.Interpolate(run.view->GetSafeHwnd()));
    const std::set<int> slow = nearNodes(g);
    // Every node off the list is blank.
    for (long k = 0; k < doc.GetNodeCount(); ++k) {
        // Only this direction is tested: a node on the list may still have no value, but one off
        // the list must be blank.
        if (!slow.count(static_cast<int>(k))) {
            EXPECT_EQ(doc.m_pNodeZ[k], 1e30) << k;
        }
    }
    const std::string path = kvtest::TestPath("blanking.txt");
    {
        // The inner block closes the stream before the script is started; otherwise the end of the
        // text could still be in the buffer.
        std::ofstream out(path);
        // Seventeen significant digits bring a double back exactly, so nodes near the edge of the
        // radius are judged by the script on the same numbers.
        out.precision(17);
        // The order of the text is the two counts, the angle in radians and the radius, the
        // points, the nodes, then the fast list and the slow list on a line each. The script has
        // to read it in this order.
        out << g.m_griddedPoints.size() << ' ' << doc.GetNodeCount() << '\n';
        out << g.GetAngle(FALSE) << ' ' << g.m_radius << '\n';
        for (const KVGridPoint& p : g.m_griddedPoints) out << p.x << ' ' << p.y << '\n';
        for (long k = 0; k < doc.GetNodeCount(); ++k) out << doc.m_pNodeX[k] << ' ' << doc.m_pNodeY[k] << '\n';
        for (int k : fast) out << k << ' ';
        out << '\n';
        for (int k : slow) out << k << ' ';
        out << '\n';
    }
    // The exit code alone is not relied on: the three phrases must appear in the output too, and
    // the output is shown when a check fails.
    const auto r = kvtest::RunProgram({KV_PYTHON, KV_BLANKING_PEER, path});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("fast equal"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("slow equal"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("slow within fast yes"), std::string::npos) << r.output;
    // The square about a circle also takes in its corners, 4 r² against about 3.14 r², so the fast
    // list must be strictly longer. Equal sizes would mean that the two searches were the same.
    EXPECT_GT(fast.size(), slow.size());
}

// Adds one location to a survey of 3 x 6 = 18 and counts what reached the interpolation: 19 when
// the extra one is usable and 18 when it is not.
TEST(Gridding, OnlyUsableLocationsReachTheInterpolation)
{
    // The float nearest 1e20 is slightly above the double 1e20. The value just below it is
    // therefore still over 1e20 as a double, and its being gridded shows that the limit is the
    // float.
    const double f20 = static_cast<double>(1e20f);
    struct Case {
        const char* what;
        double x, y, v;
        bool gridded;
    } cases[] = {
        {"a plain location", kX0 + 30, kY0 + 40, 1, true},
        {"a value just below the single-precision 1e20", kX0 + 30, kY0 + 40, std::nextafter(f20, 0), true},
        {"the single-precision 1e20", kX0 + 30, kY0 + 40, f20, false},
        {"a missing value", kX0 + 30, kY0 + 40, 1e30, false},
        {"a missing X", 1e30, kY0 + 40, 1, false},
        {"a missing Y", kX0 + 30, 1e30, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = planeSurvey(3, 6, 3);
        // Added at the end of the middle line, which then has seven locations while the others
        // keep six.
        lines[1].push_back({c.x, c.y, c.v});
        MapRun run(surveyFile("usable.kvt", lines));
        ASSERT_NE(run.view, nullptr);
        ASSERT_TRUE(run.doc->UpdateGriddingDefaults());
        ASSERT_TRUE(run.doc->Interpolate(run.view->GetSafeHwnd()));
        EXPECT_EQ(run.doc->m_pGridding->m_griddedPoints.size(), c.gridded ? 19u : 18u);
    }
    // A deleted location is left out too.
    MapRun run(surveyFile("deleted.kvt", planeSurvey(3, 6, 3)));
    ASSERT_NE(run.view, nullptr);
    // Marks the third location of the first line, which leaves 18 - 1 = 17.
    run.session->MarkLocation(0, 2, 1);
    // Set by hand so that the defaults are made anew; without it, UpdateGriddingDefaults may keep
    // what it built before the mark.
    run.doc->m_pGridding->m_bDataChanged = TRUE;
    ASSERT_TRUE(run.doc->UpdateGriddingDefaults());
    ASSERT_TRUE(run.doc->Interpolate(run.view->GetSafeHwnd()));
    EXPECT_EQ(run.doc->m_pGridding->m_griddedPoints.size(), 17u);
    // Marking edits the survey, so the flag is cleared before the run closes the session.
    run.session->changed = FALSE;
}

// Follows the pending geometry through three updates: one with nothing changed, one after a zoom
// and one after a data change. Only the last may throw away the angle and cells the user set.
TEST(Gridding, AZoomKeepsTheUsersAngleAndCellsAChannelChangeAndDefaultDoNot)
{
    MapRun run(surveyFile("defaults.kvt", planeSurvey(8, 40)));
    ASSERT_NE(run.view, nullptr);
    CKVGridDoc& doc = *run.doc;
    CKVGridding& g = *doc.m_pGridding;
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    const double autoAngle = g.m_pGeometry->GetAngle(1);
    const double autoDx = g.m_pGeometry->GetDeltaX();
    EXPECT_GT(g.m_radius, 0);
    // The default radius is three quarters of the mean distance between lines, then truncated: a
    // mean of 100 m would give 75 before the truncation.
    EXPECT_EQ(g.m_radius, kvgrid::TruncateSpacing(0.75 * g.m_pGeometry->GetAverDistBtwLines()));
    EXPECT_EQ(g.m_lineSpacing, kvgrid::TruncateSpacing(g.m_pGeometry->GetAverDistBtwLines()));
    EXPECT_FALSE(g.m_bExtentChanged);
    // Nothing changed: nothing is rebuilt.
    const CDataGridding_dbl* before = g.m_pGeometry.get();
    g.m_bDataChanged = FALSE;
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    EXPECT_EQ(g.m_pGeometry.get(), before);

    // Stands for the user's edits. The turn of 25 degrees and the halved cells are far enough from
    // the automatic values for a reset to show.
    g.m_pGeometry->SetAngle(autoAngle + 25, 1);
    g.m_pGeometry->SetDeltaX(autoDx * 0.5);
    g.m_pGeometry->SetDeltaY(g.m_pGeometry->GetDeltaY() * 0.5);
    // Read back after setting, because the geometry may fit the cell size to a whole number of
    // nodes. The zoom has to keep these values, not the ones asked for.
    const double dx = g.m_pGeometry->GetDeltaX(), dy = g.m_pGeometry->GetDeltaY();
    // A zoom: the frame shrinks and the extent flag is set.
    doc.m_dAxisX0 = kX0 - 20;
    doc.m_dAxisX1 = kX0 + 1200;
    doc.m_dAxisY0 = kY0 - 20;
    doc.m_dAxisY1 = kY0 + 720;
    doc.SetClipToFrame(TRUE);
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    EXPECT_NEAR(g.m_pGeometry->GetAngle(1), autoAngle + 25, 1e-6);
    EXPECT_DOUBLE_EQ(g.m_pGeometry->GetDeltaX(), dx);
    EXPECT_DOUBLE_EQ(g.m_pGeometry->GetDeltaY(), dy);

    // A channel change (the document marks the data): automatic geometry again.
    g.m_bDataChanged = TRUE;
    // The frame is still the zoomed one here, so what brings the automatic angle back is the data
    // flag.
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    EXPECT_NEAR(g.m_pGeometry->GetAngle(1), autoAngle, 1e-6);
    // Compared with the user's cell size and not with autoDx, since the automatic geometry is now
    // made from the smaller visible area.
    EXPECT_NE(g.m_pGeometry->GetDeltaX(), dx);
}

// Goes through the ways a gridding can fail after a good one, checking the message, the return
// value and that the earlier nodes are untouched. The steps build on each other: the pending
// geometry and the radius carry over from one to the next.
TEST(Gridding, FailuresSayWhyAndKeepThePreviousGrid)
{
    MapRun run(surveyFile("fail.kvt", planeSurvey(4, 20)));
    ASSERT_NE(run.view, nullptr);
    CKVGridDoc& doc = *run.doc;
    CKVGridding& g = *doc.m_pGridding;
    const HWND view = run.view->GetSafeHwnd();
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    ASSERT_TRUE(doc.Interpolate(view));
    // A grid of as many nodes is written over the document's arrays, only once it is made.
    const long count = doc.GetNodeCount();
    // Reads the array pointers afresh at each call, and lists all x, then all y, then all z. It is
    // valid only while the document has exactly count nodes, which is why the count is asserted
    // before each use below.
    const auto all = [&] {
        const double *x = doc.m_pNodeX, *y = doc.m_pNodeY, *z = doc.m_pNodeZ;
        std::vector<double> v(x, x + count);
        v.insert(v.end(), y, y + count);
        v.insert(v.end(), z, z + count);
        return v;
    };
    const std::vector<double> first = all();
    const double radius0 = g.m_radius;
    // A failure of as many nodes leaves every value of the previous grid.
    g.m_radius = 1e-9;
    // The expected message is registered before the call that shows it, as the box has to be
    // answered inside that call.
    run.responder.Expect("No grid node could be interpolated from these data.", IDOK);
    // The result is true even though this gridding failed, since the document still has its
    // earlier grid. Without an earlier one it is false, as the test without usable locations
    // shows.
    EXPECT_TRUE(doc.Interpolate(view));
    EXPECT_TRUE(run.responder.Done());
    EXPECT_EQ(all(), first);
    // Grids made over the previous arrays are the grids made in fresh ones, bit for bit.
    const std::vector<std::pair<int, double>> cases = {{1, radius0 / 2}, {5, radius0 / 2}, {1, radius0}};
    for (const auto& [method, radius] : cases) {
        g.m_nMethod = method;
        g.m_radius = radius;
        ASSERT_TRUE(doc.Interpolate(view));
        ASSERT_EQ(doc.GetNodeCount(), count);
        const std::vector<double> over = all();
        if (method == 1 && radius == radius0) {
            EXPECT_EQ(over, first);
        }
        const int n = g.GetNU();
        // One node more along u changes the node count, so the grid can't go into the arrays of
        // the last one. Going back to n changes the count again, which gives fresh arrays for the
        // comparison with the grid written over old ones.
        g.m_pGeometry->SetNU(n + 1);
        ASSERT_TRUE(doc.Interpolate(view));
        g.m_pGeometry->SetNU(n);
        ASSERT_TRUE(doc.Interpolate(view));
        ASSERT_EQ(doc.GetNodeCount(), count);
        EXPECT_EQ(all(), over) << method << ' ' << radius;
    }

    // The address is kept as well as the count, to show that a failed gridding doesn't replace the
    // array.
    const double* nodes = doc.m_pNodeZ;
    const int nU = g.GetNU();
    const float uMin = g.GetUMin();

    // A radius too small to keep any node: every node would be blank.
    g.m_radius = 1e-9;
    // Changes the pending geometry only. The grid in use keeps its own nU, so the two differ until
    // a gridding succeeds.
    g.m_pGeometry->SetNU(nU + 3);
    run.responder.Expect("No grid node could be interpolated from these data.", IDOK);
    EXPECT_TRUE(doc.Interpolate(view));  // the previous grid stays the document's
    EXPECT_EQ(doc.m_pNodeZ, nodes);
    EXPECT_EQ(doc.GetNodeCount(), count);
    // The current grid still answers with the old count, while the pending geometry asks for nU +
    // 3.
    EXPECT_EQ(g.GetNU(), nU);
    EXPECT_EQ(g.GetUMin(), uMin);
    EXPECT_TRUE(g.m_bHasGrid);

    // A radius of 0 would blank everything: blanking is skipped.
    g.m_radius = 0;
    ASSERT_TRUE(doc.Interpolate(view));
    // The pending geometry outlived the failure, and the gridding that succeeds now takes it up.
    EXPECT_EQ(g.GetNU(), nU + 3);
    long valued = 0;
    // Each comparison adds 1 for a node with a value, the blank value being 1e30.
    for (long k = 0; k < doc.GetNodeCount(); ++k) valued += doc.m_pNodeZ[k] < 1e29;
    EXPECT_GT(valued, doc.GetNodeCount() / 2);

    // More nodes than an int counts: refused before anything is allocated.
    g.m_pGeometry->SetNU(70000);
    // Each count fits an int, but the product of 4,900,000,000 is over 2,147,483,647. Cut to 32
    // bits it would be 605,032,704, a positive number, so looking for a negative count would not
    // find the overflow.
    g.m_pGeometry->SetNV(70000);
    const double* kept = doc.m_pNodeZ;
    run.responder.Expect("The grid is too large.", IDOK);
    // Called on the gridding object itself, whose result tells of the failure; the document's call
    // returned true above when an earlier grid remained.
    EXPECT_FALSE(g.Interpolate(view));
    EXPECT_EQ(doc.m_pNodeZ, kept);
    EXPECT_TRUE(run.responder.Done());
}

// The coordinates are good and only the values are missing, so a geometry can still be made and
// the failure comes from the interpolation. With no earlier grid to fall back on, the document's
// call returns false.
TEST(Gridding, WithoutAUsableLocationNothingIsGridded)
{
    auto lines = planeSurvey(2, 5);
    for (auto& line : lines)
        for (Location& p : line) p.v = 1e30;
    MapRun run(surveyFile("none.kvt", lines));
    ASSERT_NE(run.view, nullptr);
    ASSERT_TRUE(run.doc->UpdateGriddingDefaults());
    run.responder.Expect("No grid node could be interpolated from these data.", IDOK);
    EXPECT_FALSE(run.doc->Interpolate(run.view->GetSafeHwnd()));
    EXPECT_FALSE(run.doc->m_bHasGrid);
    EXPECT_FALSE(run.doc->m_pGridding->m_bHasGrid);
    EXPECT_EQ(run.doc->GetNodeCount(), 0);
}

// Describes a grid as a file reader would, spoils the pending geometry and restores it. The centre
// is compared exactly because rounding to float would move it.
TEST(Gridding, AGridFromAFileKeepsItsDoubleCentreWhenRestored)
{
    MapRun run(surveyFile("restore.kvt", planeSurvey(4, 20)));
    ASSERT_NE(run.view, nullptr);
    CKVGridding& g = *run.doc->m_pGridding;
    // Eleven nodes over 1000 m and five over 400 m both give a spacing of 100 m. The bounds are
    // local to the centre, which is why they run from negative to positive.
    g.SetGridFromFile(-500, 500, -200, 200, 11, 5, kX0, kY0, 12.5f, 40);
    ASSERT_NE(g.m_pGeometry, nullptr);
    EXPECT_EQ(g.m_pGeometry->GetXCenter(), kX0);
    EXPECT_EQ(g.m_pGeometry->GetYCenter(), kY0);
    EXPECT_EQ(g.m_radius, 40);
    // Changes centre, angle and radius, so that the restore has something to undo in each of them.
    g.SetCenter(kX0 + 1000, kY0 - 1000);
    g.m_pGeometry->SetAngle(70, 1);
    g.m_radius = 5;
    g.RestoreGeometry();
    EXPECT_EQ(g.m_pGeometry->GetXCenter(), kX0);
    EXPECT_EQ(g.m_pGeometry->GetYCenter(), kY0);
    EXPECT_NEAR(g.m_pGeometry->GetAngle(1), 12.5, 1e-5);
    EXPECT_EQ(g.m_pGeometry->GetNU(), 11);
    EXPECT_EQ(g.m_radius, 40);
    double uLow, uHigh, vLow, vHigh;
    g.m_pGeometry->GetLocalGridBounds(uLow, uHigh, vLow, vHigh);
    EXPECT_NEAR(uLow, -500, 1e-6);
    EXPECT_NEAR(vHigh, 200, 1e-6);
}

// ------------------------------------------------------------------------------------------------ Grid Settings

namespace {

// False for a control that doesn't exist as well as for a disabled one, so a false result alone
// doesn't show that the control is there.
bool enabled(CGridSettingsDlg& d, int id)
{
    CWnd* w = d.GetDlgItem(id);
    return w && w->IsWindowEnabled();
}

}  // namespace

// Drives the dialog from inside the view's Interpolate command. Edits of the node count and dU go
// to the pending geometry at once, whereas the method, blanking and iteration settings are checked
// on the gridding object after OK.
TEST(GridSettings, TheDialogShapesThePendingGridAndInterpolateStoresTheOptions)
{
    MapRun run(surveyFile("settings.kvt", planeSurvey(8, 40)));
    ASSERT_NE(run.view, nullptr);
    CKVGridDoc& doc = *run.doc;
    CKVGridding& g = *doc.m_pGridding;
    // Set before the dialog opens, so that it starts on minimum curvature and the later switch
    // changes the state of the iterations field.
    g.m_nMethod = 5;
    run.responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [&](CGridSettingsDlg& d) {
        EXPECT_TRUE(enabled(d, IDC_GS_ITERATIONS)) << "minimum curvature";
        EXPECT_EQ(d.m_cbMethod.GetCount(), 2);
        // The item data holds the method number, which is not the position in the box: position 0
        // is method 1 and position 1 is method 5.
        EXPECT_EQ(d.m_cbMethod.GetItemData(0), 1u);
        EXPECT_EQ(d.m_cbMethod.GetItemData(1), 5u);
        // Natural neighbour: no iterations.
        d.m_cbMethod.SetCurSel(0);
        // Called directly because setting the selection in code sends no notification.
        d.OnMethodChange();
        EXPECT_FALSE(enabled(d, IDC_GS_ITERATIONS));
        // "1" on the way to "12" is not applied; 12 is, and dU follows.
        typeInto(d, IDC_GS_NU, "12");
        EXPECT_EQ(g.m_pGeometry->GetNU(), 12);
        EXPECT_EQ(d.m_nU, 12);
        EXPECT_NEAR(d.m_dU, g.m_pGeometry->GetDeltaX(), 1e-12);
        double uLow, uHigh, vLow, vHigh;
        g.m_pGeometry->GetLocalGridBounds(uLow, uHigh, vLow, vHigh);
        // Twelve nodes have eleven intervals between them, so dU is the extent divided by 11.
        EXPECT_NEAR(g.m_pGeometry->GetDeltaX(), (uHigh - uLow) / 11, 1e-9);
        // A dU over the extent gives two nodes and dU = the extent.
        d.SetDlgItemText(IDC_GS_DU, "1e6");
        // Text set in code doesn't move the focus, so the handler for leaving the field is called
        // here to apply the value.
        d.OnKillFocusDU();
        EXPECT_EQ(g.m_pGeometry->GetNU(), 2);
        EXPECT_EQ(d.m_nU, 2);
        // Moves the count off the 2 that the oversized dU left; 20 is the count expected in the
        // finished grid.
        typeInto(d, IDC_GS_NU, "20");
        EXPECT_EQ(g.m_pGeometry->GetNU(), 20);
        // Blanking off disables its fields.
        d.CheckDlgButton(IDC_GS_BLANK, BST_UNCHECKED);
        d.OnBlankClicked();
        EXPECT_FALSE(enabled(d, IDC_GS_RADIUS));
        EXPECT_FALSE(enabled(d, IDC_GS_FAST));
        // The radius field is disabled by now but its text can still be set in code, and the value
        // is expected to be stored although blanking is off.
        d.SetDlgItemText(IDC_GS_RADIUS, "12.5");
        d.CheckRadioButton(IDC_GS_SLOW, IDC_GS_FAST, IDC_GS_SLOW);
        d.SetDlgItemText(IDC_GS_ITERATIONS, "77");
        return IDOK;
    });
    // Runs the dialog with the answer above and, after OK, the gridding, so the checks that follow
    // see the finished grid.
    run.view->OnInterpolate();
    EXPECT_EQ(g.m_nMethod, 1);
    EXPECT_FALSE(g.m_bBlank);
    EXPECT_EQ(g.m_radius, 12.5);
    EXPECT_FALSE(g.m_bFastBlanking);
    EXPECT_EQ(g.m_nMaxIterations, 77);
    EXPECT_TRUE(g.m_bHasGrid);
    EXPECT_EQ(g.GetNU(), 20);
    // The view must also have switched on the display of the grid.
    EXPECT_TRUE(run.view->m_show.grid);
}

// Edits the centre, angle and node count and then cancels. The edits do reach the pending geometry
// while the dialog is open, so cancelling has to put the current grid's description back.
TEST(GridSettings, CancelPutsTheCurrentGridBackWithItsExactCentre)
{
    MapRun run(surveyFile("cancel.kvt", planeSurvey(8, 40)));
    ASSERT_NE(run.view, nullptr);
    CKVGridDoc& doc = *run.doc;
    CKVGridding& g = *doc.m_pGridding;
    ASSERT_TRUE(doc.UpdateGriddingDefaults());
    ASSERT_TRUE(doc.Interpolate(run.view->GetSafeHwnd()));
    const double cx = g.GetCenterX(), cy = g.GetCenterY();
    const int nU = g.GetNU();
    run.responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [&](CGridSettingsDlg& d) {
        // Lies halfway between two neighbouring floats, so the exact comparison below fails if the
        // typed text passes through single precision.
        d.SetDlgItemText(IDC_GS_REF_X, "6351000.25");
        d.OnKillFocusReference();
        EXPECT_EQ(g.m_pGeometry->GetXCenter(), 6351000.25);
        d.SetDlgItemText(IDC_GS_ANGLE, "45");
        d.OnKillFocusAngle();
        typeInto(d, IDC_GS_NU, "7");
        EXPECT_EQ(g.m_pGeometry->GetNU(), 7);
        return IDCANCEL;
    });
    run.view->OnInterpolate();
    EXPECT_EQ(g.m_pGeometry->GetXCenter(), cx);
    EXPECT_EQ(g.m_pGeometry->GetYCenter(), cy);
    EXPECT_EQ(g.m_pGeometry->GetNU(), nU);
}

// Puts one bad text after another into the fields of a single open dialog, restoring the field and
// geometry after each so that the cases stay independent.
TEST(GridSettings, BadFieldsAreRefusedAndChangeNothing)
{
    MapRun run(surveyFile("bad.kvt", planeSurvey(8, 40)));
    ASSERT_NE(run.view, nullptr);
    CKVGridding& g = *run.doc->m_pGridding;
    // Text that is no finite number brings a message, including 1e400, which is too large for a
    // double. Numbers that can be read but make no sense as a size or count pass without one.
    struct Case {
        int id;
        const char* text;
        const char* message;  // null: quietly not applied
    } cases[] = {
        {IDC_GS_DU, "abc", "Please enter a number."},
        {IDC_GS_DU, "", "Please enter a number."},
        {IDC_GS_DU, "1e400", "Please enter a number."},
        {IDC_GS_DU, "nan", "Please enter a number."},
        {IDC_GS_DU, "0", nullptr},
        {IDC_GS_DU, "-1", nullptr},
        {IDC_GS_ANGLE, "x", "Please enter a number."},
        {IDC_GS_UMIN, "nan", "Please enter a number."},
        {IDC_GS_NU, "abc", "Please enter an integer."},
        {IDC_GS_NU, "0", nullptr},
        {IDC_GS_NU, "-1", nullptr},
    };
    run.responder.ExpectDialog<CGridSettingsDlg>(IDD_GRID_SETTINGS, [&](CGridSettingsDlg& d) {
        // The baseline for every case, which holds because each turn of the loop ends with the
        // geometry as it was here.
        const int nU = g.m_pGeometry->GetNU();
        const double dx = g.m_pGeometry->GetDeltaX();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
            const std::string before = d.GetDlgItem(c.id)->GetWindowText();
            // Registered before the text is set, so that a message would be answered whichever
            // step brought it up.
            if (c.message) run.responder.Expect(c.message, IDOK);
            // Set as a paste does: the text changes without the focus moving.
            d.SetDlgItemText(c.id, c.text);
            // Typing into nU never asks: a half-typed count is just not applied.
            EXPECT_EQ(g.m_pGeometry->GetNU(), nU);
            // Only the handler of the field under test is called, as if the user had left that
            // field.
            if (c.id == IDC_GS_DU) d.OnKillFocusDU();
            if (c.id == IDC_GS_ANGLE) d.OnKillFocusAngle();
            if (c.id == IDC_GS_UMIN) d.OnKillFocusU();
            if (c.id == IDC_GS_NU) d.OnKillFocusNU();
            EXPECT_TRUE(run.responder.Done());
            // A count below 2 is raised to 2 when the field is left, and dU follows it.
            if (c.id == IDC_GS_NU && !c.message) {
                // Both 0 and -1 end up as 2. Two nodes have a single interval, so dU becomes the
                // whole extent and is larger than before.
                EXPECT_EQ(g.m_pGeometry->GetNU(), 2);
                EXPECT_GT(g.m_pGeometry->GetDeltaX(), dx);
                // Putting the count back computes dU again by division, hence the comparison
                // within a few last digits here and the exact one for the cases where nothing was
                // applied.
                g.m_pGeometry->SetNU(nU);
                EXPECT_DOUBLE_EQ(g.m_pGeometry->GetDeltaX(), dx);
            } else {
                EXPECT_EQ(g.m_pGeometry->GetDeltaX(), dx);
                EXPECT_EQ(g.m_pGeometry->GetNU(), nU);
            }
            // The old text goes back first, then the fields are filled from the geometry, so what
            // the dialog shows agrees with it before the next case.
            d.SetDlgItemText(c.id, before);
            d.RefillFromGeometry();
        }
        return IDCANCEL;
    });
    run.view->OnInterpolate();
    EXPECT_TRUE(run.responder.Done());
}
