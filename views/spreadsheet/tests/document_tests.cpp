// The spreadsheet document over real sessions, without windows: the rows picked one by one, the checks of typed
// texts, the column and session bindings, averaging through the line-operations library, and the reload.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kv/sys/folders.h"
#include "kv/sys/library.h"
#include "kv/ui/wnd.h"
#include "kv/user_messages.h"
#include "ss_fixture.h"

using sstest::Channel;

namespace {

// The fixture owns the document but never deletes the session. With m_bAutoDelete off, TearDown is
// the one place that frees doc, unless a test deletes it earlier and sets the pointer to null, as
// the reload test does. TearDown runs before the members are destroyed, so the document goes while
// app is still alive.
struct DocumentFixture : ::testing::Test {
    CKavrelApp app;
    CFileSession* session = nullptr;
    CKVSpreadSheetDoc* doc = nullptr;

    // The session has to be opened before OnNewDocument, which fails when no session is active. An
    // ASSERT in here leaves only this helper and not the calling test, though the failure is still
    // recorded. A second call overwrites both pointers, so the earlier document must be gone by
    // then.
    void Open(const std::string& path)
    {
        session = sstest::OpenSession(app, path);
        ASSERT_NE(session, nullptr);
        doc = new CKVSpreadSheetDoc;
        doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc->OnNewDocument());
    }
    void TearDown() override { delete doc; }
};

}  // namespace

TEST_F(DocumentFixture, RowsPickedOneByOneKeepTheSmallestFirstAndTheLargestLast)
{
    // The list is not fully sorted: only its two ends are in order. Adding 5, 2, 9 gives 2, 5, 9,
    // and the 7 that follows is neither the smallest nor the largest, so it goes in directly
    // behind the first entry: 2, 7, 5, 9. A location picked twice is held twice.
    Open(sstest::WriteThreeChannels("rows.kvt"));
    const struct {
        std::vector<long> added, expected;
    } cases[] = {
        {{5, 2, 9, 7}, {2, 7, 5, 9}},
        {{5, 2, 7}, {2, 5, 7}},
        {{3}, {3}},
        {{4, 4}, {4, 4}},
    };
    for (const auto& c : cases) {
        doc->ClearSelectedRows();
        for (long location : c.added) doc->AddSelectedRow(location);
        EXPECT_EQ(session->selectedRows, c.expected);
    }
    // The loop leaves the list of its last case, 4 and 4, so one entry of 4 has to remain here.
    doc->KeepLastSelectedRow();
    EXPECT_EQ(session->selectedRows, (std::vector<long>{4}));
    doc->SelectSingleRow(1);
    EXPECT_EQ(session->selectedRows, (std::vector<long>{1}));
}

TEST_F(DocumentFixture, TypedTextsAreCheckedAndConvertedByTheChannelsDisplayFormat)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 1}};
    f.channels = {Channel("Time", "", 1, {0}, 2, 0, 1), Channel("Date", "", 1, {0}, 3, 0, 0),
                  Channel("Lat", "", 1, {0}, 4, 3, 0), Channel("Grav", "", 1, {0}, 0, 2)};
    // Column 0 of the sheet is the index column, so the column numbers in the cases are one above
    // the channel's place in this list: 1 is Time, 4 is Grav.
    Open(f.Write(kvtest::TestPath("formats.kvt")));
    char date[32];
    // May 3 is day 123 of 2009 (31 + 28 + 31 + 30 + 3), and the date is held as the year plus that
    // day over 365, about 2009.336986. The buffers are formatted here with the number of decimals
    // the document is expected to write: six for a date, ten for degrees.
    std::snprintf(date, sizeof date, "%f", 2009 + 123.0 / 365);
    char degrees[32];
    std::snprintf(degrees, sizeof degrees, "%.10f", 45 + 30 / 60.0 + 45.125 / 3600);
    const struct {
        int column;
        std::string text;
        int accepted;
        std::string stored;
    } cases[] = {
        {1, "12:30:00", 1, "12.500000"},
        {1, "25:99:00", 0, "25:99:00"},
        {2, "2009/05/03", 1, date},
        {2, "2009/02/29", 0, "2009/02/29"},
        {3, "45.30.45.125", 1, degrees},
        {4, "12abc", 1, "12abc"},
        {4, "*", 1, "*"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(doc->CheckCellText(text, c.column), c.accepted) << c.text;
        EXPECT_EQ(text, c.stored) << c.text;
    }
}

