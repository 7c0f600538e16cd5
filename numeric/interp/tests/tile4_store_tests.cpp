// The tessellation store: window set-up, insertion, refusals, free chain, compaction, and the neighbour queries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tile4_fixture.h"

using namespace tile4;
using t4test::OwnedStore;
using t4test::SameCycle;
using t4test::StoreIsSound;

TEST(Tile4Window, BoxConstraintsAndBoundaryList)
{
    OwnedStore o(0, 10, 0, 10, {5, 5}, 100);
    ASSERT_EQ(o.boxStatus, kOk);
    EXPECT_EQ(o.cn, (std::vector<float>{1, 0, -10, 0, -1, 0, -1, 0, 0, 0, 1, -10}));
    ASSERT_EQ(o.Build(), kOk);
    EXPECT_EQ(o.s.nb(), 4);
    EXPECT_EQ((std::vector<int>{o.s.heap(3), o.s.heap(4), o.s.heap(5), o.s.heap(6)}),
              (std::vector<int>{-1, -2, -3, -4}));
    // After the first point P: P lists the sides in reverse, side 1 lists (previous side, P, next side).
    EXPECT_EQ(o.List(1), (std::vector<int>{-4, -3, -2, -1}));
    EXPECT_EQ(o.List(-1), (std::vector<int>{-4, 1, -2}));
    EXPECT_TRUE(StoreIsSound(o.s));
}

TEST(Tile4Window, RefusedWindows)
{
    float cn[15];
    EXPECT_EQ(Tile4Box(cn, 4, 0, 0, 0, 10), kEmptyWindow);
    EXPECT_EQ(Tile4Box(cn, 3, 0, 10, 0, 10), kUnbounded);
    EXPECT_EQ(Tile4Box(cn, 4, 0, 10, 5, 5), kEmptyWindow);

    // A dud constraint is refused before anything is stored.
    OwnedStore dud(0, 10, 0, 10, {5, 5}, 100);
    dud.cn[9] = dud.cn[10] = 0.0f;
    dud.s.heap(2) = -77;
    EXPECT_EQ(dud.Build(), kDudConstraint);
    EXPECT_EQ(dud.s.heap(2), -77);

    // Extra constraints beyond the box are redundant; the boundary stays the four sides.
    OwnedStore extra(0, 10, 0, 10, {5, 5}, 100, 0.0f, 1e-5f, 6);
    ASSERT_EQ(extra.Build(), kOk);
    EXPECT_EQ(extra.s.nb(), 4);
    EXPECT_LE(extra.s.lcn(5), 0);
    EXPECT_LE(extra.s.lcn(6), 0);

    // Two constraints that exclude each other: an empty window.
    OwnedStore empty(0, 10, 0, 10, {5, 5}, 100, 0.0f, 1e-5f, 5);
    empty.cn[12] = -1.0f, empty.cn[13] = 0.0f, empty.cn[14] = 20.0f;  // x >= 20
    EXPECT_EQ(empty.Build(), kEmptyWindow);
}

TEST(Tile4Build, FirstPointNeedsRoomOnTheHeap)
{
    OwnedStore small(0, 10, 0, 10, {5, 5}, 30);
    EXPECT_EQ(small.Build(), kHeapFull);
    OwnedStore enough(0, 10, 0, 10, {5, 5}, 32);
    EXPECT_EQ(enough.Build(), kOk);
}

TEST(Tile4Build, SevenPointsWithRefusals)
{
    OwnedStore o(0, 10, 0, 10, {1, 1, 2, 2, 2, 2.000001f, 11, 5, 3, 7, 10, 5, 5, 5}, 400, 0.0f, 1.0e-5f);
    EXPECT_EQ(o.Build(), kOutside);
    EXPECT_EQ(o.s.NACPT, 4);
    EXPECT_EQ(o.s.NFREE, 6);
    EXPECT_EQ(o.s.lpt(6), -4);
    EXPECT_EQ(o.s.lpt(4), -3);
    EXPECT_EQ(o.s.lpt(3), -8);
    for (int i : {1, 2, 5, 7}) EXPECT_GT(o.s.lpt(i), 0) << i;
    EXPECT_TRUE(StoreIsSound(o.s));
}

