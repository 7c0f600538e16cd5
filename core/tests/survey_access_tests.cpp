// The survey file object: open modes, header accessors, display order, marks and line edits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "survey_test_util.h"

using kvtest::SurveyFixture;

namespace {
// Turns the all-types survey into one with lines of 10, 2 and 0 locations. The line visibility,
// location count and split tests below take their expected numbers from these sizes.
SurveyFixture tenAndTwo()
{
    SurveyFixture s = kvtest::AllTypesFixture();
    s.lines = {{"A", 10}, {"B", 2}, {"C", 0}};
    for (auto& c : s.channels) {
        // Each channel holds one entry per location over all lines, 10 + 2 + 0 = 12. Both numbers
        // and texts are filled, whatever the channel's type, so changing a line size above means
        // changing 12 here too.
        c.values.assign(12, 1.0);
        c.texts.assign(12, "t");
    }
    return s;
}
}  // namespace

TEST(SurveyAccess, OpenModes)
{
    const std::string path = writeFixture(kvtest::AllTypesFixture());
    CKVFileUtil rw;
    ASSERT_EQ(rw.SetFileName(path, SVY_READ_WRITE, nullptr), 1);
    EXPECT_EQ(rw.GetFileMode(), SVY_READ_WRITE);
    EXPECT_EQ(rw.IsFileOpen(), 1);
    EXPECT_EQ(rw.GetKVFileName(), path);
    // Read-write access is exclusive; a plain reader is not refused.
    CKVFileUtil second;
    // The refusal lasts as long as rw holds the file. The same object opens it at the end of this
    // block, after rw has closed, although reader still has it open.
    EXPECT_EQ(second.SetFileName(path, SVY_READ_WRITE, nullptr), 0);
    CKVFileUtil reader;
    EXPECT_EQ(reader.SetFileName(path, SVY_READ_ONLY, nullptr), 1);
    rw.CloseCurFile();
    EXPECT_EQ(rw.IsFileOpen(), 0);
    // Closing also drops the header, so the channel count falls back to 0.
    EXPECT_EQ(rw.GetChannelNumber(), 0);
    EXPECT_EQ(second.SetFileName(path, SVY_READ_WRITE, nullptr), 1);

    CKVFileUtil missing, empty;
    EXPECT_EQ(missing.SetFileName(kvtest::TestPath("nothing.kvt"), SVY_READ_ONLY, nullptr), 0);
    EXPECT_EQ(empty.SetFileName("", SVY_READ_ONLY, nullptr), 0);

    // Create mode empties a file and reads no header; the check refuses at once.
    const std::string made = kvtest::TestPath("made.kvt");
    writeBytes(made, "old contents");
    CKVFileUtil create;
    ASSERT_EQ(create.SetFileName(made, SVY_CREATE, nullptr), 1);
    EXPECT_EQ(create.CheckFile(nullptr), 0);
    EXPECT_EQ(create.GetProfileNumber(), 0);
    // The size is read while the object is still open: the old contents go when the file is
    // opened, not when it is closed or written.
    struct stat st { };
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

// Deletion depends on the open mode: a file opened read-only stays on disk, while one opened
// read-write is removed and its object is left closed.
TEST(SurveyAccess, DeleteItSelfKeepsReadOnlyFiles)
{
    const std::string a = writeFixture(kvtest::AllTypesFixture(), "a.kvt");
    const std::string b = writeFixture(kvtest::AllTypesFixture(), "b.kvt");
    struct stat st { };
    CKVFileUtil ro, rw;
    ASSERT_EQ(ro.SetFileName(a, SVY_READ_ONLY, nullptr), 1);
    ro.DeleteItSelf();
    EXPECT_EQ(stat(a.c_str(), &st), 0);
    ASSERT_EQ(rw.SetFileName(b, SVY_READ_WRITE, nullptr), 1);
    rw.DeleteItSelf();
    EXPECT_NE(stat(b.c_str(), &st), 0);
    EXPECT_EQ(rw.IsFileOpen(), 0);
}

TEST(SurveyAccess, HeaderAccessorsAndTheirBounds)
{
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(kvtest::AllTypesFixture()), SVY_READ_ONLY, nullptr), 1);
    const int n = f.GetChannelNumber();
    ASSERT_EQ(n, 6);
    EXPECT_EQ(f.GetChannelFullName(0), "F(mGal)");
    EXPECT_EQ(f.GetChannelName(4), "Name");
    EXPECT_EQ(f.GetChannelArraySize(4), 6);
    EXPECT_EQ(f.GetChannelRecordType(4), RT_TEXT);
    // With six channels these are -1, 6 and 11: below the range, the first index past it, and well
    // past it. Text getters answer with an empty string and number getters with -1, since 0 can be
    // a real value.
    for (int bad : {-1, n, n + 5}) {
        EXPECT_EQ(f.GetChannelName(bad), "");
        EXPECT_EQ(f.GetChannelUnits(bad), "");
        EXPECT_EQ(f.GetChannelFullName(bad), "");
        EXPECT_EQ(f.GetChannelArraySize(bad), -1);
        EXPECT_EQ(f.GetChannelDisplayFormat(bad), -1);
        EXPECT_EQ(f.GetChannelNumDecPlaces(bad), -1);
        EXPECT_EQ(f.GetChannelTemplateFormat(bad), -1);
        EXPECT_EQ(f.GetChannelDataType(bad), -1);
        EXPECT_EQ(f.GetChannelRecordType(bad), -1);
        f.SetChannelDataType(bad, DT_SHORT);  // ignored, not a write out of bounds
        f.SetChannelFullName(bad, "x", "y");
    }
    // The three variables start with values the call would have to overwrite, which shows what it
    // touches for index 3: name and count are cleared, but mark keeps the caller's 3.
    std::string name = "keep";
    long count = 5;
    int mark = 3;
    f.GetProfileInfo(3, name, count, mark);
    EXPECT_EQ(name, "");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mark, 3);

    // The file is open read-only, yet the setters work: the new values are read back from the
    // object. Name and units are given apart and come back joined as "Easting(ft)".
    f.SetChannelFullName(1, "Easting", "ft");
    f.SetChannelDisplayFormat(1, DF_SCIENTIFIC);
    f.SetChannelNumDecPlaces(1, 7);
    f.SetChannelTemplateFormat(1, 2);
    f.RenameProfile(2, "L30b");
    EXPECT_EQ(f.GetChannelFullName(1), "Easting(ft)");
    EXPECT_EQ(f.GetChannelDisplayFormat(1), DF_SCIENTIFIC);
    EXPECT_EQ(f.GetChannelNumDecPlaces(1), 7);
    EXPECT_EQ(f.GetChannelTemplateFormat(1), 2);
    EXPECT_EQ(f.profiles[2].name, "L30b");
}

