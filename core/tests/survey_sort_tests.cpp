// Sorting lines by a channel: the index arrays, the rewrite of every channel, the marks that move along.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "kv/prompt.h"
#include "kv/testing/responder.h"
#include "survey_test_util.h"

using kvtest::FixtureChannel;
using kvtest::kMissing;
using kvtest::SurveyFixture;

namespace {

FixtureChannel numbers(const char* name, std::vector<double> values, int type = 1)
{
    FixtureChannel c;
    c.name = name;
    c.dataType = type;
    c.values = std::move(values);
    return c;
}

FixtureChannel texts(const char* name, std::vector<std::string> values, int width)
{
    FixtureChannel c;
    c.name = name;
    c.dataType = 4;
    c.width = width;
    c.texts = std::move(values);
    return c;
}

// The index array of one line sorted by channel 0 (and channel 1 within equal first keys).
std::vector<long> sortIndexes(const std::vector<FixtureChannel>& channels, int order, int subChan = -1,
                              int subOrder = 1)
{
    SurveyFixture s;
    const long n = long(std::max(channels[0].values.size(), channels[0].texts.size()));
    s.lines = {{"L", n}};
    s.channels = channels;
    CKVFileUtil f;
    // EXPECT, since ASSERT returns without a value and cannot be used in a function that has to
    // return one.
    EXPECT_EQ(f.SetFileName(writeFixture(s), SVY_READ_ONLY, nullptr), 1);
    std::vector<long*> indexes;
    f.GetChannelSortIndexes(0, nullptr, indexes, order, 0, subChan, subOrder);
    std::vector<long> out;
    // One line was asked for, so one array is expected; a refused order yields none and leaves out
    // empty. The arrays belong to the caller.
    if (indexes.size() == 1) out.assign(indexes[0], indexes[0] + n);
    for (long* a : indexes) delete[] a;
    return out;
}

using Rows = std::vector<std::string>;

// Every location of the file as the bytes it has in all channels, followed by its deleted mark.
Rows rowsOf(const SurveyFixture& s, CKVFileUtil& f)
{
    // The rows are taken from the stored bytes, so an altered short such as -32768 shows up even
    // where it counts as missing. g runs on across the lines, because a block holds the locations
    // of all lines one after another.
    const std::string bytes = kvtest::ReadBytes(f.GetKVFileName());
    Rows rows;
    long g = 0;
    for (int l = 0; l < int(s.lines.size()); ++l)
        for (long k = 0; k < s.lines[l].count; ++k, ++g) {
            std::string row;
            for (int c = 0; c < int(s.channels.size()); ++c) {
                const auto& ch = s.channels[c];
                const long size = SurveyFixture::ElementSize(ch.dataType) * (ch.dataType == 4 ? ch.width : 1);
                row += bytes.substr(s.BlockStart(c) + g * size, size) + "|";
            }
            rows.push_back(row + (f.IsLocMarkedToDelete(l, k) ? "x" : "-"));
        }
    return rows;
}

Rows sorted(Rows r)
{
    // Comparing sorted copies asks whether the same rows are there, duplicates included, whatever
    // order they are in.
    std::sort(r.begin(), r.end());
    return r;
}

// A file of four lines over every element type, with many equal keys, missing values, the short extremes and
// random deleted marks.
SurveyFixture randomFile(std::mt19937& rng, CKVFileUtil& f, const std::string& name)
{
    SurveyFixture s;
    const long counts[] = {23, 0, 7, 1};
    // C has 23 locations in every file, so there is something to sort; the others can be empty or
    // hold a single location. Braced initialisers are evaluated left to right, so a seed gives the
    // same file each time.
    s.lines = {{"A", counts[rng() % 4]}, {"B", counts[rng() % 4]}, {"C", 23}, {"D", counts[rng() % 4]}};
    const long total = s.TotalLocations();
    auto pick = [&](std::vector<double> from) {
        std::vector<double> v;
        for (long k = 0; k < total; ++k) v.push_back(from[rng() % from.size()]);
        return v;
    };
    s.channels = {
        numbers("f", pick({-1.5, 0, 0.5, 2, 1e30}), 0),
        numbers("d", pick({-2, -0.5, 0, 0.5, 3, 1e30, 7.25}), 1),
        numbers("i", pick({-7, 0, 3, 1e30, -2147483647}), 2),
        numbers("l", pick({5, 6, 1e30}), 3),
        texts("t", {}, 3),
        numbers("s", pick({-32768, -32767, 32766, 0, 1e30, 4}), 5),
    };
    const char* words[] = {"aa", "ab", "b", "", "ab"};
    for (long k = 0; k < total; ++k) s.channels[4].texts.push_back(words[rng() % 5]);
    EXPECT_EQ(f.SetFileName(writeFixture(s, name), SVY_READ_WRITE, nullptr), 1);
    for (int l = 0; l < int(s.lines.size()); ++l)
        for (long k = 0; k < s.lines[l].count; ++k)
            if (rng() % 5 == 0) f.MarkLocation(l, k, 1);
    return s;
}

// The sort keys of locations first..first+n-1 of a channel, comparable as the sort compares them.
std::vector<std::string> textKeys(CKVFileUtil& f, int chan, int line)
{
    long n = 0;
    char* block = nullptr;
    f.FillCharArrTotalChanData(chan, n, block, 0, line);
    std::vector<std::string> keys;
    // 3 is the width of channel t in randomFile. The block is cut by position alone, so another
    // width needs another step.
    for (long k = 0; k < n; ++k) keys.emplace_back(block + k * 3, 3);
    delete[] block;
    return keys;
}

std::vector<double> numberKeys(CKVFileUtil& f, int chan, int line)
{
    long n = 0;
    double* v = nullptr;
    f.FillDblArrTotalChanData(chan, n, v, 0, line);
    std::vector<double> keys(v, v + n);
    delete[] v;
    return keys;
}

template <class T>
bool ordered(const std::vector<T>& keys, int order)
{
    // Equal neighbours are accepted in both orders, and so are zero keys or one. An order other
    // than 1 counts as descending.
    for (std::size_t k = 1; k < keys.size(); ++k)
        if (order == 1 ? keys[k] < keys[k - 1] : keys[k] > keys[k - 1]) return false;
    return true;
}

}  // namespace

