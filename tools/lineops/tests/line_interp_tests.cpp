// The gap filling of one channel against its base, and the storing of computed values into each element type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "LineInterp.h"
#include "ValueConvert.h"
#include "fixture_channels.h"

namespace {

using lotest::M;
// The greatest 32-bit integer marks a missing value in the integer slots, so it can never be
// stored as an ordinary number.
constexpr std::int32_t MI = 2147483647;

// One row of the table: the base x, the channel y before the call, and y as it must be afterwards.
// The three lists have equal length.
struct GapCase {
    const char* what;
    std::vector<double> x, y, expected;
};

// The same channel through each numeric slot gives the same filled values (for integer slots the values of
// the table are integers or truncate as given).
class FillGapsDouble : public ::testing::TestWithParam<GapCase> { };

TEST_P(FillGapsDouble, FillsInteriorGapsOnly)
{
    const GapCase& c = GetParam();
    // FillGaps writes in place, so it gets a copy and the parameter stays as the table gave it.
    std::vector<double> y = c.y;
    double* d = y.data();
    // The slots after the count are float, double, int and 32-bit integer, each the address of a
    // pointer. Exactly one is filled here, and its pointer must be a variable because its address
    // is passed.
    FillGaps(const_cast<double*>(c.x.data()), long(y.size()), nullptr, &d, nullptr, nullptr);
    ASSERT_EQ(y.size(), c.expected.size());
    for (size_t k = 0; k < y.size(); ++k) EXPECT_DOUBLE_EQ(y[k], c.expected[k]) << c.what << " at " << k;
}

// With uneven spacing the base decides, not the record: base 1 lies a quarter of the way from 0 to
// 4, so the value is 0 + 0.25 * 40 = 10. With a missing base inside the gap, base 2 of 0 to 3
// still gives 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillGapsDouble,
    ::testing::Values(
        GapCase{"two missing inside, one at the end", {1, 2, 3, 4, 5}, {10, M, M, 40, M}, {10, 20, 30, 40, M}},
        GapCase{"missing before the first value stays", {1, 2, 3, 4}, {M, M, 5, 7}, {M, M, 5, 7}},
        GapCase{"no present value", {1, 2, 3}, {M, M, M}, {M, M, M}},
        GapCase{"a single present value", {1, 2, 3}, {M, 4, M}, {M, 4, M}},
        GapCase{"neighbours without a gap", {1, 2, 3}, {1, 5, 2}, {1, 5, 2}},
        GapCase{"equal bases at both ends fill with the value before", {3, 3, 3, 3}, {8, M, M, 2}, {8, 8, 8, 2}},
        GapCase{"uneven base spacing", {0, 1, 4}, {0, M, 40}, {0, 10, 40}},
        GapCase{"two gaps", {0, 1, 2, 3, 4, 5}, {0, M, 20, M, M, 50}, {0, 10, 20, 30, 40, 50}},
        GapCase{"descending base", {5, 4, 3}, {50, M, 30}, {50, 40, 30}},
        // A record without a base keeps its value; the rest of the gap is filled.
        GapCase{"a missing base inside the gap", {0, M, 2, 3}, {0, M, M, 30}, {0, M, 20, 30}},
        // A missing base at a gap's end leaves the whole gap as it is.
        GapCase{"a missing base at the gap's end", {0, 1, 2, M}, {0, M, M, 30}, {0, M, M, 30}},
        GapCase{"a missing base at the gap's start", {M, 1, 2}, {0, M, 20}, {0, M, 20}},
        GapCase{"a missing base under a present value without a gap", {0, M, 2}, {0, 7, 2}, {0, 7, 2}}));