TEST(Tile4Build, CoincidenceTolerance)
{
    // EPS = 0: only equal coordinates coincide.
    OwnedStore zero(0, 10, 0, 10, {2, 2, 2, 2.000001f, 2, 2}, 400, 0.0f, 0.0f);
    EXPECT_EQ(zero.Build(), kCoincident);
    EXPECT_EQ(zero.s.NACPT, 2);
    EXPECT_LT(zero.s.lpt(3), 0);

    // Every point refused: the window alone.
    OwnedStore none(0, 10, 0, 10, {0, 5, 10, 5, 5, 11}, 400);
    EXPECT_EQ(none.Build(), kOutside);
    EXPECT_EQ(none.s.NACPT, 0);
    EXPECT_EQ(none.s.LFREE, none.s.LBASE);
}

TEST(Tile4Build, LatticeNeighbours)
{
    std::vector<float> xy;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) xy.push_back(float(i)), xy.push_back(float(j));
    OwnedStore o(0, 10, 0, 10, xy, 2000);
    ASSERT_EQ(o.Build(), kOk);
    ASSERT_TRUE(StoreIsSound(o.s));
    auto id = [](int i, int j) {
        return (j - 1) * 5 + i;
    };
    for (int j = 2; j <= 4; ++j)
        for (int i = 2; i <= 4; ++i)
            EXPECT_TRUE(SameCycle(o.List(id(i, j)), {id(i, j + 1), id(i - 1, j), id(i, j - 1), id(i + 1, j)}))
                << i << "," << j;
    EXPECT_TRUE(SameCycle(o.List(id(1, 1)), {id(1, 2), -3, -2, id(2, 1)}));
}

TEST(Tile4Build, RandomSetsStaySoundThroughCompactions)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0.5f, 99.5f);
    std::vector<float> xy;
    for (int k = 0; k < 600; ++k) xy.push_back(d(rng)), xy.push_back(d(rng));
    OwnedStore o(0, 100, 0, 100, xy, 10 * 600);
    ASSERT_EQ(o.Build(), kOk);
    EXPECT_GT(o.s.NGCOL, 0);
    EXPECT_EQ(o.s.NACPT, 600);
    EXPECT_TRUE(StoreIsSound(o.s));

    // Follow mode and the walk-start hint find the same nearest points, hence the same store.
    OwnedStore follow(0, 100, 0, 100, xy, 10 * 600);
    follow.s.NSTART = -1;
    ASSERT_EQ(follow.Build(), kOk);
    WalkHint hint;
    hint.Setup(0, 100, 0, 100, 600);
    OwnedStore hinted(0, 100, 0, 100, xy, 10 * 600);
    ASSERT_EQ(hinted.Build(&hint), kOk);
    EXPECT_EQ(hinted.heap, o.heap);
    EXPECT_EQ(hinted.lpt, o.lpt);
    for (int i = 1; i <= 600; ++i) EXPECT_TRUE(SameCycle(follow.List(i), o.List(i))) << i;
}