TEST(SurveyAccess, DisplayOrderAndChannelMarks)
{
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(kvtest::AllTypesFixture()), SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(f.displayOrder, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The position in displayOrder is the display index and the value there is the file channel.
    // Here display position 0 shows file channel 5, and file channel 0 moves to position 1.
    f.displayOrder = {5, 0, 1, 2, 3, 4};
    EXPECT_EQ(f.GetFileChanIndex(0), 5);
    EXPECT_EQ(f.GetFileChanIndex(6), -1);
    EXPECT_EQ(f.GetFileChanIndex(-1), -1);
    EXPECT_EQ(f.GetDisplayChanIndex(5), 0);
    EXPECT_EQ(f.GetDisplayChanIndex(9), -1);

    EXPECT_EQ(f.DeleteChannel(0, 1), 1);  // display position 0 is file channel 5
    EXPECT_EQ(f.IsFileChannelMarkedToDelete(5), 1);
    EXPECT_EQ(f.IsChannelMarkedToDelete(0), 1);
    EXPECT_EQ(f.DeleteChannel(6, 1), 0);
    EXPECT_EQ(f.IsChannelMarkedToDelete(6), 0);
    EXPECT_EQ(f.DeleteFileChannel(-1, 1), 0);
    // This call takes a file index, unlike DeleteChannel, which takes a display position. The mark
    // is kept as the number given, 4, and not reduced to 1.
    EXPECT_EQ(f.DeleteFileChannel(2, 4), 1);
    EXPECT_EQ(f.IsFileChannelMarkedToDelete(2), 4);
    EXPECT_EQ(f.IsFileChannelMarkedToDelete(-1), 0);
    // File channels 5 and 2 are marked, so 6 - 2 = 4 remain; a mark of 4 counts like a mark of 1.
    EXPECT_EQ(f.GetUnDeletedChannelNumber(), 4);
    // Refilling discards the order set by hand: display position 0 goes from file channel 5 back
    // to 0.
    f.FillDisplayChannelIndexArray();
    EXPECT_EQ(f.GetFileChanIndex(0), 0);
}

TEST(SurveyAccess, LineVisibilityAndLocationCounts)
{
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(tenAndTwo()), SVY_READ_ONLY, nullptr), 1);
    EXPECT_EQ(f.GetVisibleProfilesNumber(), 3);
    EXPECT_EQ(f.GetNextVisProf(2), 2);  // the last visible line gives itself
    f.MarkProfileRealIndex(1, 1);
    EXPECT_EQ(f.IsProfileMarkedToDelete(1), 1);
    EXPECT_EQ(f.GetVisibleProfilesNumber(), 2);
    EXPECT_EQ(f.GetRealProfileIndex(0), 0);
    EXPECT_EQ(f.GetRealProfileIndex(1), 2);
    EXPECT_EQ(f.GetNextVisProf(0), 2);
    f.MarkProfileRealIndex(2, 1);
    EXPECT_EQ(f.GetNextVisProf(1), 0);  // nothing after: the last visible one before
    f.MarkProfileRealIndex(0, 1);
    // Now all three lines are marked, and -1 says that there is no visible line in either
    // direction.
    EXPECT_EQ(f.GetNextVisProf(1), -1);
    f.MarkProfileRealIndex(0, 0);
    f.MarkProfileRealIndex(2, 0);

    for (long k : {0L, 3L, 9L}) f.MarkLocation(0, k, 1);
    f.MarkLocation(0, 99, 1);  // out of the line: ignored
    EXPECT_EQ(f.IsLocMarkedToDelete(0, 3), 1);
    EXPECT_EQ(f.IsLocMarkedToDelete(0, 4), 0);
    // The last argument chooses the count: 0 takes all 10 locations, 1 leaves out the marked 0, 3
    // and 9 and gives 7.
    EXPECT_EQ(f.GetProfileLocationNum(0, 0), 10);
    EXPECT_EQ(f.GetProfileLocationNum(0, 1), 7);
    EXPECT_EQ(f.GetTotalLocationNum(0), 12);
    EXPECT_EQ(f.GetTotalLocationNum(1), 7);  // line B is marked: it adds nothing
    EXPECT_EQ(f.GetConsequentLocIndex(1, 1), 11);
    EXPECT_EQ(f.GetConsequentLocIndex(0, 4), 4);
    EXPECT_EQ(f.GetRealLocationIndex(0, 0), 1);
    EXPECT_EQ(f.GetRealLocationIndex(0, 5), 3);
    EXPECT_EQ(f.GetRealLocationIndex(1, 2), 2);

    // A created file has no marks: every location counts.
    CKVFileUtil created;
    ASSERT_EQ(created.SetFileName(kvtest::TestPath("new.kvt"), SVY_CREATE, nullptr), 1);
    // The line is added straight to the list, without a header being read or a mark being set.
    created.profiles.emplace_back("N", 4);
    EXPECT_EQ(created.GetProfileLocationNum(0, 1), 4);
    EXPECT_EQ(created.GetTotalLocationNum(1), 4);
    EXPECT_EQ(created.IsLocMarkedToDelete(0, 1), 0);
}