TEST(SurveySort, IndexArrays)
{
    // want[k] is the location that comes k-th, not the new place of location k: 3, 1, 2 ascending
    // gives 1, 2, 0. First keys 1.0 and 1.000001 form one run, inside which the second keys 2 and
    // 1 put location 1 before 0; with 1.0001 the first key decides and 0 stays before 1.
    struct Case {
        const char* what;
        std::vector<double> first, second;
        int order, subOrder;
        std::vector<long> want;
    } cases[] = {
        {"ascending", {3, 1, 2}, {}, 1, 1, {1, 2, 0}},
        {"descending", {3, 1, 2}, {}, -1, 1, {0, 2, 1}},
        {"missing last", {1e30, 2, -1}, {}, 1, 1, {2, 1, 0}},
        {"missing first", {1e30, 2, -1}, {}, -1, 1, {0, 1, 2}},
        {"a millionth apart is one run", {1.0, 1.000001, 0.5}, {2, 1, 0}, 1, 1, {2, 1, 0}},
        {"a ten-thousandth apart is not", {1.0, 1.0001, 0.5}, {2, 1, 0}, 1, 1, {2, 0, 1}},
        {"second descending", {4, 4, 4, 1}, {1, 3, 2, 0}, 1, -1, {3, 1, 2, 0}},
        {"second descending, first descending", {4, 4, 4, 1}, {1, 3, 2, 0}, -1, -1, {1, 2, 0, 3}},
        {"second ascending, first descending", {4, 4, 4, 1}, {1, 3, 2, 0}, -1, 1, {0, 2, 1, 3}},
        {"bad sub order leaves the runs", {4, 1}, {1, 3}, 1, 0, {1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<FixtureChannel> channels = {numbers("a", c.first)};
        if (!c.second.empty()) channels.push_back(numbers("b", c.second, 2));
        EXPECT_EQ(sortIndexes(channels, c.order, c.second.empty() ? -1 : 1, c.subOrder), c.want) << c.what;
    }
    // Descending on 1, 2, 2, 3: location 3 first and location 0 last.
    const auto d = sortIndexes({numbers("a", {1, 2, 2, 3})}, -1);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d.front(), 3);
    EXPECT_EQ(d.back(), 0);
    // Texts compare byte-wise; a text second channel orders equal numbers.
    EXPECT_EQ(sortIndexes({texts("t", {"b", "ab", "a", "B"}, 2)}, 1), (std::vector<long>{3, 2, 1, 0}));
    // Locations 0 and 2 share the number 2, and m sorts before z, so 2 comes before 0.
    EXPECT_EQ(sortIndexes({numbers("a", {2, 1, 2}), texts("t", {"z", "q", "m"}, 1)}, 1, 1, 1),
              (std::vector<long>{1, 2, 0}));
    // An order other than 1 or -1 gives nothing.
    EXPECT_TRUE(sortIndexes({numbers("a", {3, 1})}, 0).empty());
}

TEST(SurveySort, OrderedDataHelpers)
{
    long idx[] = {2, 0, 1};
    char block[] = "aaaabbbbcccc";
    char out[12];
    char* result = out;
    // Entry k of the result is item idx[k] of the source, so 2, 0, 1 puts cccc first. For text the
    // count is in characters, 12, and the 4 gives the size of one item.
    CKVFileUtil::GetOrderedData(12, idx, block, result, 4);
    EXPECT_EQ(std::string(out, 12), "ccccaaaabbbb");
    double v[] = {1.5, 2.5, 3.5}, r[3];
    double* rp = r;
    CKVFileUtil::GetOrderedData(3, idx, v, rp);
    EXPECT_EQ(std::vector<double>(r, r + 3), (std::vector<double>{3.5, 1.5, 2.5}));
    short sv[] = {-32768, 1, 2}, sr[3];
    short* srp = sr;
    CKVFileUtil::GetOrderedData(3, idx, sv, srp);
    EXPECT_EQ(sr[1], -32768);
}

TEST(SurveySort, OneLineRewritesEveryChannelAndMovesTheMarks)
{
    SurveyFixture s;
    s.lines = {{"A", 2}, {"B", 3}};
    s.channels = {numbers("x", {9, 8, 3, 1, 2}), numbers("s", {0, 0, -32768, -32767, 5}, 5),
                  texts("t", {"", "", "c", "a", "b"}, 1)};
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(s), SVY_READ_WRITE, nullptr), 1);
    // The mark sits on the value 2 of line B. The sort order there is 1, 2, 0, so the value lands
    // at location 1 and its mark has to follow it, while location 2 is unmarked again.
    f.MarkLocation(1, 2, 1);
    ASSERT_EQ(f.SortByChannel(nullptr, 0, 1, -1, 1, 1), 1);
    // Line B held 3, 1, 2: it becomes 1, 2, 3 in every channel; line A is not touched.
    SurveyFixture want = s;
    want.channels = {numbers("x", {9, 8, 1, 2, 3}), numbers("s", {0, 0, -32767, 5, -32768}, 5),
                     texts("t", {"", "", "a", "b", "c"}, 1)};
    EXPECT_EQ(kvtest::ReadBytes(f.GetKVFileName()), want.Bytes());  // the short extremes are kept as stored
    EXPECT_EQ(f.IsLocMarkedToDelete(1, 1), 1);
    EXPECT_EQ(f.IsLocMarkedToDelete(1, 2), 0);
    EXPECT_EQ(f.GetProfileLocationNum(1, 0), 3);

    // Orders other than 1 and -1 change nothing.
    EXPECT_EQ(f.SortByChannel(nullptr, 0, 2, -1, 1, -1), 0);
    EXPECT_EQ(f.SortByChannelForAll(nullptr, 0, 0, -1), 0);
    EXPECT_EQ(f.SortByChannelForAll(nullptr, 0, 1, 0), 1);  // only the whole file is sorted as one
    EXPECT_EQ(kvtest::ReadBytes(f.GetKVFileName()), want.Bytes());
    CKVFileUtil reader;
    ASSERT_EQ(reader.SetFileName(writeFixture(s, "ro.kvt"), SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(reader.SortByChannel(nullptr, 0, 1, -1, 1, -1), 0);
}

TEST(SurveySort, EveryLocationKeepsItsValuesAndMark)
{
    std::mt19937 rng(20240611);
    const int keyChannels[] = {0, 1, 2, 3, 4, 5};
    for (int round = 0; round < 12; ++round) {
        CKVFileUtil f;
        const SurveyFixture s = randomFile(rng, f, "r" + std::to_string(round) + ".kvt");
        // Twelve rounds take each channel twice, the even ones ascending and the odd ones
        // descending. Two rounds in three add a second channel in the opposite order: round 5
        // sorts by channel 5 descending and then by (5 + 2) % 6 = 1 ascending.
        const int chan = keyChannels[round % 6];
        const int order = round % 2 ? -1 : 1;
        const int subChan = round % 3 ? int((round + 2) % 6) : -1;
        const Rows before = rowsOf(s, f);
        ASSERT_EQ(f.SortByChannel(nullptr, chan, order, subChan, -order, -1), 1);
        const Rows after = rowsOf(s, f);
        long first = 0;
        // The -1 sorted every line on its own, so a location may move inside its line but not into
        // another; comparing the rows line by line catches that.
        for (int l = 0; l < int(s.lines.size()); ++l) {
            const long n = s.lines[l].count;
            const Rows b(before.begin() + first, before.begin() + first + n);
            const Rows a(after.begin() + first, after.begin() + first + n);
            EXPECT_EQ(sorted(a), sorted(b)) << "round " << round << " line " << l;
            if (chan == 4)
                EXPECT_TRUE(ordered(textKeys(f, chan, l), order)) << round;
            else
                EXPECT_TRUE(ordered(numberKeys(f, chan, l), order)) << round;
            first += n;
        }
    }
}

TEST(SurveySort, SortingTheWholeFileKeepsEveryLocation)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 6; ++round) {
        CKVFileUtil f;
        const SurveyFixture s = randomFile(rng, f, "w" + std::to_string(round) + ".kvt");
        // Over the six rounds the keys are channels 0, 1, 2, 5, 0, 1: round 3 takes the shorts in
        // place of channel 3.
        const int chan = round % 4 == 3 ? 5 : round % 4;
        const int order = round % 2 ? -1 : 1;
        const Rows before = rowsOf(s, f);
        ASSERT_EQ(f.SortByChannelForAll(nullptr, chan, order, -1), 1);
        // Locations may cross from one line to another here, so the rows are compared over the
        // whole file and the keys are read with line -1. The lines keep their counts and just get
        // other locations.
        EXPECT_EQ(sorted(rowsOf(s, f)), sorted(before)) << round;
        EXPECT_TRUE(ordered(numberKeys(f, chan, -1), order)) << round;
        for (int l = 0; l < int(s.lines.size()); ++l) EXPECT_EQ(f.GetProfileLocationNum(l, 0), s.lines[l].count);
    }
}