// The walk-start hint must leave every store exactly as the walks from NSTART build it: lattices (every new point
// ties with its neighbours), rotated lattices, survey lines, clusters and random sets.
TEST(Tile4Build, WalkStartHintLeavesEveryStoreUnchanged)
{
    struct Case {
        const char* name;
        std::vector<float> xy;
    };
    std::vector<Case> corpus;
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> d(1.0f, 99.0f);
    std::normal_distribution<float> jitter(0.0f, 0.3f);
    Case lattice{"lattice", {}}, turned{"turned lattice", {}}, lines{"lines", {}}, cluster{"clusters", {}},
        random{"random", {}}, reversed{"lattice, reversed", {}};
    for (int j = 0; j < 30; ++j)
        for (int i = 0; i < 30; ++i) {
            lattice.xy.push_back(5.0f + 3.0f * i), lattice.xy.push_back(5.0f + 3.0f * j);
            const float a = 0.5f, u = 2.0f * i - 29.0f, v = 2.0f * j - 29.0f;
            turned.xy.push_back(50.0f + u * std::cos(a) - v * std::sin(a));
            turned.xy.push_back(50.0f + u * std::sin(a) + v * std::cos(a));
        }
    for (std::size_t k = lattice.xy.size(); k >= 2; k -= 2)
        reversed.xy.push_back(lattice.xy[k - 2]), reversed.xy.push_back(lattice.xy[k - 1]);
    for (int line = 0; line < 20; ++line)
        for (int k = 0; k < 45; ++k)
            lines.xy.push_back(3.0f + 2.1f * k + jitter(rng)), lines.xy.push_back(4.0f + 4.6f * line + jitter(rng));
    for (int c = 0; c < 30; ++c) {
        const float cx = d(rng) * 0.9f + 5, cy = d(rng) * 0.9f + 5;
        for (int k = 0; k < 30; ++k) cluster.xy.push_back(cx + jitter(rng)), cluster.xy.push_back(cy + jitter(rng));
    }
    for (int k = 0; k < 900; ++k) random.xy.push_back(d(rng)), random.xy.push_back(d(rng));
    corpus = {lattice, turned, reversed, lines, cluster, random};

    for (const Case& c : corpus) {
        const int n = int(c.xy.size() / 2);
        OwnedStore plain(-2, 102, -2, 102, c.xy, 10 * n);
        const int st = plain.Build();
        EXPECT_TRUE(st == kOk || st == kCoincident) << c.name << " " << st;
        EXPECT_TRUE(StoreIsSound(plain.s)) << c.name;
        WalkHint hint;
        hint.Setup(-2, 102, -2, 102, n);
        OwnedStore hinted(-2, 102, -2, 102, c.xy, 10 * n);
        EXPECT_EQ(hinted.Build(&hint), st) << c.name;
        EXPECT_EQ(hinted.heap, plain.heap) << c.name;
        EXPECT_EQ(hinted.lpt, plain.lpt) << c.name;
        EXPECT_EQ(hinted.s.NSTART, plain.s.NSTART) << c.name;
    }
}

TEST(Tile4Build, SmallHeapOverflowsCleanly)
{
    std::vector<float> xy;
    for (int k = 0; k < 10; ++k) xy.push_back(1.0f + k * 0.7f), xy.push_back(1.0f + (k * 37 % 10) * 0.8f);
    // Room for the first points' lists but not for all: the build stops part way with the status.
    OwnedStore o(0, 10, 0, 10, xy, 6 * 10);
    EXPECT_EQ(o.Build(), kHeapFull);
    EXPECT_GT(o.s.NACPT, 1);
    EXPECT_LT(o.s.NACPT, 10);
}

TEST(Tile4Build, OverflowingArithmeticEndsWithAStatus)
{
    // Coordinates whose squares overflow: every test turns into inf or NaN, and a list examination finds no stop.
    // The build must end, with the failure of that examination rather than an endless scan.
    std::vector<float> xy = {1e38f, 1e38f, -1e38f, 2e38f, 2e38f, -2e38f, -2.5e38f, -2.5e38f, 3e37f, 1e37f};
    OwnedStore o(-3e38f, 3e38f, -3e38f, 3e38f, xy, 1000);
    EXPECT_EQ(o.Build(), kCheckEndlessInsertScan);
}

