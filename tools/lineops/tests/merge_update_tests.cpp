// The update of file 1 from file 2 by a base channel, run on a worker thread over file 1's work copy: matching
// within the precision, the three modes, new channels, interpolation between the nearest keys, the search of
// every line or of the linked one, text keys, cancel.
#include <gtest/gtest.h>

#include "merge_fixture.h"

using lotest::M;
using lotest::Num;
using lotest::Text;

namespace {

// Runs the update of one small survey file from another and compares what was stored with
// hand-worked values. A test writes two fixture files, opens them through this struct, sets
// columns and options, and calls Run, which works on a worker thread and then saves and closes
// file 1. The engine holds pointers to the files, the cancel flag, the column list and the link
// table, so changes made to these after construction still reach it. Run closes file 1, so an
// object serves for one run, and results are read from the saved copy afterwards.
struct UpdateRun {
    UpdateRun(const std::string& work, const std::string& path2)
        : workPath(work), savedPath(kvtest::TestPath("saved.kvt"))
    {
        EXPECT_TRUE(f1.SetFileName(work, SVY_READ_WRITE, nullptr));
        EXPECT_TRUE(f2.SetFileName(path2, SVY_READ_ONLY, nullptr));
        e.m_mode = MM_UPDATE;
        e.m_file1 = &f1;
        e.m_file2 = &f2;
        e.m_cancel = &cancel;
        // The default for tests whose keys match exactly or not at all; the precision test sets
        // its own value before Run.
        e.m_precision = 6;
        e.m_columns = &columns;
        e.m_links = &links;
    }
    ~UpdateRun()
    {
        f1.CloseCurFile();
        f2.CloseCurFile();
    }
    // Runs, then writes file 1 anew from the work copy (as the dialog does after "DONE") for reading back.
    std::string Run()
    {
        const lotest::Outcome o = lotest::RunOnWorker(e, window);
        // A cancelled run writes no saved file, so a test of "TERMINATED" has to look at the work
        // copy itself.
        if (o.last == "DONE") EXPECT_TRUE(f1.SaveFile(savedPath, nullptr));
        f1.CloseCurFile();
        EXPECT_EQ(o.keywords.size(), 1u) << "the update sends no progress";
        return o.last;
    }
    std::string workPath, savedPath;
    CKVFileUtil f1, f2;
    // Atomic because the engine reads it on the worker thread while the test thread owns it.
    std::atomic<int> cancel{0};
    std::vector<UpdateColumn> columns;
    LineLinkTable links;
    lotest::MergeWindow window;
    // Declared last, so it is destroyed first, while the members its pointers refer to still
    // exist.
    CMergeEngine e{static_cast<HWND>(nullptr)};
};

}  // namespace