TEST(SurveySort, FailedSortLeavesTheFileAsItWas)
{
    std::mt19937 rng(5);
    CKVFileUtil f;
    const SurveyFixture s = randomFile(rng, f, "keep.kvt");
    const std::string bytes = kvtest::ReadBytes(f.GetKVFileName());
    // Deleted marks are not in the bytes of the file, so the rows are compared as well.
    const Rows rows = rowsOf(s, f);
    {
        // One prompt is expected from each of the two sorts, and OK answers it. The limit goes out
        // of scope with the block, before the file is read again.
        kvtest::PromptRecorder prompts;
        prompts.ExpectContaining("disk is full", IDOK);
        prompts.ExpectContaining("disk is full", IDOK);
        FileSizeLimit limit(100);  // the staged blocks do not fit
        EXPECT_EQ(f.SortByChannel(nullptr, 1, 1, -1, 1, -1), 0);
        EXPECT_EQ(f.SortByChannelForAll(nullptr, 1, -1, -1), 0);
    }
    EXPECT_EQ(kvtest::ReadBytes(f.GetKVFileName()), bytes);
    EXPECT_EQ(rowsOf(s, f), rows);
    // Nothing the failed sorts had staged may be left in the directory.
    EXPECT_EQ(filesInTestDir(), std::vector<std::string>{"keep.kvt"});
}