TEST_F(DocumentFixture, TheIndexColumnChangesNothingAndADocumentKeepsItsSession)
{
    Open(sstest::WriteThreeChannels("first.kvt"));
    session->SetDisplayCurrentChannel(1);
    // Channel 1 was made current just before, so an answer of 1 shows that picking column 0 left
    // it alone. Column 3 further down gives channel 2, the column number less one.
    doc->SetCurrentColumn(0);
    EXPECT_EQ(doc->GetCurrentColumnIndex(), 1);
    EXPECT_EQ(doc->DeleteColumn(0, 1), 0);
    EXPECT_EQ(doc->IsColumnDeleted(0), 0);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(doc->IsColumnDeleted(c), 0);
    doc->SetCurrentColumn(3);
    EXPECT_EQ(doc->GetCurrentColumnIndex(), 2);

    // Opening a second file makes it the active session, index 1. The document must go on
    // answering from the first one, or an edit in its window would land in the other file.
    CFileSession* second = sstest::OpenSession(app, sstest::WriteThreeChannels("second.kvt"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CKVSpreadSheetDoc::GetActiveSessionIndex(), 1);
    EXPECT_EQ(doc->GetSession(), session);
    EXPECT_EQ(doc->GetSessionIndex(), 0);
    EXPECT_EQ(doc->GetColumnTitle(2), "Grav(mGal)");
    EXPECT_EQ(doc->GetColumnTitle(3), "Count");
    // Both counts include the fixed part of the sheet: four locations of the line and one more
    // row, three channels and the index column.
    EXPECT_EQ(doc->GetRowCount(), 5);
    EXPECT_EQ(doc->GetColumnCount(), 4);
}

TEST_F(DocumentFixture, MarkingSelectedLocationsTakesTheRowListOrTheBlock)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 8}};
    f.channels = {Channel("G", "", 1, {1, 2, 3, 4, 5, 6, 7, 8})};
    Open(f.Write(kvtest::TestPath("marks.kvt")));
    // Collects the marked locations afresh at each call, so the expectations below show the marks
    // of all steps so far added up.
    auto marked = [&] {
        std::vector<long> out;
        for (long k = 0; k < 8; ++k)
            if (session->IsLocOfCurrProfileMarkedToDelete(k)) out.push_back(k);
        return out;
    };
    // The block 5 down to 3: marked, and the current location moves to the nearest kept one after it.
    session->prevLocation = 5;
    session->currentLocation = 3;
    doc->MarkSelectedLocations(1);
    EXPECT_EQ(marked(), (std::vector<long>{3, 4, 5}));
    EXPECT_EQ(session->currentLocation, 6);
    // The block at the end of the line: the nearest kept one before it.
    session->prevLocation = 6;
    session->currentLocation = 7;
    doc->MarkSelectedLocations(1);
    EXPECT_EQ(marked(), (std::vector<long>{3, 4, 5, 6, 7}));
    EXPECT_EQ(session->currentLocation, 2);
    // Rows picked one by one: each entry, the block from the first to the last.
    for (long location : {0L, 6L, 4L}) doc->AddSelectedRow(location);
    // An argument of 0 takes marks away. The list is 0, 4, 6: the marks of 4 and 6 go, while 5
    // lies between them but is not in the list and stays marked. A list that is not empty thus
    // wins over the block.
    doc->MarkSelectedLocations(0);
    EXPECT_EQ(marked(), (std::vector<long>{3, 5, 7}));
    EXPECT_EQ(session->prevLocation, 0);
    EXPECT_EQ(session->currentLocation, 6);
}

TEST(Document, WithoutAnActiveSessionANewDocumentFails)
{
    CKavrelApp app;
    CKVSpreadSheetDoc doc;
    // The document is a local variable here, so it must not delete itself.
    doc.m_bAutoDelete = FALSE;
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetSession(), nullptr);
    // With no session only the fixed parts remain, the index column and the one row that is no
    // location.
    EXPECT_EQ(doc.GetColumnCount(), 1);
    EXPECT_EQ(doc.GetRowCount(), 1);
}

