// The union of two survey files by their base channels, run on a worker thread: merge codes, result lines and
// channels, gap filling, the order check, line pairs, cancel and a failing write.
#include <gtest/gtest.h>

#include <cstdio>

#include "kv/testing/file_limit.h"
#include "merge_fixture.h"

using lotest::M;
using lotest::Num;
using lotest::Text;

namespace {

// One union run with its files, window and cancel flag. The engine keeps raw pointers to members
// of this object, so it has to stay in place, neither copied nor moved, until the run is over. A
// test changes the engine's settings between construction and Run().
struct UnionRun {
    UnionRun(const std::string& path1, const std::string& path2, int base1 = 0, int base2 = 0)
        : resultPath(kvtest::TestPath("union.kvt"))
    {
        // A constructor cannot use the ASSERT macros, because they return from the function. A
        // failed open is therefore recorded and the test carries on.
        EXPECT_TRUE(f1.SetFileName(path1, SVY_READ_ONLY, nullptr));
        EXPECT_TRUE(f2.SetFileName(path2, SVY_READ_ONLY, nullptr));
        EXPECT_TRUE(out.SetFileName(resultPath, SVY_CREATE, nullptr));
        e.m_mode = MM_UNION;
        e.m_file1 = &f1;
        e.m_file2 = &f2;
        e.m_result = &out;
        e.m_base1 = base1;
        e.m_base2 = base2;
        e.m_cancel = &cancel;
        e.m_precision = 6;
    }
    ~UnionRun()
    {
        // Several tests build one run after another under the same file names, so each run lets go
        // of its files before the next one writes its own.
        f1.CloseCurFile();
        f2.CloseCurFile();
        out.CloseCurFile();
    }
    // The worker has been joined when this returns, so a test can read m_codes and m_failure
    // without locking.
    lotest::Outcome Run() { return lotest::RunOnWorker(e, window); }
    std::string resultPath;
    CKVFileUtil f1, f2, out;
    std::atomic<int> cancel{0};
    lotest::MergeWindow window;
    // Declared last, so it is destroyed before the files, flag and window it points to. The window
    // handle stays null because RunOnWorker sets m_window to the recording window.
    CMergeEngine e{static_cast<HWND>(nullptr)};
};

std::string example1()
{
    return lotest::Write1("f1.kvt", {Num("X", 1, {1, 3, 5}), Num("A", 0, {10, 30, 50})});
}
std::string example2()
{
    return lotest::Write1("f2.kvt", {Num("T", 1, {2, 3, 4}), Num("B", 2, {200, 300, 400})});
}

}  // namespace

TEST(UnionMerge, TheExampleWithAndWithoutInterpolation)
{
    for (bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        UnionRun u(example1(), example2());
        u.e.m_interpolate = interpolate;
        const lotest::Outcome o = u.Run();
        EXPECT_EQ(o.last, "DONE");
        // 0 marks a record from file 1 only, 1 from file 2 only and 2 from both. Here only X = 3
        // is in both bases, so it gives the single 2 in the middle.
        EXPECT_EQ(u.e.m_codes, (std::vector<MergeCode>{0, 1, 2, 1, 0}));
        // Progress: the base, then each channel with its share of all channels of both files.
        const std::vector<std::string> sent = {"X", "File 1: A", "25", "File 2: B", "50"};
        // The two files hold four channels in all, so finishing A gives 25 and finishing B gives
        // 50. The run still ends with DONE without reaching 100.
        EXPECT_EQ(o.texts, sent);
        kvtest::SurveyReadBack s(u.resultPath);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.Lines(), (std::vector<std::pair<std::string, long>>{{"LINE1", 5}}));
        ASSERT_EQ(s.f.GetChannelNumber(), 3);
        EXPECT_EQ(s.f.GetChannelName(2), "B");
        EXPECT_EQ(s.f.GetChannelDataType(1), DT_FLOAT);
        EXPECT_EQ(s.f.GetChannelDataType(2), DT_INT);
        EXPECT_EQ(s.Numbers("X"), (std::vector<double>{1, 2, 3, 4, 5}));
        // At X = 2, A lies halfway between 10 and 30 and becomes 20. B has no value on the outer
        // side of X = 1 or X = 5, so its ends stay missing even with interpolation on.
        if (interpolate)
            EXPECT_EQ(s.Numbers("A"), (std::vector<double>{10, 20, 30, 40, 50}));
        else
            EXPECT_EQ(s.Numbers("A"), (std::vector<double>{10, M, 30, M, 50}));
        EXPECT_EQ(s.Numbers("B"), (std::vector<double>{M, 200, 300, 400, M}));
    }
}

