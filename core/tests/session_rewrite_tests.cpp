// New survey files from a session: lines broken by a channel, lines merged, empty records inserted; each output
// read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "kv/core/FileSession.h"
#include "kv/core/PercentDialog.h"
#include "kv/core/UAC.h"
#include "kv/testing/opened_session.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/temp_dir.h"
#include "session_test_util.h"
#include "survey_test_util.h"

namespace {

using kvtest::FixtureChannel;
using kvtest::SurveyFixture;

FixtureChannel text(std::vector<std::string> texts)
{
    FixtureChannel c;
    c.name = "T";
    c.dataType = 4;
    c.width = 8;
    c.texts = std::move(texts);
    return c;
}

std::string userTmp()
{
    std::string folder;
    EXPECT_EQ(CUAC::GetUserKavrelTempDirectory(folder), 1);
    return folder;
}

}  // namespace

TEST(BreakLines, PiecesByIntegerKeyInFileOrderAndSorted)
{
    SurveyFixture f;
    f.lines = {{"A", 6}, {"B", 4}};
    f.channels = {NumericChannel("V", 5, {-32767, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                  NumericChannel("K", 1, {1, 1.9, 2, 2, 2, 1.1, -0.5, kvtest::kMissing, 3, 1}),
                  text({"a1", "a2", "a3", "a4", "a5", "a6", "b1", "b2", "b3", "b4"})};
    kvtest::OpenedSession o(f, false, "src.kvt");
    o.s.changed = TRUE;
    const std::string out = kvtest::TestPath("broken.kvt");
    ASSERT_EQ(o.s.SeparateProfiles(out, 1, 0), 1);
    // The open session keeps its unsaved edits flagged.
    EXPECT_EQ(o.s.IsFileChanged(), 1);
    {
        kvtest::SurveyReadBack r(out);
        EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"1:2", "2:3", "1:1", "0:1", "*:1", "3:1", "1:1"}));
        // A short at the edge of its range is copied as stored.
        EXPECT_EQ(r.Numbers(0)[0], -32767);
    }
    ASSERT_EQ(o.s.SeparateProfiles(out, 1, 1), 1);
    kvtest::SurveyReadBack r(out);
    EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"0:1", "1:2", "1:1", "1:1", "2:3", "3:1", "*:1"}));
    EXPECT_EQ(r.Numbers(0), (std::vector<double>{7, -32767, 2, 6, 10, 3, 4, 5, 9, 8}));
    EXPECT_EQ(r.TextBytes(2).substr(0, 16), std::string("b1      a1      "));
    // The source file is never the target.
    EXPECT_EQ(o.s.SeparateProfiles(o.path, 1, 0), 0);
    std::vector<KVProfileStruct> noLines;
    std::vector<int> noSources;
    EXPECT_EQ(o.s.MergeProfiles(o.path, noLines, noSources), 0);
}

TEST(BreakLines, DisplayOrderAndDeletedChannels)
{
    SurveyFixture f;
    f.lines = {{"A", 3}};
    f.channels = {NumericChannel("X", 1, {5, 5, 6}), NumericChannel("K", 1, {1, 2, 2})};
    kvtest::OpenedSession o(f, false, "src.kvt");
    const std::string out = kvtest::TestPath("broken.kvt");
    // A channel shown first: the copy lists N, X, K, and K is still the channel that breaks.
    o.s.InsertColumn(0, DT_DOUBLE, "N", "");
    ASSERT_EQ(o.s.SeparateProfiles(out, 1, 0), 1);
    {
        kvtest::SurveyReadBack r(out);
        EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"1:1", "2:2"}));
        ASSERT_EQ(r.f.GetChannelNumber(), 3);
        EXPECT_EQ(r.f.GetChannelName(0), "N");
        EXPECT_EQ(r.Numbers(1), (std::vector<double>{5, 5, 6}));
    }
    o.s.DeleteFileChannel(0, 1);  // the copy keeps N and K
    ASSERT_EQ(o.s.SeparateProfiles(out, 1, 0), 1);
    kvtest::SurveyReadBack r(out);
    EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"1:1", "2:2"}));
    EXPECT_EQ(r.f.GetChannelNumber(), 2);
    EXPECT_EQ(r.Numbers(1), (std::vector<double>{1, 2, 2}));
    // A deleted channel cannot break the lines.
    EXPECT_EQ(o.s.SeparateProfiles(out, 0, 0), 0);
}

