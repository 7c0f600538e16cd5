// The survey line store: ownership, extremes and spacing measures, in both precisions.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using gridtest::AddLine;

// The fixture holds no state: each test builds its own store, and the type list runs every test
// once per store class.
template <class Store>
class LineStoreTest : public ::testing::Test {
};
using Stores = ::testing::Types<CProfileGeometry_dbl, CProfileGeometry>;
TYPED_TEST_SUITE(LineStoreTest, Stores);

// Finds the coordinate type behind a store: decltype reads the type of the record's locations
// member without building a record, and two pointer levels come off, so double** gives double.
template <class Store>
using RealOf = std::remove_pointer_t<std::remove_pointer_t<decltype(std::declval<typename Store::Record>().locations)>>;

TYPED_TEST(LineStoreTest, EmptyStoreGivesNeutralValues)
{
    using Real = RealOf<TypeParam>;
    TypeParam store;
    EXPECT_EQ(store.GetNumProfiles(), 0);
    // Both start at 0, so the values expected below can only come from the call.
    Real lo = 0, hi = 0;
    store.GetMinMaxCoord(0, lo, hi);
    // An empty range comes back inverted, low above high, as no coordinate has narrowed it.
    EXPECT_EQ(lo, Real(1e30));
    EXPECT_EQ(hi, Real(-1e30));
    for (int line : {0, 1, -1}) {
        EXPECT_EQ(store.GetNumLocations(line), -1) << line;
        EXPECT_EQ(store.GetProfile(line), nullptr) << line;
        EXPECT_EQ(store.CalculDistBtwLines(line, 0), Real(0)) << line;
        EXPECT_EQ(store.CalculMinDistBtwLocations(line), Real(0)) << line;
        EXPECT_EQ(store.CalculAverDistBtwLocations(line), Real(0)) << line;
    }
}

TYPED_TEST(LineStoreTest, KeepsLinesInOrderAndMeasuresThem)
{
    using Real = RealOf<TypeParam>;
    TypeParam store;
    // The steps of this line are 5 and 1 long, so its smallest spacing is 1 and its mean 3.
    AddLine<TypeParam, Real>(store, {{0, 0}, {3, 4}, {3, 5}}, "first");
    AddLine<TypeParam, Real>(store, {{10, 0}, {10, 2}}, "second");
    AddLine<TypeParam, Real>(store, {{7, 7}}, "single");
    ASSERT_EQ(store.GetNumProfiles(), 3);
    EXPECT_EQ(store.GetProfile(1)->name, "second");
    EXPECT_EQ(store.GetNumLocations(0), 3);
    EXPECT_EQ(store.GetNumLocations(-1), -1);
    EXPECT_EQ(store.GetNumLocations(3), -1);

    Real lo, hi;
    store.GetMinMaxCoord(0, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    store.GetMinMaxCoord(1, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 7);
    // The lines are given as x and y only, and their third coordinate is expected to be 0
    // throughout.
    store.GetMinMaxCoord(2, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    store.GetMinMaxCoord(3, lo, hi);  // no such coordinate: nothing is read
    EXPECT_EQ(lo, Real(1e30));

    EXPECT_FLOAT_EQ(store.CalculMinDistBtwLocations(0), 1);
    EXPECT_FLOAT_EQ(store.CalculAverDistBtwLocations(0), 3);
    EXPECT_EQ(store.CalculMinDistBtwLocations(2), Real(1e30));  // one location: no spacing
    EXPECT_EQ(store.CalculAverDistBtwLocations(2), 0);  // and no mean spacing either
    // Closest approach over every pair: (3, 4) of the first line and (10, 2) of the second.
    EXPECT_FLOAT_EQ(store.CalculDistBtwLines(0, 1), std::sqrt(Real(53)));
    // The distance must not depend on the order of the lines: 7 across and 2 down give 49 + 4 =
    // 53, while (3, 5) would give 58.
    EXPECT_FLOAT_EQ(store.CalculDistBtwLines(1, 0), std::sqrt(Real(53)));
}

TYPED_TEST(LineStoreTest, LinesThatMeetAreZeroApart)
{
    using Real = RealOf<TypeParam>;
    TypeParam store;
    AddLine<TypeParam, Real>(store, {{0, 0}, {5, 5}, {10, 10}});
    AddLine<TypeParam, Real>(store, {{0, 10}, {5, 5}, {10, 0}});
    // This line has a valid index but nothing to measure, which gives 1e30; a missing index gives
    // 0 in the empty store above.
    AddLine<TypeParam, Real>(store, {});
    EXPECT_EQ(store.CalculDistBtwLines(0, 1), 0);
    EXPECT_EQ(store.CalculDistBtwLines(0, 2), Real(1e30));  // a line without locations
}

TYPED_TEST(LineStoreTest, LocationAccessorsGiveBlankOutsideTheLine)
{
    using Real = RealOf<TypeParam>;
    TypeParam store;
    AddLine<TypeParam, Real>(store, {{1, 2}, {3, 4}});
    const auto* line = store.GetProfile(0);
    EXPECT_EQ(line->GetX(1), 3);
    EXPECT_EQ(line->GetY(1), 4);
    EXPECT_EQ(line->GetZ(1), 0);
    // Index 2 is one past the end and -1 is before the start; both sides are checked.
    EXPECT_EQ(line->GetX(2), Real(1e30));
    EXPECT_EQ(line->GetY(-1), Real(1e30));
}

}  // namespace