TEST(UnionMerge, PrecisionZeroJoinsValuesWithinOne)
{
    UnionRun u(lotest::Write1("f1.kvt", {Num("X", 1, {1, 2.0, 5})}), lotest::Write1("f2.kvt", {Num("X", 1, {2.9, 6})}));
    u.e.m_precision = 0;
    EXPECT_EQ(u.Run().last, "DONE");
    // 5 and 6 differ by exactly the tolerance: two records.
    EXPECT_EQ(u.e.m_codes, (std::vector<MergeCode>{0, 2, 0, 1}));
    kvtest::SurveyReadBack s(u.resultPath);
    EXPECT_EQ(s.Numbers("X"), (std::vector<double>{1, 2, 5, 6}));
}

TEST(UnionMerge, BasesNotOrderedAlikeWriteNothing)
{
    const struct {
        const char* what;
        std::vector<double> b1, b2;
    } cases[] = {
        {"ascending against descending", {1, 2, 3}, {3, 2, 1}},    {"last equal to first", {1, 2, 1}, {1, 2, 3}},
        {"a step against the direction", {1, 3, 2, 4}, {1, 2, 3}}, {"a missing value inside", {1, M, 3}, {1, 2, 3}},
        {"every base value missing", {M, M, M}, {1, 2, 3}},        {"an empty base", {}, {1, 2}},
    };
    // Apart from the first case, file 2's base is in order by itself, so the refusal comes from
    // file 1's base. In the first case both are in order but run in opposite directions.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnionRun u(lotest::Write1("f1.kvt", {Num("X", 1, c.b1)}), lotest::Write1("f2.kvt", {Num("X", 1, c.b2)}));
        const lotest::Outcome o = u.Run();
        // Comparing the whole keyword list also shows that no progress was reported before the
        // refusal and no DONE followed it.
        EXPECT_EQ(o.keywords, std::vector<std::string>{"NO_ORDER"});
        // Closed before the bytes are read, so that output held back until closing would show up
        // too. The destructor then closes it a second time.
        u.out.CloseCurFile();
        EXPECT_EQ(kvtest::ReadBytes(u.resultPath), "");
    }
    // A text base is never in order.
    UnionRun t(lotest::Write1("f1.kvt", {Text("S", 2, {"a", "b"})}), lotest::Write1("f2.kvt", {Text("S", 2, {"c"})}));
    EXPECT_EQ(t.Run().keywords, std::vector<std::string>{"NO_ORDER"});
}

TEST(UnionMerge, TwoDescendingFilesGiveOneDescendingSequence)
{
    UnionRun u(lotest::Write1("f1.kvt", {Num("X", 1, {9, 5, 1}), Num("A", 1, {90, 50, 10})}),
               lotest::Write1("f2.kvt", {Num("X", 1, {8, 5, 0})}));
    EXPECT_EQ(u.Run().last, "DONE");
    kvtest::SurveyReadBack s(u.resultPath);
    // 5 is in both files and appears once. File 2 has nothing but its base, so A is missing at 8
    // and 0.
    EXPECT_EQ(s.Numbers("X"), (std::vector<double>{9, 8, 5, 1, 0}));
    EXPECT_EQ(s.Numbers("A"), (std::vector<double>{90, M, 50, 10, M}));
}