// Averaging goes through the line-operations library, which the tests' folder holds as a stand-in that writes
// down its arguments; the stand-in is taken away and replaced by one without the entry for the two refusals.
TEST_F(DocumentFixture, AveragingCallsTheLineOperationsAndRecordsTheStoredValuesOfTheFirstRow)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 5}};
    // Four stored types in one file, so that the undo record shows how each is turned into text.
    // The short channel starts with a missing value.
    f.channels = {Channel("X", "", 1, {0.1, 0.2, 1.0 / 3, 0.4, 0.5}, 0, 2),
                  Channel("F", "", 0, {1.25f, 2, 3, 4, 5}, 0, 1), Channel("N", "", 2, {7, 8, 9, 10, 11}),
                  Channel("S", "", 5, {kvtest::kMissing, 2, 3, 4, 5})};
    Open(f.Write(kvtest::TestPath("average.kvt")));
    const std::string log = kvtest::TestPath("lineops.log");
    setenv("KV_LINEOPS_LOG", log.c_str(), 1);
    // Reads the log from the start at each call, one string per call of the library: the line, the
    // number of locations, then the locations themselves.
    auto calls = [&] {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };

    // A block of locations 3 down to 0 with location 1 deleted.
    session->MarkLocation(0, 1, 1);
    session->currentProfile = 0;
    session->prevLocation = 3;
    session->currentLocation = 0;
    session->SetDisplayCurrentChannel(1);
    doc->AverageSelectedRows();
    // The block 3 down to 0 without the deleted location 1 leaves three locations, 0, 2 and 3,
    // passed in rising order although the block was drawn upwards.
    EXPECT_EQ(calls(), (std::vector<std::string>{"0 3 0 2 3"}));
    EXPECT_EQ(doc->m_locationToSelect, 0);
    ASSERT_EQ(session->GetUndoInfoIndex(), 1);
    EXPECT_EQ(session->GetUndoType(), UNDO_AVERAGE_BLOCK);
    EXPECT_EQ(session->GetUndoSelChan(), 1);
    EXPECT_EQ(session->GetUndoPrevLocation(), 0);
    EXPECT_EQ(session->GetUndoCurLocation(), 3);
    ASSERT_EQ(session->GetUndoTotalChanRow(), 4);
    // The record holds the stored value with 17 significant digits and not the two decimals shown
    // in the sheet, so reading the text back gives the same double and an undo loses nothing. A
    // missing value is recorded as an asterisk.
    EXPECT_EQ(session->GetUndoChanRowData(0), "0.10000000000000001");
    EXPECT_EQ(session->GetUndoChanRowData(1), "1.25");
    EXPECT_EQ(session->GetUndoChanRowData(2), "7");
    EXPECT_EQ(session->GetUndoChanRowData(3), "*");
    EXPECT_EQ(std::strtod(session->GetUndoChanRowData(0).c_str(), nullptr), 0.1);

    // Selected rows 4, 2 and 1 (deleted): the entries in list order without the deleted one.
    for (long location : {4L, 2L, 1L}) doc->AddSelectedRow(location);
    ASSERT_EQ(session->selectedRows, (std::vector<long>{1, 2, 4}));
    doc->AverageSelectedRows();
    EXPECT_EQ(calls().back(), "0 2 2 4");
    EXPECT_EQ(session->prevLocation, 1);
    EXPECT_EQ(session->currentLocation, 4);
    ASSERT_EQ(session->GetUndoInfoIndex(), 2);
    EXPECT_EQ(session->GetUndoType(), UNDO_AVERAGE_SELECTED);
    EXPECT_EQ(session->GetUndoSelChan(), 4);
    EXPECT_EQ(session->GetUndoPrevLocation(), 1);
    EXPECT_EQ(session->GetUndoCurLocation(), 1);
    ASSERT_EQ(session->GetUndoTotalChanRow(), 3);
    // The deleted row 1 is left out of the library call but stays in the undo record. It is the
    // first entry of the list, so the recorded values are those of location 1, starting with 0.2.
    for (long i = 0; i < 3; ++i) EXPECT_EQ(session->GetUndoChanRowIndex(i), (std::vector<long>{1, 2, 4})[i]);
    EXPECT_EQ(session->GetUndoChanRowData(0), "0.20000000000000001");
    EXPECT_EQ(doc->m_locationToSelect, 1);

    // The library missing, then the library without its entry: the two messages, no call, no record.
    namespace fs = std::filesystem;
    const fs::path library = KVLibraryPath("LineOps.dll");
    const fs::path aside = library.string() + ".aside";
    // Renamed and not removed, so that the library can be put back at the end. The refusals below
    // depend on the library being looked up anew at each averaging.
    fs::rename(library, aside);
    {
        kvtest::Responder responder;
        responder.Expect("Unable to load module with functions", IDOK);
        doc->AverageSelectedRows();
    }
    // The path must be free for this copy, since copy_file fails on an existing target. For the
    // same reason the copy is removed before the real library is moved back.
    fs::copy_file(fs::path(KVProgramFolder()) / "libLineOpsWithoutEntry.so", library);
    {
        kvtest::Responder responder;
        responder.Expect("Function to average data was not found", IDOK);
        doc->AverageSelectedRows();
    }
    fs::remove(library);
    fs::rename(aside, library);
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(session->GetUndoInfoIndex(), 2);
}