TEST(SurveyAccess, SplitAndJoinKeepTheMarks)
{
    CKVFileUtil f;
    ASSERT_EQ(f.SetFileName(writeFixture(tenAndTwo()), SVY_READ_ONLY, nullptr), 1);
    // Taken for line B, which is index 1 now and index 2 after the split; the two offsets are
    // compared below.
    const long before = f.GetOffset(0, 1, 0);
    f.MarkLocation(0, 2, 1);
    f.MarkLocation(0, 6, 1);
    // Location 4 becomes the first of the new line: A keeps 0 to 3, and A_1 takes the old 4 to 9
    // as its own 0 to 5. Old location 6 is therefore 6 - 4 = 2 there.
    f.SplitProfileAtLocation(0, 4);
    ASSERT_EQ(f.GetProfileNumber(), 4);
    EXPECT_EQ(f.profiles[0].locationNum, 4);
    EXPECT_EQ(f.profiles[1].name, "A_1");
    EXPECT_EQ(f.profiles[1].locationNum, 6);
    EXPECT_EQ(f.IsLocMarkedToDelete(1, 2), 1);  // old location 6
    EXPECT_EQ(f.IsLocMarkedToDelete(0, 2), 1);
    EXPECT_EQ(f.GetOffset(0, 2, 0), before);  // no data byte moved
    f.JoinProfileAtLocation(0, 4);
    ASSERT_EQ(f.GetProfileNumber(), 3);
    EXPECT_EQ(f.profiles[0].name, "A");
    EXPECT_EQ(f.profiles[0].locationNum, 10);
    for (long k = 0; k < 10; ++k) EXPECT_EQ(f.IsLocMarkedToDelete(0, k), k == 2 || k == 6) << k;
    // Bad arguments change nothing.
    f.SplitProfileAtLocation(0, 11);
    f.SplitProfileAtLocation(7, 1);
    f.JoinProfileAtLocation(2, 0);  // no line after the last
    EXPECT_EQ(f.GetProfileNumber(), 3);
}