TEST(FillGaps, IntegerSlotTruncatesTowardZero)
{
    // Base and values both rise by 4 over the gap, so the results are whole numbers and truncation
    // plays no part yet.
    const std::vector<double> x{0, 1, 2, 3, 4};
    std::vector<int> y{10, MI, MI, MI, 14};
    int* p = y.data();
    FillGaps(const_cast<double*>(x.data()), 5, nullptr, nullptr, &p, nullptr);
    EXPECT_EQ(y, (std::vector<int>{10, 11, 12, 13, 14}));

    const std::vector<double> x2{0, 1, 2};
    std::vector<int> y2{10, MI, 11};
    p = y2.data();
    FillGaps(const_cast<double*>(x2.data()), 3, nullptr, nullptr, &p, nullptr);
    // Halfway between 10 and 11 is 10.5, and the fraction is dropped rather than rounded up to 11.
    EXPECT_EQ(y2, (std::vector<int>{10, 10, 11}));

    // The negative case tells truncation from rounding down, which would give -11.
    std::vector<int> y3{-10, MI, -11};
    p = y3.data();
    FillGaps(const_cast<double*>(x2.data()), 3, nullptr, nullptr, &p, nullptr);
    EXPECT_EQ(y3[1], -10);  // -10.5 truncated toward zero
}

TEST(FillGaps, LongSlotAndValuesBeyondTheRangeBecomeMissing)
{
    // A base that turns back makes t = 10: the value would be 21474830000, which no 32-bit channel holds.
    const std::vector<double> x{0, 10, 1};
    // The end value itself fits the type; only the computed one does not, and the record must then
    // stay missing instead of wrapping round.
    std::vector<std::int32_t> y{0, MI, 2147483000};
    std::int32_t* p = y.data();
    FillGaps(const_cast<double*>(x.data()), 3, nullptr, nullptr, nullptr, &p);
    EXPECT_EQ(y, (std::vector<std::int32_t>{0, MI, 2147483000}));

    // Here t = -10 / 1 = -10, so the value is 0 + -10 * 100 = -1000. It lies outside the two end
    // values but inside the type's range, and is stored.
    const std::vector<double> x2{0, -10, 1};
    std::vector<std::int32_t> y2{0, MI, 100};
    p = y2.data();
    FillGaps(const_cast<double*>(x2.data()), 3, nullptr, nullptr, nullptr, &p);
    EXPECT_EQ(y2[1], -1000);
}

// The halving is done in double on the widened 0.3f and rounded to float once, which the expected
// value repeats. The last two records have no later value and keep 1e30f, the missing value of
// float.
TEST(FillGaps, FloatSlotRoundsAndKeepsItsMissingValue)
{
    const std::vector<double> x{0, 1, 2, 3, 4};
    std::vector<float> y{0.0f, 1e30f, 0.3f, 1e30f, 1e30f};
    float* p = y.data();
    FillGaps(const_cast<double*>(x.data()), 5, &p, nullptr, nullptr, nullptr);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], static_cast<float>(0.5 * double(0.3f)));
    EXPECT_EQ(y[2], 0.3f);
    EXPECT_EQ(y[3], 1e30f);
    EXPECT_EQ(y[4], 1e30f);
}

// Float comes before double when both are given: the float gap becomes 1, halfway between 0 and 2,
// while the double channel keeps its missing value.
TEST(FillGaps, UsesTheFirstNonEmptySlotAndLeavesTheOthers)
{
    const std::vector<double> x{0, 1, 2};
    std::vector<float> f{0.0f, 1e30f, 2.0f};
    std::vector<double> d{5, M, 9};
    float* pf = f.data();
    double* pd = d.data();
    FillGaps(const_cast<double*>(x.data()), 3, &pf, &pd, nullptr, nullptr);
    EXPECT_EQ(f[1], 1.0f);
    EXPECT_EQ(d[1], M);
    // Nothing given: nothing happens, nothing is touched.
    FillGaps(const_cast<double*>(x.data()), 3, nullptr, nullptr, nullptr, nullptr);
}