TEST(BreakLines, TemporaryCopiesAreUniqueAndGoAndFailuresLeaveNothing)
{
    SurveyFixture f;
    f.lines = {{"A", 3}};
    f.channels = {NumericChannel("K", 1, {1, 2, 2})};
    kvtest::OpenedSession o(f, false, "src.kvt");
    // Files of the user that bear the names a temporary copy once had stay as they are.
    const std::string beside = kvtest::TestPath("src_temp.kvt");
    const std::string inTmp = userTmp() + "/src_temp.kvt";
    kvtest::WriteBytes(beside, "mine");
    kvtest::WriteBytes(inTmp, "mine too");
    const auto tmpBefore = EntriesOf(userTmp());
    o.s.changed = FALSE;
    ASSERT_EQ(o.s.SeparateProfiles(kvtest::TestPath("broken.kvt"), 0, 1), 1);
    EXPECT_EQ(kvtest::ReadBytes(beside), "mine");
    EXPECT_EQ(kvtest::ReadBytes(inTmp), "mine too");
    EXPECT_EQ(EntriesOf(userTmp()), tmpBefore);
    EXPECT_EQ(o.s.IsFileChanged(), 0);
    // A new file that cannot be made: 0, and neither a temporary copy nor a half-written file is left.
    const std::string nowhere = kvtest::TestPath("missing/broken.kvt");
    EXPECT_EQ(o.s.SeparateProfiles(nowhere, 0, 0), 0);
    EXPECT_EQ(EntriesOf(userTmp()), tmpBefore);
    std::vector<KVProfileStruct> lines = {{"A", 3, 0}};
    std::vector<int> sources = {0};
    EXPECT_EQ(o.s.MergeProfiles(nowhere, lines, sources), 0);
    EXPECT_FALSE(std::filesystem::exists(kvtest::TestPath("missing")));
    // The open file is as it was.
    kvtest::SurveyReadBack r(o.path);
    EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"A:3"}));
}

TEST(MergeLines, DeletedLocationsAndChannelsAreLeftOut)
{
    SurveyFixture f;
    f.lines = {{"A", 2}, {"B", 3}, {"C", 1}};
    f.channels = {NumericChannel("X", 5, {-32767, 2, 3, 4, 5, 6}), NumericChannel("Gone", 2, {0, 0, 0, 0, 0, 0}),
                  text({"a", "b", "c", "d", "e", "f"})};
    kvtest::OpenedSession o(f, false, "src.kvt");
    o.s.MarkLocation(1, 1, 1);
    o.s.DeleteFileChannel(1, 1);
    std::vector<KVProfileStruct> lines = {{"AB", 4, 0}, {"C", 1, 0}};
    std::vector<int> sources = {0, 1, 2};
    const std::string out = kvtest::TestPath("merged.kvt");
    ASSERT_EQ(o.s.MergeProfiles(out, lines, sources), 1);
    EXPECT_EQ(o.s.IsFileChanged(), 1);
    kvtest::SurveyReadBack r(out);
    EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"AB:4", "C:1"}));
    ASSERT_EQ(r.f.GetChannelNumber(), 2);
    EXPECT_EQ(r.Numbers(0), (std::vector<double>{-32767, 2, 3, 5, 6}));  // shorts as stored
    EXPECT_EQ(r.TextBytes(1), std::string("a       b       c       e       f       "));
}

