// The spreadsheet's commands on channels and points in the running program, offscreen: point and channel
// marks with their Undo, the missing value over a block whatever the format, the libraries of Sort and Filters,
// and the refusals of a read-only file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ss_program.h"

using sstest::Channel;
using sstest::Program;

namespace {

// Four double channels that differ in display format, fixed, time, date and geographic, over a
// single line of six locations.
struct CommandFixture : sstest::SheetFixture {
    void Open(int readOnly = 0)
    {
        kvtest::SurveyFixture f;
        f.lines = {{"L1", 6}};
        f.channels = {Channel("G", "", 1, {1, 2, 3, 4, 5, 6}, 0, 2),
                      Channel("Clock", "", 1, {12, 12, 12, 12, 12, 12}, 2, 0, 1),
                      Channel("Day", "", 1, {2009.5, 2009.5, 2009.5, 2009.5, 2009.5, 2009.5}, 3, 0, 0),
                      Channel("Lat", "", 1, {45.5, 45.5, 45.5, 45.5, 45.5, 45.5}, 4, 3, 0)};
        OpenFile(f, readOnly);
    }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    // One number per location, 1 where the point is marked as deleted. The marks do not remove
    // rows, so the list keeps its length of six.
    std::vector<int> Marks()
    {
        std::vector<int> marks;
        for (long k = 0; k < 6; ++k) marks.push_back(s->IsLocMarkedToDelete(0, k));
        return marks;
    }
};

}  // namespace

TEST_F(CommandFixture, DeletedPointsAndChannelsComeBackWithOneUndoEach)
{
    Open();
    // Selected from location 3 up to 1. The marks must cover 1 to 3 whichever end came first, and
    // the undo must bring back both ends in this same direction.
    Select(0, 3, 1);
    Command(ID_SS_DELETE_POINTS);
    EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 1, 1, 0, 0}));
    s->DoUndoFrmApp();
    EXPECT_EQ(Marks(), std::vector<int>(6, 0));
    EXPECT_EQ(s->prevLocation, 3);
    EXPECT_EQ(s->currentLocation, 1);

    // Rows picked one by one, out of order and with gaps: 1 and 3 must stay unmarked, which a
    // range from 0 to 5 would get wrong.
    for (long row : {5L, 0L, 2L, 4L}) doc->AddSelectedRow(row);
    Command(ID_SS_DELETE_POINTS);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 0, 1, 0, 1, 1}));
    s->DoUndoFrmApp();
    EXPECT_EQ(Marks(), std::vector<int>(6, 0));
    EXPECT_EQ(s->currentLocation, 5);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);

    Select(2, 0, 0);
    Command(ID_SS_DELETE_CHANNEL);
    // Columns count from 1, so the channel at position 2 is column 3.
    EXPECT_TRUE(doc->IsColumnDeleted(3));
    s->DoUndoFrmApp();
    EXPECT_FALSE(doc->IsColumnDeleted(3));
    // With one channel left, Delete Channel says so and changes nothing.
    for (int column : {1, 2, 3}) doc->DeleteColumn(column, 1);
    // The three columns were marked directly in the document, which leaves no undo record; the
    // index of 0 at the end thus shows that the refused command added none either.
    Select(3, 0, 0);
    {
        kvtest::Responder r;
        r.Expect("This is the only channel.\n You can not delete it.", IDOK);
        Command(ID_SS_DELETE_CHANNEL);
        EXPECT_TRUE(r.Done());
    }
    EXPECT_FALSE(doc->IsColumnDeleted(4));
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST_F(CommandFixture, SetDummyValueStoresTheMissingValueWhateverTheFormat)
{
    Open();
    for (int position = 0; position < 4; ++position) {
        SCOPED_TRACE(position);
        Select(position, 1, 2);
        Command(ID_SS_SET_DUMMY);
        // Checks the rows outside the block too: the missing value belongs at locations 1 and 2
        // and nowhere else.
        for (long k = 0; k < 6; ++k) EXPECT_EQ(doc->GetStoredCellText(0, position, k) == "*", k == 1 || k == 2) << k;
    }
    // This command leaves no undo record, unlike the deletions above.
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST_F(CommandFixture, SortAndFiltersReportTheirLibraries)
{
    Open();
    kvtest::Responder r;
    // The variable sets the result the sort reports: 0 brings up the failure message and 1 passes
    // silently. It must be set before the command is sent.
    setenv("KV_SORT_RESULT", "0", 1);
    r.Expect("Sorting procedure failed", IDOK);
    Command(ID_SS_SORT);
    EXPECT_TRUE(r.Done());
    setenv("KV_SORT_RESULT", "1", 1);
    Command(ID_SS_SORT);  // no message
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run later.
    unsetenv("KV_SORT_RESULT");
    // No filter library is in the test folder.
    r.Expect("Unable to load filters", IDOK);
    Command(ID_SS_FILTERS);
    EXPECT_TRUE(r.Done());
}

TEST_F(CommandFixture, AReadOnlyFileGraysAndRefusesEveryCommandThatWrites)
{
    Open(1);
    const std::string before = kvtest::ReadBytes(path);
    Select(0, 0, 2);
    // Each command is tried twice: its item must be gray, and the command sent anyway must be
    // refused by the view, since a message sent directly does not pass through the grayed item.
    for (UINT id : {ID_SS_SORT, ID_SS_FILTERS, ID_SS_AVERAGE_DATA, ID_SS_INSERT_POINT, ID_SS_INSERT_POINTS,
                    ID_SS_SET_DUMMY, ID_SS_INSERT_CHANNEL}) {
        SCOPED_TRACE(id);
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(view, false);
        EXPECT_FALSE(ui.enabled);
        kvtest::Responder r;
        r.Expect("There is no active file opened in Read-Write Mode", IDOK);
        Command(id);
        EXPECT_TRUE(r.Done());
        // Compared after each command, so that a write is reported under the id that caused it.
        EXPECT_EQ(kvtest::ReadBytes(path), before);
        EXPECT_EQ(Marks(), std::vector<int>(6, 0));
    }
    EXPECT_EQ(doc->GetStoredCellText(0, 0, 0), "1");
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}