// The split size counts merged records, not those of one file. Exactly 100 records must not leave
// an empty LINE2 behind, and 101 must put the one left over in a line of its own.
TEST(UnionMerge, SplitsTheResultIntoLinesOfNRecords)
{
    const struct {
        long records;
        std::vector<std::pair<std::string, long>> lines;
    } cases[] = {
        {250, {{"LINE1", 100}, {"LINE2", 100}, {"LINE3", 50}}},
        {100, {{"LINE1", 100}}},
        {101, {{"LINE1", 100}, {"LINE2", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        std::vector<double> odd, even;
        // Even numbers go to file 1 and odd ones to file 2, so the bases interleave without a
        // common value and the result has exactly c.records records.
        for (long k = 0; k < c.records; ++k) (k % 2 ? odd : even).push_back(double(k));
        UnionRun u(lotest::Write1("f1.kvt", {Num("X", 1, even)}), lotest::Write1("f2.kvt", {Num("X", 1, odd)}));
        u.e.m_keepOneLine = false;
        u.e.m_lineBounds = 0;
        u.e.m_splitSize = 100;
        EXPECT_EQ(u.Run().last, "DONE");
        kvtest::SurveyReadBack s(u.resultPath);
        EXPECT_EQ(s.Lines(), c.lines);
        EXPECT_EQ(long(s.Numbers("X").size()), c.records);
    }
}

TEST(UnionMerge, KeepsTheBoundsOfFile1Lines)
{
    // File 1: lines of 3, 0 and 2 records; file 2 has records before, between and after them.
    const std::string p1 = lotest::Write("f1.kvt", {{"A", 3}, {"E", 0}, {"B", 2}},
                                         {Num("X", 1, {10, 20, 30, 50, 60}), Num("V", 3, {1, 2, 3, 5, 6})});
    const std::string p2 = lotest::Write1("f2.kvt",
                                          {Num("X", 1, {5, 25, 40, 55, 70}), Num("W", 1, {0.5, 2.5, 4, 5.5, 7})});
    UnionRun u(p1, p2);
    u.e.m_keepOneLine = false;
    u.e.m_lineBounds = 1;
    EXPECT_EQ(u.Run().last, "DONE");
    kvtest::SurveyReadBack s(u.resultPath);
    // The file-2 record before file 1's first is not written; each of the others is in exactly one line.
    EXPECT_EQ(s.Lines(), (std::vector<std::pair<std::string, long>>{{"A", 5}, {"E", 0}, {"B", 4}}));
    // Line A runs from 10 up to the record before 50, so it takes in 25 and also 40 from the gap
    // between the lines. B takes 55 and the trailing 70. Only 5 is dropped, and its W value 0.5
    // goes with it.
    EXPECT_EQ(s.Numbers("X"), (std::vector<double>{10, 20, 25, 30, 40, 50, 55, 60, 70}));
    EXPECT_EQ(s.Numbers("V"), (std::vector<double>{1, 2, M, 3, M, 5, M, 6, M}));
    EXPECT_EQ(s.Numbers("W"), (std::vector<double>{M, M, 2.5, M, 4, M, 5.5, M, 7}));
}

TEST(UnionMerge, ValuesThatTheirTypeCannotHoldAreStoredMissing)
{
    // File 1's base is short: a file-2 base value of 70000 gives 32767 (not 4464); the int channel's gap filled
    // between two values truncates toward zero.
    UnionRun u(lotest::Write1("f1.kvt", {Num("X", 5, {1, 3}), Num("I", 2, {10, 11})}),
               lotest::Write1("f2.kvt", {Num("X", 1, {2, 70000})}));
    u.e.m_interpolate = true;
    EXPECT_EQ(u.Run().last, "DONE");
    kvtest::SurveyReadBack s(u.resultPath);
    // The result's X keeps file 1's short type, and the 32767 stored for 70000 reads back as
    // missing.
    EXPECT_EQ(s.Numbers("X"), (std::vector<double>{1, 2, 3, M}));
    // Halfway between 10 and 11 is 10.5, stored as 10. The last record has no file 1 value after
    // it, so there is nothing to interpolate towards.
    EXPECT_EQ(s.Numbers("I"), (std::vector<double>{10, 10, 11, M}));
}

TEST(UnionMerge, TextChannelsTakeTheirRecordsOrBlanks)
{
    UnionRun u(lotest::Write1("f1.kvt", {Num("X", 1, {1, 3}), Text("S", 3, {"abc", "def"})}),
               lotest::Write1("f2.kvt", {Num("X", 1, {2, 3}), Text("T", 2, {"xy", "zw"})}));
    EXPECT_EQ(u.Run().last, "DONE");
    kvtest::SurveyReadBack s(u.resultPath);
    // A gap in a text channel is blanks to the channel's full width, three for S and two for T.
    EXPECT_EQ(s.Texts("S"), (std::vector<std::string>{"abc", "   ", "def"}));
    EXPECT_EQ(s.Texts("T"), (std::vector<std::string>{"  ", "xy", "zw"}));
}

TEST(UnionMerge, LinePairsMergeLineByLine)
{
    // File 1 lines P (ascending), Q (descending), R (one record: never in order); file 2 lines Q, P, S.
    const std::string p1 = lotest::Write("f1.kvt", {{"P", 2}, {"Q", 2}, {"R", 1}},
                                         {Num("X", 1, {1, 3, 9, 7, 4}), Num("A", 1, {10, 30, 90, 70, 5})});
    const std::string p2 = lotest::Write("f2.kvt", {{"Q", 2}, {"P", 2}, {"S", 1}},
                                         {Num("X", 1, {8, 6, 2, 4, 1}), Num("B", 1, {80, 60, 20, 40, 11})});
    for (bool oneLine : {false, true}) {
        SCOPED_TRACE(oneLine);
        UnionRun u(p1, p2);
        // Indexed by file 1's line number counted from 1, with file 2's line index counted from 0
        // as the value: P goes to index 1, Q to index 0, and R has no partner. The engine holds
        // only a pointer, so the table must outlive Run().
        const LineLinkTable links = {-1, 1, 0, -1};
        u.e.m_linePairs = true;
        u.e.m_links = &links;
        u.e.m_keepOneLine = oneLine;
        u.e.m_interpolate = true;
        EXPECT_EQ(u.Run().last, "DONE");
        kvtest::SurveyReadBack s(u.resultPath);
        if (oneLine)
            EXPECT_EQ(s.Lines(), (std::vector<std::pair<std::string, long>>{{"LINE1", 8}}));
        else
            EXPECT_EQ(s.Lines(), (std::vector<std::pair<std::string, long>>{{"P", 4}, {"Q", 4}}));
        // The lines follow file 1's order, and each pair keeps its own direction: 1 to 4 rising,
        // then 9 to 6 falling. The unpaired R and S add no records.
        EXPECT_EQ(s.Numbers("X"), (std::vector<double>{1, 2, 3, 4, 9, 8, 7, 6}));
        // Gaps are filled within each pair, never across two.
        EXPECT_EQ(s.Numbers("A"), (std::vector<double>{10, 20, 30, M, 90, 80, 70, M}));
        EXPECT_EQ(s.Numbers("B"), (std::vector<double>{M, 20, 30, 40, M, 80, 70, 60}));
    }
    // No pair in order: nothing is written.
    UnionRun none(lotest::Write("f1.kvt", {{"P", 2}}, {Num("X", 1, {1, 1})}), p2);
    const LineLinkTable links = {-1, 1};
    none.e.m_linePairs = true;
    none.e.m_links = &links;
    EXPECT_EQ(none.Run().keywords, std::vector<std::string>{"NO_ORDER"});
}

TEST(UnionMerge, ExitBetweenChannelsEndsTerminated)
{
    UnionRun u(lotest::Write1("f1.kvt", {Num("X", 1, {1, 3}), Num("A", 1, {1, 2}), Num("C", 1, {1, 2})}),
               lotest::Write1("f2.kvt", {Num("X", 1, {2, 4}), Num("B", 1, {5, 6})}));
    u.window.cancel = &u.cancel;
    // The first MESSAGE announces the base X, the second channel A.
    u.window.cancelAtMessage = 2;  // while "File 1: A" is being written
    const lotest::Outcome o = u.Run();
    EXPECT_EQ(o.last, "TERMINATED");
    // A is still finished and reported as 20, one of five channels. The flag takes effect before C
    // is announced.
    EXPECT_EQ(o.texts, (std::vector<std::string>{"X", "File 1: A", "20"}));
}

TEST(UnionMerge, AFailedWriteEndsTerminatedWithTheCause)
{
    std::vector<double> x1, x2;
    for (int k = 0; k < 20000; ++k) (k % 2 ? x2 : x1).push_back(k);
    UnionRun u(lotest::Write1("f1.kvt", {Num("X", 1, x1), Num("A", 1, x1)}),
               lotest::Write1("f2.kvt", {Num("X", 1, x2)}));
    lotest::Outcome o;
    {
        // Set only after the inputs are written and opened, so it can hit nothing but the run
        // itself. The block ends it before the results are checked.
        kvtest::FileSizeLimit limit(100000);
        o = u.Run();
    }
    EXPECT_EQ(o.last, "TERMINATED");
    // A cancelled run ends with the same keyword, so the failure text is what tells that a write
    // went wrong.
    EXPECT_FALSE(u.e.m_failure.empty());
}