TEST(InsertRecords, PlacesAndMissingBlocks)
{
    struct Case {
        int line, location, after;
        std::vector<double> expected;
        std::vector<std::string> names;
    } cases[] = {
        {0, 3, 1, {1, 2, 3, 1e30, 1e30, 4, 5, 6, 7}, {"A:7", "B:2"}},
        {0, 3, 0, {1, 2, 1e30, 1e30, 3, 4, 5, 6, 7}, {"A:7", "B:2"}},
        {0, 9, 0, {1, 2, 3, 4, 1e30, 1e30, 5, 6, 7}, {"A:7", "B:2"}},
        {0, 9, 1, {1, 2, 3, 4, 5, 1e30, 1e30, 6, 7}, {"A:7", "B:2"}},
        {0, 0, 1, {1e30, 1e30, 1, 2, 3, 4, 5, 6, 7}, {"A:7", "B:2"}},
        {1, -1, 0, {1, 2, 3, 4, 5, 6, 7, 1e30, 1e30}, {"A:5", "B:4"}},
        {-1, 2, 1, {1, 2, 1e30, 1e30, 3, 4, 5, 6, 7, 1e30, 1e30}, {"A:7", "B:4"}},
        // With every line, the place is taken in the current line (A) and is past the end of B.
        {-1, 4, 0, {1, 2, 3, 1e30, 1e30, 4, 5, 6, 7, 1e30, 1e30}, {"A:7", "B:4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " " + std::to_string(c.location) + " " + std::to_string(c.after));
        SurveyFixture f;
        f.lines = {{"A", 5}, {"B", 2}};
        f.channels = {NumericChannel("F", 0, {1, 2, 3, 4, 5, 6, 7}), NumericChannel("S", 5, {-32767, 0, 0, 0, 0, 0, 0}),
                      text({"a", "b", "c", "d", "e", "f", "g"})};
        std::vector<int> none;
        {
            kvtest::OpenedSession o(f, false, "src.kvt");
            ASSERT_EQ(o.s.AddDataRecord(c.line, c.location, 2, c.after, none), 1);
            EXPECT_EQ(o.s.IsFileChanged(), 0);
            EXPECT_EQ(o.s.SaveFile(nullptr), 0);  // the work copy is gone
        }
        kvtest::SurveyReadBack r(kvtest::TestPath("src.kvt"));
        EXPECT_EQ(r.LineCounts(), c.names);
        EXPECT_EQ(r.Numbers(0), c.expected);
        // Shorts, stored ones at the edge of the range included, are copied as stored; inserted records are
        // missing shorts and blank texts (8 characters each).
        const auto shorts = r.Numbers(1);
        const std::string t = r.TextBytes(2);
        ASSERT_EQ(shorts.size(), c.expected.size());
        ASSERT_EQ(t.size(), 8 * c.expected.size());
        for (std::size_t k = 0, stored = 0; k < c.expected.size(); ++k) {
            SCOPED_TRACE(k);
            if (c.expected[k] == 1e30) {
                EXPECT_EQ(shorts[k], 1e30);
                EXPECT_EQ(t.substr(8 * k, 8), std::string(8, ' '));
                continue;
            }
            EXPECT_EQ(shorts[k], stored == 0 ? -32767 : 0);
            EXPECT_EQ(t.substr(8 * k, 8), std::string(1, static_cast<char>('a' + stored)) + std::string(7, ' '));
            ++stored;
        }
    }
}

TEST(InsertRecords, DeletedLocationShiftsThePlaceAndReadOnlyIsRefused)
{
    SurveyFixture f;
    f.lines = {{"A", 5}};
    f.channels = {NumericChannel("D", 1, {1, 2, 3, 4, 5})};
    {
        kvtest::OpenedSession o(f, false, "src.kvt");
        o.s.MarkLocation(0, 1, 1);
        std::vector<int> none;
        ASSERT_EQ(o.s.AddDataRecord(0, 4, 1, 1, none), 1);
        kvtest::SurveyReadBack r(o.path);
        EXPECT_EQ(r.Numbers(0), (std::vector<double>{1, 3, 4, 1e30, 5}));
    }
    kvtest::OpenedSession o(f, true, "src.kvt");
    const std::string before = kvtest::ReadBytes(o.path);
    kvtest::Responder responder;
    responder.Expect("Records cannot be inserted into a file opened read-only.", IDOK);
    std::vector<int> none;
    EXPECT_EQ(o.s.AddDataRecord(0, 1, 1, 1, none), 0);
    EXPECT_EQ(kvtest::ReadBytes(o.path), before);
}

TEST(InsertRecords, ListedLinesAreTheSessionsLinesAndTheTemporaryFileIsUnique)
{
    SurveyFixture f;
    f.lines = {{"A", 2}, {"B", 2}, {"C", 2}};
    f.channels = {NumericChannel("D", 1, {1, 2, 3, 4, 5, 6})};
    kvtest::OpenedSession o(f, false, "src.kvt");
    const std::string users = userTmp() + "/Temp.kvt";
    kvtest::WriteBytes(users, "the user's own");
    // Line A goes with the compaction; the listed line 2 is C, the second line of the new file.
    o.s.MarkProfileRealIndex(0, 1);
    std::vector<int> chosen = {2};
    ASSERT_EQ(o.s.AddDataRecord(-2, 1, 1, 1, chosen), 1);
    kvtest::SurveyReadBack r(o.path);
    EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"B:2", "C:3"}));
    EXPECT_EQ(r.Numbers(0), (std::vector<double>{3, 4, 5, 1e30, 6}));
    EXPECT_EQ(kvtest::ReadBytes(users), "the user's own");
    // Nothing is left in the temporary folder but the user's file: the work copy went too.
    EXPECT_EQ(EntriesOf(userTmp()), std::vector<std::string>{"Temp.kvt"});
}

