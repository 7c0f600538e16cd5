/*
 * Checks free helper functions that split text, round numbers, sort arrays and search them. The
 * sorts rearrange keys and carry along an index array or label, so that each sorted entry can be
 * traced to its original place. The searches expect keys already in ascending order and answer
 * with the entry of the index array, not with the position. Inputs are mostly small tables with
 * hand-worked results; larger generated arrays are checked by their properties instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "kv/core/helpers.h"

using Tokens = std::vector<std::string>;

TEST(GetTokens, SplitsTrimsAndKeepsEmptyFields)
{
    // Blanks and tabs before a field go, as do blanks at the end of the text, but a blank before a
    // separator stays ("name ") and so does a carriage return. Empty text gives one empty field,
    // and a closing separator adds one.
    struct Case {
        std::string text, seps;
        Tokens want;
    } cases[] = {
        {"a, b,,c", ",", {"a", "b", "", "c"}},
        {"  x  ", ",", {"x"}},
        {"", ",", {""}},
        {"plain", ",", {"plain"}},
        {"a;b", ",;", {"a", "b"}},
        {"name ,\t units,0", ",", {"name ", "units", "0"}},
        {"L1,5\r", ",\n", {"L1", "5\r"}},
        {"a,", ",", {"a", ""}},
        {"\t,a", ",", {"", "a"}},
    };
    for (const auto& c : cases) {
        // The old entry must disappear: results replace the vector's content instead of being
        // appended.
        Tokens got{"stale"};
        GetTokens(c.text, got, c.seps);
        EXPECT_EQ(got, c.want) << '"' << c.text << '"';
    }
}

TEST(Rounding, HalvesGoAwayFromZero)
{
    struct Case {
        double x;
        long want;
    } cases[] = {
        {0.49, 0}, {0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.5, -3}, {-0.7, -1}, {1.49999, 1}, {-3.0, -3}, {0.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetRoundInt(c.x), c.want) << c.x;
        EXPECT_EQ(GetRoundLong(c.x), c.want) << c.x;
    }
    // A value beyond int is clamped to the largest int; a plain cast would be undefined here.
    EXPECT_EQ(GetRoundInt(1e20), std::numeric_limits<int>::max());
    // 3e9 does not fit in 32 bits, so this needs a 64-bit long.
    EXPECT_EQ(GetRoundLong(3e9), 3000000000L);
}

namespace {
// Checks that values are ascending and that index still maps every value to where it came from.
void expectSortedWithIndex(const std::vector<double>& original, const double* values, const long* index, long n)
{
    for (long k = 0; k < n; ++k) {
        if (k) {
            ASSERT_LE(values[k - 1], values[k]) << k;
        }
        ASSERT_EQ(values[k], original[index[k]]) << k;
    }
    // The value check alone would accept an index that repeats an entry: for the values 4, 4 the
    // index 0, 0 passes. Sorting a copy and comparing it with 0 to n - 1 proves that every
    // position occurs once.
    std::vector<long> seen(index, index + n);
    std::sort(seen.begin(), seen.end());
    for (long k = 0; k < n; ++k) ASSERT_EQ(seen[k], k);
}
}  // namespace

TEST(QuickSort, SortsAndCarriesTheIndexArray)
{
    std::vector<double> v{3, 1, 2};
    std::vector<long> idx{0, 1, 2};
    double* pv = v.data();
    long* pi = idx.data();
    // Both bounds are inclusive. The smallest value, 1, came from position 1, then 2 from position
    // 2 and 3 from position 0, hence the index 1, 2, 0.
    quick_sort(pv, pi, 0, 2);
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(idx, (std::vector<long>{1, 2, 0}));

    std::mt19937 rng(7);
    // Only six different values, so the larger arrays are full of duplicates.
    std::uniform_int_distribution<int> small(0, 5);
    for (int n : {2, 3, 17, 1000}) {
        std::vector<double> orig(n);
        for (auto& x : orig) x = small(rng);
        std::vector<double> w = orig;
        std::vector<long> ix(n);
        std::iota(ix.begin(), ix.end(), 0);
        pv = w.data();
        pi = ix.data();
        quick_sort(pv, pi, 0, n - 1);
        expectSortedWithIndex(orig, w.data(), ix.data(), n);
    }
    // A sub-range leaves the rest alone; a null index is allowed.
    std::vector<double> part{9, 5, 4, 3, 0};
    pv = part.data();
    long* none = nullptr;
    // The 9 in front and the 0 at the end would both move if the sort went outside positions 1 to
    // 3.
    quick_sort(pv, none, 1, 3);
    EXPECT_EQ(part, (std::vector<double>{9, 3, 4, 5, 0}));
}

TEST(QuickSort, LongRunsOfEqualKeysStayFast)
{
    // 200 000 equal values (and an organ pipe) would take quadratic time and deep recursion with a
    // two-way partition; the run must sort at once.
    const long n = 200000;
    std::vector<double> equal(n, 4.25), pipe(n);
    // The keys are only 0, 1 and 2, mirrored about the middle: k = 1 and k = n - 1 both give 1.
    for (long k = 0; k < n; ++k) pipe[k] = double(std::min(k, n - k) % 3);
    for (auto* v : {&equal, &pipe}) {
        std::vector<double> orig = *v;
        std::vector<long> idx(n);
        std::iota(idx.begin(), idx.end(), 0);
        double* pv = v->data();
        long* pi = idx.data();
        quick_sort(pv, pi, 0, n - 1);
        expectSortedWithIndex(orig, v->data(), idx.data(), n);
    }
    std::vector<set_element_label> recs(n);
    for (long k = 0; k < n; ++k) recs[k] = {1.0 + (k % 2), std::int32_t(k)};
    QuickSort_Double_Ele_Label(recs, 0, n - 1);
    for (long k = 1; k < n; ++k) ASSERT_LE(recs[k - 1].value, recs[k].value);
    EXPECT_EQ(recs[0].value, 1.0);
    EXPECT_EQ(recs[n - 1].value, 2.0);
}

TEST(QuickSort, LabelsTravelWithTheirValues)
{
    std::vector<set_element_label> recs{{5.0, 0}, {-1.0, 1}, {3.0, 2}, {3.0, 3}, {0.5, 4}};
    QuickSort_Double_Ele_Label(recs, 0, 4);
    std::vector<double> values;
    for (auto& r : recs) values.push_back(r.value);
    EXPECT_EQ(values, (std::vector<double>{-1.0, 0.5, 3.0, 3.0, 5.0}));
    // The labels at positions 2 and 3 are not compared, because the order of the two equal 3.0
    // records is left open.
    EXPECT_EQ(recs[0].label, 1);
    EXPECT_EQ(recs[1].label, 4);
    EXPECT_EQ(recs[4].label, 0);
}

TEST(QuickSort, TextsSortByteWise)
{
    // The byte 0xe9 is negative as a signed char; it must sort last, so bytes compare as unsigned.
    // Only the pointers move, and store has to outlive them.
    std::vector<std::string> store{"b", "B", "a", "\xe9t\xe9", "ab", "b"};
    std::vector<char*> texts;
    for (auto& s : store) texts.push_back(s.data());
    std::vector<long> idx{0, 1, 2, 3, 4, 5};
    long* pi = idx.data();
    quick_sort_char(texts.data(), pi, 0, 5);
    std::vector<std::string> got(texts.begin(), texts.end());
    EXPECT_EQ(got, (std::vector<std::string>{"B", "a", "ab", "b", "b", "\xe9t\xe9"}));
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[5], 3);
}

TEST(QuickSort2, OrdersBySecondWithinEqualKeys)
{
    double* keys = new double[6]{2, 1, 2, 1.000001, 0, 2};
    double* second = new double[6]{30, 11, 10, 10, 99, 20};
    long* index = new long[6]{0, 1, 2, 3, 4, 5};
    // Takes a count, not a last position. Keys 1 and 1.000001 count as equal, so their second
    // values decide and 10 (index 3) comes before 11 (index 1).
    quick_sort_2(keys, second, index, 6);
    EXPECT_EQ(std::vector<double>(second, second + 6), (std::vector<double>{99, 10, 11, 10, 20, 30}));
    EXPECT_EQ(std::vector<long>(index, index + 6), (std::vector<long>{4, 3, 1, 2, 5, 0}));
    delete[] keys;
    delete[] second;
    delete[] index;
}

TEST(GetBoundsEqualValue, FindsRunsOfNumbersAndTexts)
{
    std::vector<double> values{1.0, 1.000001, 1.0, 2.0, 2.0, 3.0};
    std::vector<long> idx{0, 1, 2, 3, 4, 5};
    long* pi = idx.data();
    struct Case {
        long start, wantStart, wantEnd;
        int result;
    } cases[] = {
        {0, 0, 2, 1},
        {3, 3, 4, 1},
        {5, 5, 5, 1},
        {6, 6, -1, 0},
    };
    for (const auto& c : cases) {
        long start = c.start, end = -1;
        // start and end are inclusive, and 1.000001 belongs to the run of 1.0, giving 0 to 2.
        // Starting at 6, past the last value, returns 0 and leaves start alone.
        EXPECT_EQ(GetBoundsEqualValue(pi, 0, 6, values.data(), nullptr, start, end), c.result) << c.start;
        EXPECT_EQ(start, c.wantStart);
        if (c.result) {
            EXPECT_EQ(end, c.wantEnd);
        }
    }
    std::vector<std::string> store{"AB", "AB", "ABC", "AB", "X"};
    std::vector<char*> texts;
    for (auto& s : store) texts.push_back(s.data());
    long start = 0, end = -1;
    EXPECT_EQ(GetBoundsEqualValue(pi, 2, 5, nullptr, texts.data(), start, end), 1);
    EXPECT_EQ(end, 1);  // the longer "ABC" ends the run
    EXPECT_EQ(GetBoundsEqualValue(pi, 2, 5, nullptr, nullptr, start, end), 0);
}

TEST(BinarySearch, FindsValuesWithinTheTolerance)
{
    // 2.004 differs from 2 by 0.004, which passes with 2 decimals but not with 3. A miss gives -1.
    std::vector<double> v{1, 2, 3};
    std::vector<long> idx{10, 20, 30};
    struct Case {
        double value;
        int decimals;
        int want;
    } cases[] = {
        {2.004, 2, 20}, {2.004, 3, -1}, {1.0, 0, 10}, {3.0, 5, 30}, {3.5, 2, -1}, {0.5, 2, -1}, {2.5, 2, -1},
    };
    for (const auto& c : cases) {
        // The search narrows lo and hi, so each case starts again from the full range.
        long lo = 0, hi = 2;
        EXPECT_EQ(find_index_dbl_array(3, idx.data(), v.data(), c.value, c.decimals, lo, hi), c.want) << c.value;
    }
    // The narrowed range of one search serves the next, larger one.
    std::vector<double> many(100);
    std::vector<long> mi(100);
    for (int k = 0; k < 100; ++k) many[k] = k * 0.5, mi[k] = k;
    long lo = 0, hi = 99;
    EXPECT_EQ(find_index_dbl_array(100, mi.data(), many.data(), 20.0, 3, lo, hi), 40);
    EXPECT_LE(lo, 40);
    // lo may stay because 30.0 lies above 20.0, but hi was narrowed around the first hit and must
    // be opened again.
    hi = 99;
    EXPECT_EQ(find_index_dbl_array(100, mi.data(), many.data(), 30.0, 3, lo, hi), 60);
    long one = 0;
    std::vector<double> single{5};
    EXPECT_EQ(find_index_dbl_array(1, mi.data(), single.data(), 5.0, 3, one, one), 0);

    std::vector<std::string> store{"alpha", "beta", "delta", "gamma"};
    std::vector<char*> texts;
    for (auto& s : store) texts.push_back(s.data());
    // The reversed index tells an index entry from a position: "alpha" at position 0 must return
    // 3.
    std::vector<long> ti{3, 2, 1, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(find_index_char_array(4, ti.data(), texts.data(), texts[k]), ti[k]);
    char missing[] = "charlie";
    EXPECT_EQ(find_index_char_array(4, ti.data(), texts.data(), missing), -1);
    EXPECT_EQ(find_index_char_array(1, ti.data(), texts.data(), texts[0]), 3);
    EXPECT_EQ(find_index_char_array(0, ti.data(), texts.data(), texts[0]), -1);
}