TEST(Tile4Probe, Queries)
{
    OwnedStore empty(0, 10, 0, 10, {20, 20}, 200);
    ASSERT_EQ(empty.Build(), kOutside);
    int near = 0;
    const int* list = nullptr;
    ASSERT_EQ(Tile4Probe(empty.s, empty.s.NSTART, 5, 5, near, nullptr, list), kOk);
    EXPECT_EQ(std::vector<int>(list + 1, list + 1 + list[0]), (std::vector<int>{-4, -3, -2, -1}));

    std::vector<float> xy;
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) xy.push_back(float(i)), xy.push_back(float(j));
    OwnedStore o(0, 10, 0, 10, xy, 2000);
    ASSERT_EQ(o.Build(), kOk);
    // At an accepted point: coincident, with that point.
    EXPECT_EQ(Tile4Probe(o.s, o.s.NSTART, 3, 4, near, nullptr, list), kCoincident);
    EXPECT_EQ(near, 18);
    // On a side: outside, with that side.
    EXPECT_EQ(Tile4Probe(o.s, o.s.NSTART, 10, 5, near, nullptr, list), kOutside);
    EXPECT_EQ(near, -1);
    // The centre of a lattice cell: the four corners, anticlockwise, from the nearest one reached.
    ASSERT_EQ(Tile4Probe(o.s, o.s.NSTART, 2.5f, 3.5f, near, nullptr, list), kOk);
    const std::vector<int> got(list + 1, list + 1 + list[0]);
    EXPECT_EQ(got.front(), near);
    EXPECT_TRUE(SameCycle(got, {12, 13, 18, 17})) << ::testing::PrintToString(got);
    // A bad walk start.
    EXPECT_EQ(Tile4Probe(o.s, 0, 2.4f, 3.3f, near, nullptr, list), kBadStart);

    float dx, dy;
    int ierr = 0;
    Tile4Offset(o.s, 7, 5, -1, dx, dy, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(dx, 6.0f);
    EXPECT_FLOAT_EQ(dy, 0.0f);
    Tile4Offset(o.s, 7, 5, 0, dx, dy, ierr);
    EXPECT_EQ(ierr, kCheckOffsetZero);
}

TEST(Tile4Probe, NaNPositionIsOutside)
{
    OwnedStore o(0, 10, 0, 10, {2, 2, 7, 3, 4, 8, 6, 6}, 400);
    ASSERT_EQ(o.Build(), kOk);
    int jn = 0, near = 0;
    float dmax = 0;
    const int* list = nullptr;
    EXPECT_EQ(Tile4Inside(o.s, std::nanf(""), 5.0f, jn, dmax), kOutside);
    EXPECT_EQ(Tile4Probe(o.s, o.s.NSTART, 5.0f, std::nanf(""), near, nullptr, list), kOutside);
    // A NaN point of the data is refused like one outside the window, and the build goes on.
    OwnedStore withNaN(0, 10, 0, 10, {2, 2, std::nanf(""), 3, 4, 8}, 400);
    EXPECT_EQ(withNaN.Build(), kOutside);
    EXPECT_EQ(withNaN.s.NACPT, 2);
}

TEST(Tile4Probe, ProbeThenAddGiveTheSameList)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(1.0f, 49.0f);
    std::vector<float> xy;
    for (int k = 0; k < 200; ++k) xy.push_back(d(rng)), xy.push_back(d(rng));
    xy.push_back(0), xy.push_back(0);  // room for one more point
    OwnedStore o(0, 50, 0, 50, xy, 5000);
    o.s.NPT = 200;
    ASSERT_EQ(o.Build(), kOk);
    o.s.NPT = 201;
    o.lpt[200] = -202;
    o.s.NFREE = 201;
    int near = 0;
    const int* list = nullptr;
    ASSERT_EQ(Tile4Probe(o.s, o.s.NSTART, 24.3f, 25.1f, near, nullptr, list), kOk);
    const std::vector<int> probed(list + 1, list + 1 + list[0]);

    // Own scratch cells give the same list as the heap's free space.
    std::vector<int> cells(256);
    ProbeSpace space{cells.data(), 0, 256};
    int near2 = 0;
    ASSERT_EQ(Tile4Probe(o.s, o.s.NSTART, 24.3f, 25.1f, near2, &space, list), kOk);
    EXPECT_EQ(std::vector<int>(list + 1, list + 1 + list[0]), probed);
    EXPECT_EQ(near2, near);
    ProbeSpace tiny{cells.data(), 0, 3};
    EXPECT_EQ(Tile4Probe(o.s, o.s.NSTART, 24.3f, 25.1f, near2, &tiny, list), kHeapFull);

    int added = 0;
    ASSERT_EQ(Tile4Add(o.s, 24.3f, 25.1f, added, nullptr), kOk);
    EXPECT_EQ(added, 201);
    EXPECT_EQ(o.List(201), probed);
    EXPECT_TRUE(StoreIsSound(o.s));
}