TEST(ToDouble, EachSlotWithItsMissingValue)
{
    std::vector<double> out(3, -1.0);
    double* o = out.data();
    const float f[] = {1e30f, 2.5f, -0.125f};
    ToDouble(&o, 3, const_cast<float*>(f), nullptr, nullptr, nullptr);
    EXPECT_EQ(out, (std::vector<double>{M, 2.5, -0.125}));
    // 1e-300 must come through unchanged, which a detour through float would turn into 0.
    const double d[] = {M, 1e-300, 7};
    ToDouble(&o, 3, nullptr, const_cast<double*>(d), nullptr, nullptr);
    EXPECT_EQ(out, (std::vector<double>{M, 1e-300, 7}));
    // Only the greatest integer means missing; the least one is an ordinary value and must arrive
    // as -2147483648. It is written as a difference because 2147483648 does not fit an int.
    const int i[] = {MI, -5, -2147483647 - 1};
    ToDouble(&o, 3, nullptr, nullptr, const_cast<int*>(i), nullptr);
    EXPECT_EQ(out, (std::vector<double>{M, -5, -2147483648.0}));
    const std::int32_t l[] = {4, MI, 0};
    ToDouble(&o, 3, nullptr, nullptr, nullptr, const_cast<std::int32_t*>(l));
    EXPECT_EQ(out, (std::vector<double>{4, M, 0}));
    // Float comes first when several slots are filled; nothing is written with none.
    ToDouble(&o, 3, const_cast<float*>(f), const_cast<double*>(d), nullptr, nullptr);
    // The 2.5 comes from the float list; the double list would have given 1e-300.
    EXPECT_EQ(out[1], 2.5);
    // The -1 values would show any write, and they are what must still be there when no slot is
    // given.
    std::vector<double> untouched(3, -1.0);
    o = untouched.data();
    ToDouble(&o, 3, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(untouched, (std::vector<double>(3, -1.0)));
}

// The 99s are ordinary numbers, not missing ones: whatever lies between the two indexes is
// overwritten. From 2 at base 0 to 10 at base 4 the slope is 2, which gives 4 and 6.
TEST(LinearFill, FillsFromAUpToBAndKeepsA)
{
    std::vector<double> x{0, 1, 2, 4}, y{2, 99, 99, 10};
    double* p = y.data();
    LinearFill(4, x.data(), &p, 0, 3);
    EXPECT_EQ(y, (std::vector<double>{2, 4, 6, 10}));
    std::vector<double> same{2, 99, 10};
    p = same.data();
    // An empty span (2 to 2) and a reversed one (2 to 0) must leave the values alone.
    LinearFill(3, x.data(), &p, 2, 2);
    LinearFill(3, x.data(), &p, 2, 0);
    EXPECT_EQ(same, (std::vector<double>{2, 99, 10}));
}

// One double with the result expected in each integer type; MI and 32767 stand for missing.
struct StoreCase {
    double value;
    std::int32_t asInt;
    short asShort;
};

// Out-of-range values turn into the missing value instead of wrapping or clamping. The limits
// differ: the 32-bit type keeps its least value, the short does not keep -32768. For short the
// range is tested before truncation, so -32767.5 is missing although it would truncate to -32767.
TEST(StoreValues, IntegerTypesTakeTheMissingValueOutsideTheirRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StoreCase cases[] = {
        {7.9, 7, 7},
        {-7.9, -7, -7},
        {70000, 70000, 32767},  // not its low 16 bits (4464)
        {-70000, -70000, 32767},
        {32767, 32767, 32767},
        {-32767, -32767, -32767},
        {-32767.5, -32767, 32767},
        {-32768, -32768, 32767},
        {2147483646.9, 2147483646, 32767},
        {-2147483648.0, -2147483647 - 1, 32767},
        {3e9, MI, 32767},
        {-3e9, MI, 32767},
        {M, MI, 32767},
        {nan, MI, 32767},
    };
    for (const StoreCase& c : cases) {
        EXPECT_EQ(kvlineops::StoreInt32(c.value), c.asInt) << c.value;
        EXPECT_EQ(kvlineops::StoreShort(c.value), c.asShort) << c.value;
        // ToLong has to agree with StoreInt32 on each row, NaN included.
        EXPECT_EQ(ToLong(c.value), c.asInt) << c.value;
    }
    // 1e39 exceeds the greatest float, about 3.4e38, and would become infinity. Both signs give
    // the same positive missing value.
    EXPECT_EQ(kvlineops::StoreFloat(M), 1e30f);
    EXPECT_EQ(kvlineops::StoreFloat(1e39), 1e30f);
    EXPECT_EQ(kvlineops::StoreFloat(-1e39), 1e30f);
    EXPECT_EQ(kvlineops::StoreFloat(0.1), 0.1f);
}

}  // namespace