TEST(InsertRecords, RefusalsAndFailuresLeaveTheSurveyFileAsItWas)
{
    SurveyFixture f;
    f.lines = {{"A", 3}};
    f.channels = {NumericChannel("D", 1, {1, 2, 3})};
    ::chmod(kvtest::TestDir().c_str(), 0755);
    const std::string folder = kvtest::TestPath("survey");
    const std::string data = kvtest::TestPath("data");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(data);
    GiveToUnprivileged(folder);
    GiveToUnprivileged(data);
    const std::string path = f.Write(folder + "/src.kvt");
    GiveToUnprivileged(path);
    const std::string original = kvtest::ReadBytes(path);
    std::string afterFailures;
    const std::string got = RunAsUnprivileged([&] {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        CPercentDialog::SetMaker([] { return std::unique_ptr<CPercentDialog>(); });
        std::ostringstream out;
        kvtest::Responder prompts;
        CFileSession s;
        std::string p = path;
        out << s.Open(OSM_OPEN, nullptr, p, 0);
        s.MarkLocation(0, 1, 1);
        std::vector<int> none;
        // A survey file the user may not write.
        ::chmod(path.c_str(), 0444);
        ::chmod(folder.c_str(), 0555);
        prompts.Expect(path + " couldn't be open", IDOK);
        out << " " << s.AddDataRecord(0, 1, 1, 1, none);
        ::chmod(folder.c_str(), 0755);
        ::chmod(path.c_str(), 0644);
        // No temporary file can be made: the compaction does not start.
        std::string tmp;
        CUAC::GetUserKavrelTempDirectory(tmp);
        ::chmod(tmp.c_str(), 0555);
        prompts.Expect("The temporary file for the inserted records could not be made.", IDOK);
        out << " " << s.AddDataRecord(0, 1, 1, 1, none);
        ::chmod(tmp.c_str(), 0755);
        out << " " << (kvtest::ReadBytes(path) == original);
        // The session went on with its marks: the deleted location is left out of the file written now.
        out << " " << s.AddDataRecord(0, 1, 1, 1, none) << " " << prompts.Done();
        return out.str();
    });
    EXPECT_EQ(got, "1 0 0 1 1 1");
    kvtest::SurveyReadBack r(path);
    EXPECT_EQ(r.Numbers(0), (std::vector<double>{1, 1e30, 3}));
}

TEST(InsertRecords, AFullDiskInAnyStepLeavesTheSurveyFileAsItWas)
{
    // The new survey file is bigger than the compacted copy by the inserted records, so a limit between the two
    // sizes lets the compaction and its copy through and stops the survey file's rewrite; a smaller one stops the
    // compaction itself.
    SurveyFixture f;
    f.lines = {{"A", 400}, {"B", 400}};
    std::vector<double> values(800);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = double(k);
    f.channels = {NumericChannel("D", 1, values)};
    const std::size_t compacted = f.Bytes().size();
    struct Case {
        const char* what;
        rlim_t limit;
        const char* message;  // part of the one message shown
    } cases[] = {
        {"compaction", rlim_t(compacted / 2), "File could not be saved"},
        {"rewrite", rlim_t(compacted + 4 * 8), "The disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::OpenedSession o(f, false, "src.kvt");
        const std::string original = kvtest::ReadBytes(o.path);
        std::vector<int> none;
        {
            kvtest::Responder prompts;
            prompts.ExpectContaining(c.message, IDOK);
            FileSizeLimit limit(c.limit);
            EXPECT_EQ(o.s.AddDataRecord(0, 10, 100, 1, none), 0);
        }
        EXPECT_EQ(kvtest::ReadBytes(o.path), original);
        // The session goes on: with room again the same insert goes through.
        ASSERT_EQ(o.s.AddDataRecord(0, 10, 100, 1, none), 1);
        kvtest::SurveyReadBack r(o.path);
        EXPECT_EQ(r.LineCounts(), (std::vector<std::string>{"A:500", "B:400"}));
        const std::vector<double> v = r.Numbers(0);
        ASSERT_EQ(v.size(), 900u);
        EXPECT_EQ(v[9], 9);
        EXPECT_EQ(v[10], 1e30);
        EXPECT_EQ(v[109], 1e30);
        EXPECT_EQ(v[110], 10);
        EXPECT_EQ(v[899], 799);
    }
}