// A side of the window borders every tile of a line that runs along it. Inserting a line after the one before
// rewrites the side's list at every point; that must cost the entries it changes, not the list's length: the heap's
// compactions (which run when the rewritten lists fill it) stay as few for long lines as for short ones.
TEST(Tile4Build, LongLinesAlongTheWindowFillTheHeapNoFasterThanShortOnes)
{
    auto compactions = [](int stations) {
        std::vector<float> xy;
        for (int l = 0; l < 4; ++l)
            for (int k = 0; k < stations; ++k) xy.push_back(4.0f * l), xy.push_back(float(k));
        const int n = int(xy.size() / 2);
        OwnedStore o(-2, 14, -2, float(stations) + 1, xy, 10 * n);
        EXPECT_EQ(o.Build(), kOk);
        EXPECT_EQ(o.s.NACPT, n);
        return o.s.NGCOL;
    };
    const int shortLines = compactions(500), longLines = compactions(4000);
    EXPECT_LE(longLines, 2 * shortLines + 2) << shortLines << " " << longLines;
}

// The sides' lists: a cycle with an index from code to entry.
TEST(Tile4SideLists, FindStepSpliceAndCodesListedTwice)
{
    SideLists l;
    l.Reset(2);
    for (int c : {5, 7, -2, 9}) l.InsertAfter(1, 0, c);
    EXPECT_EQ(l.List(1), (std::vector<int>{5, 7, -2, 9}));
    const int seven = l.Find(1, 7);
    ASSERT_NE(seven, 0);
    EXPECT_EQ(l.Code(l.Next(seven)), -2);
    EXPECT_EQ(l.Code(l.Prev(l.First(1))), 9);
    EXPECT_EQ(l.Find(1, 4), 0);
    EXPECT_EQ(l.Find(2, 7), 0);

    // A new entry after 7 made the first: the cycle reads from it.
    const int eleven = l.InsertAfter(1, seven, 11);
    l.SetFirst(1, eleven);
    EXPECT_EQ(l.List(1), (std::vector<int>{11, -2, 9, 5, 7}));
    // Removing the entries after 9 up to 11 (5 and 7), and all but one.
    l.RemoveBetween(1, l.Find(1, 9), eleven);
    EXPECT_EQ(l.List(1), (std::vector<int>{11, -2, 9}));
    EXPECT_EQ(l.Find(1, 5), 0);
    l.RemoveBetween(1, eleven, eleven);
    EXPECT_EQ(l.List(1), (std::vector<int>{11}));
    EXPECT_EQ(l.Size(1), 1);

    // A code listed twice is found where the cycle meets it first, and still after one of its entries goes.
    for (int c : {3, 8, 3}) l.InsertAfter(1, 0, c);
    EXPECT_EQ(l.List(1), (std::vector<int>{11, 3, 8, 3}));
    const int first3 = l.Find(1, 3);
    EXPECT_EQ(l.Code(l.Next(first3)), 8);
    l.RemoveBetween(1, eleven, l.Next(first3));
    EXPECT_EQ(l.List(1), (std::vector<int>{11, 8, 3}));
    const int last3 = l.Find(1, 3);
    ASSERT_NE(last3, 0);
    EXPECT_EQ(l.Code(l.Prev(last3)), 8);
    l.SetFirst(1, last3);
    EXPECT_EQ(l.List(1), (std::vector<int>{3, 11, 8}));
}