namespace {
// A main window that ends the session when told to close the active file, and then writes down the reopen.
class ReopenWindow : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> got;
    // Lets a test run the teardown inside the message, while the sender is still in the middle of
    // its call.
    std::function<void()> onClose;
    LRESULT OnClose(WPARAM, LPARAM)
    {
        got.push_back("close");
        if (onClose) onClose();
        return 0;
    }
    LRESULT OnOpen(WPARAM wParam, LPARAM lParam)
    {
        // The path arrives as a pointer in lParam and is copied into the string at once, so
        // nothing here depends on the sender's buffer afterwards.
        got.push_back("open " + std::to_string(wParam) + " " + reinterpret_cast<const char*>(lParam));
        return 1;
    }
};
BEGIN_MESSAGE_MAP(ReopenWindow, CWnd)
ON_MESSAGE(UM_CLOSE_ACTIVE_FILE, &ReopenWindow::OnClose)
ON_MESSAGE(UM_OPEN_FILE, &ReopenWindow::OnOpen)
END_MESSAGE_MAP()
}  // namespace

TEST_F(DocumentFixture, AReloadClosesTheFileThenOpensItAgainWithThePathItWasGiven)
{
    Open(sstest::WriteThreeChannels("reload.kvt"));
    session->SetCurrentProfile(1);
    session->currentLocation = 1;
    ReopenWindow main;
    ASSERT_TRUE(main.CreateMessageOnly());
    app.m_pMainWnd = &main;
    // Runs while doc->ReloadFile is still on the stack and deletes that very document, so
    // ReloadFile must not touch a member once the close has been sent. Both pointers are set to
    // null to keep TearDown from deleting the document again. The captures are by reference, so
    // the same handler serves the session and document of the second Open.
    main.onClose = [&] {
        // The session and its document go with the close.
        std::vector<CFileSession*>& list = app.GetSessionList();
        list.erase(list.begin());
        delete session;
        session = nullptr;
        delete doc;
        doc = nullptr;
        app.SetActiveIndex(-1);
    };
    // A copy held by the test, because the session that gave the name is deleted before the file
    // is opened again.
    const std::string path = session->GetFileName();
    doc->ReloadFile(path);
    EXPECT_EQ(main.got, (std::vector<std::string>{"close", "open 1 " + path}));
    // The place to return to is kept in the application object, the one that outlives the session
    // and the document.
    EXPECT_EQ(app.ReloadLine(), 1);
    EXPECT_EQ(app.ReloadGridDataChannel(), 0);
    EXPECT_EQ(app.ReloadGridXChannel(), -1);
    EXPECT_TRUE(app.GetReloadChannels().empty());

    // A record inserted after the third location rewrites the file, then the file is reloaded the same way.
    main.got.clear();
    Open(path);
    std::vector<int> lines;
    doc->InsertDataRecords(0, 3, 1, lines);
    EXPECT_EQ(main.got, (std::vector<std::string>{"close", "open 0 " + path}));
    // Read back through a session of its own, so the numbers come from the file on disk: the first
    // line grew from four locations to five and the second kept its two.
    CFileSession reread;
    std::string name = path;
    ASSERT_TRUE(reread.Open(OSM_OPEN, nullptr, name, 1));
    EXPECT_EQ(reread.GetProfileLocationNum(0, 0), 5);
    EXPECT_EQ(reread.GetProfileLocationNum(1, 0), 2);
    // The window is a local variable and goes before app does, so the application must let go of
    // it first.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}