TEST(UpdateMerge, TheModesOnPresentAndMissingValues)
{
    const struct {
        const char* what;
        int target;  // -1 a new channel
        int mode;
        std::vector<double> c;
    } cases[] = {
        {"Replace", 1, UPD_REPLACE, {20, 20, M}},
        {"Average", 1, UPD_AVERAGE, {15, 20, 10}},
        {"Replace NO DATA", 1, UPD_REPLACE_NO_DATA, {10, 20, 10}},
        {"new channel", -1, UPD_NEW_CHANNEL, {20, 20, M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateRun u(lotest::Write1("f1.kvt", {Num("X", 1, {1, 2, 3}), Num("C", 1, {10, M, 10})}),
                    lotest::Write1("f2.kvt", {Num("X", 1, {3, 1, 2}), Num("U", 1, {M, 20, 20})}));
        // File 2 gives 20 for keys 1 and 2 and M for key 3, against old values 10, M, 10. Replace
        // copies even the missing value; Average gives (10 + 20) / 2 = 15 and, where one side is
        // missing, takes the other; Replace NO DATA fills only the M at key 2.
        u.columns = {{c.target, 1, c.mode}};
        EXPECT_EQ(u.Run(), "DONE");
        kvtest::SurveyReadBack s(u.savedPath);
        // A new channel is looked up by the name of its source, U.
        EXPECT_EQ(s.Numbers(c.target < 0 ? "U" : "C"), c.c);
        if (c.target >= 0) EXPECT_EQ(s.f.GetChannelNumber(), 2);
    }
}

TEST(UpdateMerge, MatchesWithinThePrecision)
{
    UpdateRun u(lotest::Write1("f1.kvt", {Num("X", 1, {1.0, 5.0}), Num("C", 1, {M, M})}),
                lotest::Write1("f2.kvt", {Num("X", 1, {1.004, 5.02}), Num("U", 1, {7, 8})}));
    // At precision 2 the gap of 0.004 between 1.0 and 1.004 still matches, while the 0.02 between
    // 5.0 and 5.02 does not, so the second record stays missing.
    u.e.m_precision = 2;
    u.columns = {{1, 1, UPD_REPLACE}};
    EXPECT_EQ(u.Run(), "DONE");
    kvtest::SurveyReadBack s(u.savedPath);
    EXPECT_EQ(s.Numbers("C"), (std::vector<double>{7, M}));
}

TEST(UpdateMerge, IntegerTargetsTruncateAndRefuseWhatTheyCannotHold)
{
    UpdateRun u(lotest::Write1("f1.kvt",
                               {Num("X", 1, {1, 2, 3, 4}), Num("I", 2, {0, 0, 0, 0}), Num("S", 5, {0, 0, 0, 0})}),
                lotest::Write1("f2.kvt", {Num("X", 1, {1, 2, 3, 4}), Num("U", 1, {7.9, M, 70000, -7.9})}));
    u.columns = {{1, 1, UPD_REPLACE}, {2, 1, UPD_REPLACE}};
    EXPECT_EQ(u.Run(), "DONE");
    kvtest::SurveyReadBack s(u.savedPath);
    // Truncation goes toward zero: 7.9 becomes 7 and -7.9 becomes -7, not -8.
    EXPECT_EQ(s.Numbers("I"), (std::vector<double>{7, M, 70000, -7}));
    // 70000 is above the short limit of 32767, so it is stored as missing rather than wrapped.
    EXPECT_EQ(s.Numbers("S"), (std::vector<double>{7, M, M, -7}));
    float f;
    double d;
    int i;
    std::int32_t l;
    std::string t;
    DataType type;
    // Reads the refused record raw, since Numbers shows only M: the stored value is 32767, the
    // missing marker of a short.
    s.f.GetData(2, 0, 2, f, d, i, l, t, type);
    EXPECT_EQ(i, 32767);
}

TEST(UpdateMerge, InterpolatesBetweenTheNearestKeys)
{
    // Sorted, the first case has keys 0, 10, 20, 30. 15 lies halfway between 10 and 20 and gets
    // 150; 5 and 25 fall in the first and last intervals and stay missing; 10 is an exact match.
    // With just two keys the slope of 10 per unit is carried outside them, so 15 gives 150 and -5
    // gives -50.
    const struct {
        const char* what;
        std::vector<double> keys, values;
        std::vector<double> x, expected;
    } cases[] = {
        // Keys in no particular order in the file: the update sorts them.
        {"inside the line", {20, 0, 30, 10}, {200, 0, 300, 100}, {15, 5, 25, 10}, {150, M, M, 100}},
        {"two records extend their trend", {0, 10}, {0, 100}, {15, -5}, {150, -50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool interpolate : {true, false}) {
            UpdateRun u(lotest::Write1("f1.kvt", {Num("X", 1, c.x), Num("C", 1, std::vector<double>(c.x.size(), M))}),
                        lotest::Write1("f2.kvt", {Num("K", 1, c.keys), Num("U", 1, c.values)}));
            u.e.m_interpolateNotFound = interpolate;
            u.columns = {{1, 1, UPD_REPLACE}};
            EXPECT_EQ(u.Run(), "DONE");
            kvtest::SurveyReadBack s(u.savedPath);
            std::vector<double> want = c.expected;
            // Without interpolation only an exact key counts, which is x = 10 in the four-key
            // case; the two-key case has none.
            if (!interpolate)
                for (std::size_t k = 0; k < want.size(); ++k)
                    if (c.x[k] != 10 || c.keys.size() != 4) want[k] = M;
            EXPECT_EQ(s.Numbers("C"), want) << interpolate;
        }
    }
    // A missing value at either key of the bracket leaves the record as it is.
    UpdateRun u(lotest::Write1("f1.kvt", {Num("X", 1, {15}), Num("C", 1, {1})}),
                lotest::Write1("f2.kvt", {Num("K", 1, {0, 10, 20, 30}), Num("U", 1, {0, M, 200, 300})}));
    // 15 falls between key 10, whose value is missing, and key 20, so the old value 1 must
    // survive.
    u.e.m_interpolateNotFound = true;
    u.columns = {{1, 1, UPD_REPLACE}};
    EXPECT_EQ(u.Run(), "DONE");
    kvtest::SurveyReadBack s(u.savedPath);
    EXPECT_EQ(s.Numbers("C"), std::vector<double>{1});
}

TEST(UpdateMerge, AllLinesStopsAtTheFirstLineThatBracketsTheKey)
{
    // Line 1 brackets 15 between 10 and 20; line 2 holds 15 exactly but is not looked at.
    const std::string p2 = lotest::Write("f2.kvt", {{"L1", 4}, {"L2", 1}},
                                         {Num("K", 1, {0, 10, 20, 30, 15}), Num("U", 1, {0, 100, 200, 300, 999})});
    for (bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        UpdateRun u(lotest::Write1("f1.kvt", {Num("X", 1, {15, 30}), Num("C", 1, {M, M})}), p2);
        u.e.m_interpolateNotFound = interpolate;
        u.columns = {{1, 1, UPD_REPLACE}};
        EXPECT_EQ(u.Run(), "DONE");
        kvtest::SurveyReadBack s(u.savedPath);
        EXPECT_EQ(s.Numbers("C"), (std::vector<double>{interpolate ? 150 : M, 300}));
    }
}

TEST(UpdateMerge, RespectiveLinesSearchOnlyTheLinkedLine)
{
    const std::string p1 = lotest::Write("f1.kvt", {{"A", 1}, {"B", 1}}, {Num("X", 1, {1, 1}), Num("C", 1, {M, M})});
    const std::string p2 = lotest::Write("f2.kvt", {{"P", 1}, {"Q", 1}}, {Num("X", 1, {1, 1}), Num("U", 1, {10, 20})});
    UpdateRun u(p1, p2);
    // Indexed by file 1's line, giving the line of file 2: A takes from Q and B from P. Both lines
    // share key 1, so a search of every line could not yield 20 and 10.
    u.links = {1, 0};
    u.columns = {{1, 1, UPD_REPLACE}};
    EXPECT_EQ(u.Run(), "DONE");
    kvtest::SurveyReadBack s(u.savedPath);
    EXPECT_EQ(s.Numbers("C"), (std::vector<double>{20, 10}));
}

TEST(UpdateMerge, TwoColumnsOnOneTargetWorkOneAfterTheOther)
{
    UpdateRun u(lotest::Write1("f1.kvt", {Num("X", 1, {1, 2}), Num("C", 1, {M, M})}),
                lotest::Write1("f2.kvt", {Num("X", 1, {1, 2}), Num("U", 1, {10, 20}), Num("V", 1, {30, M})}));
    // The second column averages with the result of the first: (10 + 30) / 2 = 20, and the missing
    // V leaves 20 alone. Starting from the original M would give 30 and M instead.
    u.columns = {{1, 1, UPD_REPLACE}, {1, 2, UPD_AVERAGE}};
    EXPECT_EQ(u.Run(), "DONE");
    kvtest::SurveyReadBack s(u.savedPath);
    EXPECT_EQ(s.Numbers("C"), (std::vector<double>{20, 20}));
}

TEST(UpdateMerge, TextKeysArePaddedAndCaseSensitive)
{
    UpdateRun u(lotest::Write1("f1.kvt",
                               {Text("S", 2, {"AB", "ab", "CD"}), Num("C", 1, {M, M, M}), Text("T", 5, {"", "", ""})}),
                lotest::Write1("f2.kvt",
                               {Text("S", 4, {"CD", "AB"}), Num("U", 1, {4, 5}), Text("N", 3, {"xyz", "uvw"})}));
    // The key widths differ, 2 against 4, so "AB" matches only once padding is allowed for; "ab"
    // finds nothing.
    u.columns = {{1, 1, UPD_REPLACE}, {2, 2, UPD_REPLACE}, {-1, 2, UPD_NEW_CHANNEL}};
    EXPECT_EQ(u.Run(), "DONE");
    kvtest::SurveyReadBack s(u.savedPath);
    EXPECT_EQ(s.Numbers("C"), (std::vector<double>{5, M, 4}));
    // Copied text is padded with blanks to the target's width of 5, and the unmatched record stays
    // blank.
    EXPECT_EQ(s.Texts("T"), (std::vector<std::string>{"uvw  ", "     ", "xyz  "}));
    EXPECT_EQ(s.Texts("N"), (std::vector<std::string>{"uvw", "   ", "xyz"}));
}

TEST(UpdateMerge, ANewChannelCopiesTheSourceHeader)
{
    kvtest::FixtureChannel u2 = Num("Time", 1, {12.5, 13});
    u2.units = "h";
    u2.decimals = 3;
    u2.displayFormat = 2;
    u2.templateFormat = 1;
    UpdateRun u(lotest::Write1("f1.kvt", {Num("X", 1, {1, 2})}), lotest::Write1("f2.kvt", {Num("X", 1, {5, 2}), u2}));
    u.columns = {{-1, 1, UPD_NEW_CHANNEL}};
    EXPECT_EQ(u.Run(), "DONE");
    kvtest::SurveyReadBack s(u.savedPath);
    const int c = s.Channel("Time");
    // Must stop the test on failure, because c is the index for the header checks below.
    ASSERT_EQ(c, 1);
    EXPECT_EQ(s.f.GetChannelUnits(c), "h");
    EXPECT_EQ(s.f.GetChannelDataType(c), DT_DOUBLE);
    EXPECT_EQ(s.f.GetChannelNumDecPlaces(c), 3);
    EXPECT_EQ(s.f.GetChannelDisplayFormat(c), 2);
    EXPECT_EQ(s.f.GetChannelTemplateFormat(c), 1);
    // Key 1 has no partner in file 2 and reads as missing; 13 belongs to key 2, while 12.5 belongs
    // to the unused key 5.
    EXPECT_EQ(s.Numbers("Time"), (std::vector<double>{M, 13}));
}

TEST(UpdateMerge, ACancelBeforeTheNextColumnOrLineLeavesTheWorkCopyAsItWas)
{
    const std::string p1 = lotest::Write1("f1.kvt", {Num("X", 1, {1, 2}), Num("C", 1, {M, M})});
    // Taken before UpdateRun opens the file for writing, so the comparison covers the whole run.
    const std::string before = kvtest::ReadBytes(p1);
    UpdateRun u(p1, lotest::Write1("f2.kvt", {Num("X", 1, {1, 2}), Num("U", 1, {10, 20})}));
    u.columns = {{1, 1, UPD_REPLACE}, {-1, 1, UPD_NEW_CHANNEL}};
    // Set before the worker starts, so neither the replacement in C nor the new channel may leave
    // a trace in the bytes.
    u.cancel = 1;
    EXPECT_EQ(u.Run(), "TERMINATED");
    EXPECT_EQ(kvtest::ReadBytes(p1), before);
}
