// The frame's line commands on real survey files: moving between the shown lines, cutting and deleting lines and
// points with their undo steps, Line Info's undo, inserting records with the reopen, and breaking and merging
// lines into a new file. A session either comes with the real spreadsheet view, or with a stand-in spreadsheet
// view that keeps the messages the frame sends it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../src/BreakLinesDlg.h"
#include "../src/InsertRecordsDlg.h"
#include "../src/LineCommands.h"
#include "../src/LineInfoDlg.h"
#include "../src/MainFrm.h"
#include "../src/MergeProfilesDlg.h"
#include "kv/app/KavrelApp.h"
#include "kv/core/FileSession.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_fixture.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/doc.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"
#include "session_test_util.h"

namespace {

// Expected by the insert test that goes through the dialog, answered once with IDNO and once with
// IDYES. The single-record command in the InsertPoint test runs with no Responder in place and so
// without this question.
const std::string kInsertQuestion =
    "The file will be saved and KVSpreadSheet will be reload.\nDo you want to insert data record(s) to the file "
    "(Yes/No)?\n";

// A copy of the example survey: five lines of 81 locations (L100 to L140).
std::string ExampleSurvey(const std::string& name = "example.kvt")
{
    const std::string path = kvtest::TestPath(name);
    // Tests that loop over cases ask for the same name again. With overwrite_existing each case
    // starts from an untouched copy of the example; without it copy_file reports an error when the
    // target is already there.
    std::filesystem::copy_file(KV_EXAMPLE_SURVEY, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

// A survey file of the given lines with one double channel "X" counting the locations from 1.
std::string SmallSurvey(const std::vector<kvtest::FixtureLine>& lines, const std::string& name = "small.kvt")
{
    // The lines go in before the channel, because TotalLocations counts over them. The values run
    // on across line ends: {"A", 3}, {"B", 2}, {"C", 2}, {"D", 1} gives A 1 to 3, B 4 and 5, C 6
    // and 7, D 8, so a value read back from another file tells which record it came from.
    kvtest::SurveyFixture f;
    f.lines = lines;
    kvtest::FixtureChannel x;
    x.name = "X";
    for (long i = 0; i < f.TotalLocations(); ++i) x.values.push_back(static_cast<double>(i + 1));
    f.channels = {x};
    return f.Write(kvtest::TestPath(name));
}

// The spreadsheet view of a session as the frame addresses it: it keeps the undo and calculator requests, each
// undo with the session's current line at that moment.
class SpreadsheetStandIn : public CView {
    DECLARE_MESSAGE_MAP()
public:
    void OnDraw(CDC*) override { }
    LRESULT OnUndo(WPARAM, LPARAM)
    {
        // The line is read when the request arrives, so a test can see whether the frame changed
        // the current line before it sent the message or after. -2 stands for a view without a
        // session, a value no test expects.
        undoLines.push_back(session ? session->currentProfile : -2);
        return 0;
    }
    LRESULT OnCalculator(WPARAM w, LPARAM l)
    {
        calculator.push_back({static_cast<int>(w), static_cast<int>(l)});
        return 0;
    }
    // Not owned. OpenWithStandIn sets it while the session is still in a unique_ptr; the later
    // release() into the session list keeps the address, so the pointer stays good until that
    // session is closed.
    CFileSession* session = nullptr;
    std::vector<int> undoLines;
    std::vector<std::pair<int, int>> calculator;
};
// Neither handler acts on the session. In particular an undo request leaves the undo record on the
// stack, which the undo tests count on.
BEGIN_MESSAGE_MAP(SpreadsheetStandIn, CView)
ON_MESSAGE(UM_UNDO, &SpreadsheetStandIn::OnUndo)
ON_MESSAGE(UM_SHOW_TM_CALCULATOR, &SpreadsheetStandIn::OnCalculator)
END_MESSAGE_MAP()

// The program, started as on a first run whose open dialog was cancelled.
struct Program {
    // The Responder is set up before InitInstance because the open dialog appears during that
    // call. It ends with the constructor, so a test that expects a dialog or a message makes a
    // Responder of its own.
    Program()
    {
        app = std::make_unique<CKavrelApp>();
        app->m_startPauseMs = 0;
        app->SetCommandLine({});
        kvtest::Responder r;
        r.ExpectFileDialogCancel(true);
        app->InitInstance();
        app->m_firstRunFolder.clear();
    }
    ~Program()
    {
        for (CFileSession* s : app->GetSessionList()) s->changed = FALSE;
        for (auto& v : standIns) {
            for (CFileSession* s : app->GetSessionList())
                if (s->GetSSDocument() == v.document.get()) s->SetSSDocument(nullptr);
            v.view->DestroyWindow();
            // The view was made with m_bAutoDelete false, so DestroyWindow leaves the object alive
            // and this delete is what frees it. The documents are freed later, with the standIns
            // member, when the body of the destructor is done.
            delete v.view;
        }
        if (CWnd* main = app->m_pMainWnd; main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
        KVPumpMessages();
        app.reset();
    }
    // A copy would hold the same raw view pointers and delete them a second time.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    CMainFrame* Frame() const { return app->MainFrame(); }
    CFileSession* Active() const { return app->GetActiveSession(); }
    // Opened as File > Open does, with the real spreadsheet view.
    CFileSession* Open(const std::string& path, int readOnly = 0)
    {
        // EXPECT does not stop the test, so after a failed open the function still answers
        // whatever session is active, possibly none. That is why callers check the result against
        // nullptr before they use it.
        EXPECT_TRUE(app->OpenSurveyFile(OSM_OPEN, nullptr, path, readOnly));
        Frame()->FillLineCombo();
        return Active();
    }
    // Opened into the session list as the active session, with the stand-in as its spreadsheet view.
    SpreadsheetStandIn* OpenWithStandIn(const std::string& path, int readOnly = 0)
    {
        auto session = std::make_unique<CFileSession>();
        std::string p = path;
        EXPECT_EQ(session->Open(OSM_OPEN, nullptr, p, readOnly), 1);
        StandIn v;
        v.document = std::make_unique<CDocument>();
        // A document of the framework deletes itself when its last view goes. This one belongs to
        // the unique_ptr in StandIn, so that must be off; the same holds for the view, which the
        // destructor of Program deletes.
        v.document->m_bAutoDelete = FALSE;
        v.view = new SpreadsheetStandIn;
        v.view->m_bAutoDelete = false;
        v.view->session = session.get();
        EXPECT_TRUE(v.view->Create(nullptr, {}, WS_CHILD, CRect(0, 0, 50, 50), Frame(), 100, nullptr));
        v.document->AddView(v.view);
        session->SetSSDocument(v.document.get());
        // From here the session list owns the session as a raw pointer. The new entry is the last
        // one, so its index is the size less one: with one session already open, the second gets
        // index 1.
        app->GetSessionList().push_back(session.release());
        app->SetActiveIndex(static_cast<int>(app->GetSessionList().size()) - 1);
        standIns.push_back(std::move(v));
        // The selector is filled after the active index has changed, so that it lists the lines of
        // the session just added and not those of the one before.
        Frame()->FillLineCombo();
        return standIns.back().view;
    }
    // The same, answering the session.
    CFileSession* SessionWithStandIn(const std::string& path, int readOnly = 0)
    {
        OpenWithStandIn(path, readOnly);
        return Active();
    }
    // SendMessage returns when the handler has run, including any dialog it opened, so a test can
    // check the result on the next line.
    void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id, 0); }
    // Asks the frame the way a menu does before it shows an item. The last argument of DoUpdate
    // disables the item when no handler answers for the command, so an unhandled id reads as not
    // enabled.
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(Frame(), true);
        return ui.enabled;
    }
    std::vector<std::string> SelectorItems()
    {
        std::vector<std::string> out;
        CComboBox& combo = Frame()->m_lineCombo;
        for (int i = 0; i < combo.GetCount(); ++i) {
            std::string text;
            combo.GetLBText(i, text);
            out.push_back(text);
        }
        return out;
    }
    // The line of the selector's selected item, -1 when none is selected.
    int SelectedLine()
    {
        CComboBox& combo = Frame()->m_lineCombo;
        const int item = combo.GetCurSel();
        return item < 0 ? -1 : static_cast<int>(combo.GetItemData(item));
    }

    // The document is owned here; the view is a raw pointer which the destructor of Program
    // destroys and deletes. The struct can be moved into the vector without the view's address
    // changing.
    struct StandIn {
        std::unique_ptr<CDocument> document;
        SpreadsheetStandIn* view = nullptr;
    };
    std::unique_ptr<CKavrelApp> app;
    std::vector<StandIn> standIns;
};

// One text for each line of the file, deleted ones included and marked "(x)": "C(x):2" is a
// deleted line C with two locations. The number counts locations marked as deleted too, so a line
// with a deleted point keeps its full count.
std::vector<std::string> lineNames(const CFileSession& s)
{
    std::vector<KVProfileStruct> lines;
    s.GetProfileList(lines);
    std::vector<std::string> out;
    for (const KVProfileStruct& l : lines)
        out.push_back(l.name + (l.markedToDelete ? "(x)" : "") + ":" + std::to_string(l.locationNum));
    return out;
}

// The two ends may come in either order, as when a user drags upwards. selectedRows is emptied
// because points chosen one by one take another path through the delete command and give another
// type of undo record. The locations are set after the line, so they hold whatever
// SetCurrentProfile does to them.
void selectBlock(CFileSession& s, int line, long from, long to)
{
    s.SetCurrentProfile(line);
    s.prevLocation = from;
    s.currentLocation = to;
    s.selectedRows.clear();
}

// Walks the full length of the line, with deleted locations still counted; otherwise marks at its
// end would be missed, such as 80 in a line of 81. The answer is in ascending order whatever order
// the points were marked in.
std::vector<long> deletedOf(const CFileSession& s, int line)
{
    std::vector<long> out;
    for (long k = 0; k < s.GetProfileLocationNum(line, 0); ++k)
        if (s.IsLocMarkedToDelete(line, k)) out.push_back(k);
    return out;
}

// ------------------------------------------------------------------------------------------------ navigation

TEST(LineNavigation, TheButtonsWalkTheShownLinesOnly)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(ExampleSurvey());
    s->MarkProfileRealIndex(1, 1);
    s->MarkProfileRealIndex(3, 1);
    // The marks were set directly on the session, not through a command, so the selector has to be
    // filled again before it shows three lines.
    p.Frame()->FillLineCombo();
    EXPECT_EQ(p.SelectorItems(), (std::vector<std::string>{"L100", "L120", "L140"}));
    const struct {
        UINT command;
        int line;  // current and selected afterwards
        bool earlier, later;  // Previous/First, Next/Last enabled afterwards
    } steps[] = {
        {ID_NEXT_LINE, 2, true, true},     {ID_NEXT_LINE, 4, true, false},  {ID_NEXT_LINE, 4, true, false},
        {ID_PREVIOUS_LINE, 2, true, true}, {ID_FIRST_LINE, 0, false, true}, {ID_PREVIOUS_LINE, 0, false, true},
        {ID_LAST_LINE, 4, true, false},
    };
    EXPECT_FALSE(p.Enabled(ID_PREVIOUS_LINE));
    EXPECT_FALSE(p.Enabled(ID_FIRST_LINE));
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.command) + " -> " + std::to_string(step.line));
        p.Command(step.command);
        EXPECT_EQ(s->currentProfile, step.line);
        EXPECT_EQ(p.SelectedLine(), step.line);
        EXPECT_EQ(p.Enabled(ID_PREVIOUS_LINE), step.earlier);
        EXPECT_EQ(p.Enabled(ID_FIRST_LINE), step.earlier);
        EXPECT_EQ(p.Enabled(ID_NEXT_LINE), step.later);
        EXPECT_EQ(p.Enabled(ID_LAST_LINE), step.later);
    }
}

TEST(LineCommands, WithoutAnActiveSessionNothingIsOffered)
{
    Program p;
    // The cast gives ID_EDIT_UNDO the type of the other ids, since a braced list in a range for
    // needs a single element type.
    for (UINT id : {ID_LINE_INFO, ID_CUT_LINE, ID_DELETE_LINE, ID_DELETE_POINTS, ID_UNDO_EDIT, UINT(ID_EDIT_UNDO),
                    ID_PREVIOUS_LINE, ID_NEXT_LINE, ID_FIRST_LINE, ID_LAST_LINE, ID_INSERT_POINT, ID_INSERT_POINTS,
                    ID_BREAK_LINES, ID_MERGE_LINES, ID_TM_CALCULATOR}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(p.Enabled(id));
        p.Command(id);  // nothing happens, nothing is asked
    }
    // This message reaches the frame without passing through a menu or button, so it has to cope
    // with a missing session itself; it answers 1.
    EXPECT_EQ(p.Frame()->SendMessage(UM_INSERT_POINTS), 1);
}

// ------------------------------------------------------------------------------------------------ cut and delete

TEST(CutLine, AtTheFirstLocationItIsRefusedWithItsMessage)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(ExampleSurvey());
    // A cut at location 0 would leave a first part with no points. The command must refuse it
    // before it changes anything: still five lines, no undo record, and the same current line.
    selectBlock(*s, 2, 0, 0);
    kvtest::Responder r;
    r.Expect("You can not split a line at the very first point", IDOK);
    p.Command(ID_CUT_LINE);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(s->GetRealProfileNumber(), 5);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
    EXPECT_EQ(s->currentProfile, 2);
    // No current location: nothing to cut at.
    s->currentLocation = -1;
    EXPECT_FALSE(p.Enabled(ID_CUT_LINE));
}

TEST(CutLine, UndoJoinsThePartsAgainAndShowsTheFirst)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(ExampleSurvey());
    selectBlock(*s, 1, 30, 30);
    // Location 50 lies in the part that is cut off, where it becomes location 20 (50 - 30). The
    // mark has to move with its point and be back at 50 after the undo.
    s->MarkLocation(1, 50, 1);
    EXPECT_TRUE(p.Enabled(ID_CUT_LINE));
    p.Command(ID_CUT_LINE);
    EXPECT_EQ(lineNames(*s),
              (std::vector<std::string>{"L100:81", "L110:30", "L110_1:51", "L120:81", "L130:81", "L140:81"}));
    EXPECT_EQ(s->currentProfile, 2);
    EXPECT_EQ(s->currentLocation, 0);
    EXPECT_EQ(s->prevLocation, 0);
    EXPECT_EQ(p.SelectedLine(), 2);
    EXPECT_EQ(p.SelectorItems().size(), 6u);
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(s->GetUndoType(), UNDO_CUT_LINE);
    EXPECT_EQ(s->GetUndoProfile(), 1);
    // For a cut the record uses the two location fields in its own way: the first holds the number
    // of points in the second part (81 - 30 = 51), the second the location of the cut. Code that
    // reads these fields has to look at the record's type first.
    EXPECT_EQ(s->GetUndoPrevLocation(), 51);
    EXPECT_EQ(s->GetUndoCurLocation(), 30);
    p.Command(ID_UNDO_EDIT);
    EXPECT_EQ(lineNames(*s), (std::vector<std::string>{"L100:81", "L110:81", "L120:81", "L130:81", "L140:81"}));
    EXPECT_EQ(deletedOf(*s, 1), std::vector<long>{50});
    EXPECT_EQ(s->currentProfile, 1);
    EXPECT_EQ(s->currentLocation, 30);
    EXPECT_EQ(p.SelectedLine(), 1);
    EXPECT_EQ(p.SelectorItems().size(), 5u);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
    EXPECT_FALSE(p.Enabled(ID_UNDO_EDIT));
    // The frame executed the record itself.
    EXPECT_TRUE(p.standIns[0].view->undoLines.empty());
}

TEST(DeleteLine, TheLastShownLineStaysAndTheNearestEarlierOneFollowsTheLast)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(SmallSurvey({{"A", 2}, {"B", 2}, {"C", 2}}));
    s->SetCurrentProfile(2);
    p.Command(ID_DELETE_LINE);
    EXPECT_TRUE(s->IsProfileMarkedToDelete(2));
    EXPECT_EQ(s->currentProfile, 1);
    EXPECT_EQ(p.SelectorItems(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(p.SelectedLine(), 1);
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(s->GetUndoType(), UNDO_DELETE_LINE);
    EXPECT_EQ(s->GetUndoProfile(), 2);
    // A line deletion has no block of points, so both location fields hold -1.
    EXPECT_EQ(s->GetUndoPrevLocation(), -1);
    EXPECT_EQ(s->GetUndoCurLocation(), -1);
    // A first line deleted: the next shown one becomes current.
    s->SetCurrentProfile(0);
    p.Command(ID_DELETE_LINE);
    EXPECT_EQ(s->currentProfile, 1);
    EXPECT_EQ(p.SelectorItems(), std::vector<std::string>{"B"});
    // B is the only one shown.
    EXPECT_FALSE(p.Enabled(ID_DELETE_LINE));
    // The command is sent although it is not offered. B must stay unmarked and the stack must keep
    // its two records, or the next undo would not bring back A.
    p.Command(ID_DELETE_LINE);
    EXPECT_FALSE(s->IsProfileMarkedToDelete(1));
    EXPECT_EQ(s->GetUndoInfoIndex(), 2);
    // Undo brings back A, then C, each made current.
    p.Command(ID_UNDO_EDIT);
    EXPECT_FALSE(s->IsProfileMarkedToDelete(0));
    EXPECT_EQ(s->currentProfile, 0);
    EXPECT_EQ(p.SelectorItems(), (std::vector<std::string>{"A", "B"}));
    p.Command(ID_UNDO_EDIT);
    EXPECT_FALSE(s->IsProfileMarkedToDelete(2));
    EXPECT_EQ(s->currentProfile, 2);
    EXPECT_EQ(p.SelectedLine(), 2);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST(DeletePoints, ABlockIsMarkedAndTheNearestPointLeftBecomesCurrent)
{
    const struct {
        long from, to;
        long current;
    } cases[] = {
        {12, 10, 13},  // the next point after the block
        {78, 80, 77},  // at the end of the line: the last one before it
        {40, 40, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        // A new program for each case, so that the undo stack starts empty and the single record
        // found afterwards belongs to this deletion.
        Program p;
        CFileSession* s = p.SessionWithStandIn(ExampleSurvey());
        selectBlock(*s, 3, c.from, c.to);
        EXPECT_TRUE(p.Enabled(ID_DELETE_POINTS));
        p.Command(ID_DELETE_POINTS);
        // The first case selects 12 to 10, upwards. The block becomes 10, 11, 12, the record holds
        // 10 and 12 in ascending order, and the current location moves to 13. In the second case
        // 80 is the last location of the line, so the one before the block, 77, is taken.
        const long low = std::min(c.from, c.to), high = std::max(c.from, c.to);
        std::vector<long> block;
        for (long k = low; k <= high; ++k) block.push_back(k);
        EXPECT_EQ(deletedOf(*s, 3), block);
        EXPECT_EQ(s->currentLocation, c.current);
        ASSERT_EQ(s->GetUndoInfoIndex(), 1);
        EXPECT_EQ(s->GetUndoType(), UNDO_DELETE_BLOCK);
        EXPECT_EQ(s->GetUndoProfile(), 3);
        EXPECT_EQ(s->GetUndoPrevLocation(), low);
        EXPECT_EQ(s->GetUndoCurLocation(), high);
        EXPECT_TRUE(s->changed);
    }
}

TEST(DeletePoints, ALineOfOnePointOffersNoDeletion)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(SmallSurvey({{"A", 1}, {"B", 3}}));
    s->SetCurrentProfile(0);
    // A current location is set so that the refusal can only come from the length of the line.
    // Deleting the one point of A would leave the line empty; B with three points offers the
    // command.
    s->currentLocation = 0;
    EXPECT_FALSE(p.Enabled(ID_DELETE_POINTS));
    s->SetCurrentProfile(1);
    EXPECT_TRUE(p.Enabled(ID_DELETE_POINTS));
}

TEST(DeletePoints, PointsChosenOneByOneMakeOneRecordOfTheirList)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(ExampleSurvey());
    selectBlock(*s, 2, 0, 0);
    // Chosen out of order on purpose. The record keeps the rows as 7, 2, 5, while the marks read
    // back by location come out as 2, 5, 7. selectBlock has emptied the list just before, so these
    // are its only entries.
    s->selectedRows = {7, 2, 5};
    p.Command(ID_DELETE_POINTS);
    EXPECT_EQ(deletedOf(*s, 2), (std::vector<long>{2, 5, 7}));
    EXPECT_EQ(s->prevLocation, 7);
    EXPECT_EQ(s->currentLocation, 5);
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(s->GetUndoType(), UNDO_DELETE_SELECTED);
    EXPECT_EQ(s->GetUndoProfile(), 2);
    // The points need not lie side by side, so no pair of ends can describe them. Both ends hold
    // -1 and the row list alone tells the undo which points to bring back.
    EXPECT_EQ(s->GetUndoPrevLocation(), -1);
    EXPECT_EQ(s->GetUndoCurLocation(), -1);
    ASSERT_EQ(s->GetUndoTotalChanRow(), 3);
    EXPECT_EQ(s->GetUndoChanRowIndex(0), 7);
    EXPECT_EQ(s->GetUndoChanRowIndex(1), 2);
    EXPECT_EQ(s->GetUndoChanRowIndex(2), 5);
}

// The last record before a deletion of locations 10..11 of line 1, and what the stack holds afterwards.
TEST(DeletePoints, ADeletionExtendsOnlyTheLastBlockDeletionOfItsLineFromTheSameStart)
{
    // A record with row data of its own. Its start, 10, equals the start of the deletion made
    // below, so a merge that compared only line and start would overwrite it; the row index and
    // the text "2.5" are checked afterwards to show that it did not.
    KVUndoInfo valueEdit;
    valueEdit.undoType = UNDO_CHANNEL_VALUES;
    valueEdit.profile = 1;
    valueEdit.prevLocation = 10;
    valueEdit.curLocation = 11;
    valueEdit.totalChanRow = 2;
    valueEdit.chanRowIndex = {10, 11};
    valueEdit.chanRowData = {"1.5", "2.5"};
    const struct {
        const char* what;
        int type, line;
        long from, to;  // the last record's block
        int records;  // on the stack afterwards
        long high;  // of the top record
    } cases[] = {
        {"a longer block of the line from the same start", UNDO_DELETE_BLOCK, 1, 10, 14, 1, 14},
        {"a shorter block of the line from the same start", UNDO_DELETE_BLOCK, 1, 10, 10, 1, 11},
        {"a block of another line from the same start", UNDO_DELETE_BLOCK, 2, 10, 14, 2, 11},
        {"a block of the line from another start", UNDO_DELETE_BLOCK, 1, 9, 14, 2, 11},
        {"a cut whose second part has as many points as the start", UNDO_CUT_LINE, 1, 10, 4, 2, 11},
        {"a value edit from the same start", UNDO_CHANNEL_VALUES, 1, 10, 11, 2, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        CFileSession* s = p.SessionWithStandIn(ExampleSurvey());
        KVUndoInfo last = c.type == UNDO_CHANNEL_VALUES ? valueEdit : KVUndoInfo{};
        last.undoType = c.type;
        last.profile = c.line;
        last.prevLocation = c.from;
        last.curLocation = c.to;
        // The index is raised first and the data written next, which puts the record on top of the
        // stack without running the command that would normally make it.
        s->SetUndoInfoIndex(1);
        s->SetUndoInfoData(last);
        selectBlock(*s, 1, 11, 10);
        p.Command(ID_DELETE_POINTS);
        ASSERT_EQ(s->GetUndoInfoIndex(), c.records);
        EXPECT_EQ(s->GetUndoType(), UNDO_DELETE_BLOCK);
        EXPECT_EQ(s->GetUndoProfile(), 1);
        EXPECT_EQ(s->GetUndoPrevLocation(), 10);
        EXPECT_EQ(s->GetUndoCurLocation(), c.high);
        // Two records mean that the deletion got a step of its own. The top one is taken off to
        // look at the one below, which must still have the type, line and ends it was given.
        if (c.records == 2) {
            // The record below is as it was.
            s->RemoveUndoInfo(1);
            EXPECT_EQ(s->GetUndoType(), c.type);
            EXPECT_EQ(s->GetUndoProfile(), c.line);
            EXPECT_EQ(s->GetUndoPrevLocation(), c.from);
            EXPECT_EQ(s->GetUndoCurLocation(), c.to);
            if (c.type == UNDO_CHANNEL_VALUES) {
                EXPECT_EQ(s->GetUndoTotalChanRow(), 2);
                EXPECT_EQ(s->GetUndoChanRowIndex(1), 11);
                EXPECT_EQ(s->GetUndoChanRowData(1), "2.5");
            }
        }
    }
}

TEST(DeletePoints, TwoDeletionsFromOneStartComeBackWithOneUndo)
{
    Program p;
    CFileSession* s = p.Open(ExampleSurvey());
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetSSDocument(), nullptr);
    selectBlock(*s, 1, 10, 12);
    p.Command(ID_DELETE_POINTS);
    // The second, shorter block from the same start.
    selectBlock(*s, 1, 10, 11);
    p.Command(ID_DELETE_POINTS);
    // The second block, 10 to 11, lies inside the first, 10 to 12. The record must keep the larger
    // end, or one undo would leave location 12 deleted.
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(deletedOf(*s, 1), (std::vector<long>{10, 11, 12}));
    // A cut of another line, then a deletion from the same start: each keeps its own step.
    selectBlock(*s, 3, 71, 71);
    p.Command(ID_CUT_LINE);
    // The cut at 71 leaves 81 - 71 = 10 points in the second part, so the record's first field is
    // 10. The deletion that follows starts at location 10 of the same line, and only the type of
    // the record keeps the two apart.
    ASSERT_EQ(s->GetUndoPrevLocation(), 10);
    selectBlock(*s, 3, 10, 10);
    p.Command(ID_DELETE_POINTS);
    EXPECT_EQ(s->GetUndoInfoIndex(), 3);
    // The spreadsheet undoes the deletion on line 3, the frame the cut, the spreadsheet both first blocks.
    p.Command(ID_UNDO_EDIT);
    EXPECT_TRUE(deletedOf(*s, 3).empty());
    p.Command(ID_UNDO_EDIT);
    EXPECT_EQ(s->GetRealProfileNumber(), 5);
    EXPECT_EQ(s->GetProfileLocationNum(3, 0), 81);
    p.Command(ID_UNDO_EDIT);
    EXPECT_EQ(s->currentProfile, 1);
    EXPECT_TRUE(deletedOf(*s, 1).empty());
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

// ------------------------------------------------------------------------------------------------ undo

TEST(Undo, ARecordOfTheSpreadsheetGoesToItOnTheRecordsLine)
{
    const struct {
        int type;
        int line;  // current when the spreadsheet is asked
    } cases[] = {
        {UNDO_DELETE_BLOCK, 3},
        {UNDO_DELETE_SELECTED, 3},
        {UNDO_CHANNEL_VALUES, 3},
        {UNDO_CHANNEL_RANGES, 3},
        {UNDO_RENAME_CHANNEL, 0},
        {UNDO_DISPLAY_FORMAT, 0},
        {-1, 0},  // the last: an empty stack
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Program p;
        SpreadsheetStandIn* view = p.OpenWithStandIn(ExampleSurvey());
        CFileSession* s = p.Active();
        if (c.type != -1) {
            KVUndoInfo record;
            record.undoType = c.type;
            record.profile = 3;
            s->SetUndoInfoIndex(1);
            s->SetUndoInfoData(record);
        }
        p.Command(ID_FIRST_LINE);
        ASSERT_EQ(s->currentProfile, 0);
        p.Command(ID_EDIT_UNDO);
        EXPECT_EQ(view->undoLines, std::vector<int>{c.line});
        EXPECT_EQ(p.SelectedLine(), c.line);
        // The spreadsheet removes the record itself.
        EXPECT_EQ(s->GetUndoInfoIndex(), c.type == -1 ? 0 : 1);
    }
}

TEST(Undo, LineInfoStepGivesTheNamesAndMarksBack)
{
    Program p;
    SpreadsheetStandIn* view = p.OpenWithStandIn(SmallSurvey({{"A", 2}, {"B", 2}, {"C", 2}}));
    CFileSession* s = p.Active();
    // B is hidden before the dialog opens, so the step has to bring back a mark that was already
    // set as well as remove the new one on C. A step that only cleared marks would show B after
    // the undo.
    s->MarkProfileRealIndex(1, 1);
    p.Frame()->FillLineCombo();
    kvtest::Responder r;
    r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [&](CLineInfoDlg& d) -> std::intptr_t {
        CRect row;
        d.m_lineList.GetItemRect(0, &row, LVIR_BOUNDS);
        kvtest::ClickAt(&d.m_lineList, CPoint(row.left + 20, row.CenterPoint().y));
        d.SetDlgItemText(IDC_LI_NAME, "North");
        kvtest::ClickItem(&d, IDC_LI_SET_NAME);
        // B shown again, C deleted (a double click toggles a line); C is the chosen line, so the nearest shown
        // line before it becomes current.
        for (int line : {1, 2}) {
            d.m_lineList.GetItemRect(line, &row, LVIR_BOUNDS);
            kvtest::ClickAt(&d.m_lineList, CPoint(row.left + 20, row.CenterPoint().y), kvtest::None, false, true);
        }
        return IDOK;
    });
    p.Command(ID_LINE_INFO);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(lineNames(*s), (std::vector<std::string>{"North:2", "B:2", "C(x):2"}));
    EXPECT_EQ(s->currentProfile, 1);
    EXPECT_EQ(p.SelectorItems(), (std::vector<std::string>{"North", "B"}));
    EXPECT_EQ(p.SelectedLine(), 1);
    ASSERT_EQ(s->GetUndoInfoIndex(), 1);
    EXPECT_EQ(s->GetUndoType(), UNDO_LINE_NAMES_AND_MARKS);
    p.Command(ID_UNDO_EDIT);
    EXPECT_EQ(lineNames(*s), (std::vector<std::string>{"A:2", "B(x):2", "C:2"}));
    EXPECT_EQ(p.SelectorItems(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(s->currentProfile, 0);
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
    EXPECT_TRUE(view->undoLines.empty());
}

TEST(LineInfo, NotOfferedWhenNoPointIsLeft)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(SmallSurvey({{"A", 2}, {"B", 1}}));
    // Marks each point of both lines, two in A and one in B, and the line B as well. The command
    // then answers with a message in place of the dialog.
    for (auto [line, location] : {std::pair{0, 0L}, {0, 1L}, {1, 0L}}) s->MarkLocation(line, location, 1);
    s->MarkProfileRealIndex(1, 1);
    kvtest::Responder r;
    r.Expect("All points are deleted!\nPlease restore a few points.", IDOK);
    p.Command(ID_LINE_INFO);
    EXPECT_TRUE(r.Done());
    // One point of a deleted line is enough for the dialog (which keeps that line: A has no point left).
    s->MarkLocation(1, 0, 0);
    r.Expect("This is the only profile.\n You can not delete it.", IDOK);
    r.ExpectDialog<CLineInfoDlg>(CLineInfoDlg::IDD, [](CLineInfoDlg&) -> std::intptr_t { return IDCANCEL; });
    p.Command(ID_LINE_INFO);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

// ------------------------------------------------------------------------------------------------ records

// The channels of the session's plotted curves.
std::set<int> plottedChannels(const CFileSession& s)
{
    // A curve with channel index -1 has no channel and is skipped. Curves that share a channel
    // count once, and a session without plotter data gives an empty set.
    std::set<int> out;
    if (const CPlotterAppData* plot = s.GetPlotterAppData())
        for (int curve = 0; curve < plot->GetCurveNumber(); ++curve)
            if (plot->GetChannelIndex(curve) != -1) out.insert(plot->GetChannelIndex(curve));
    return out;
}

// The example's "Gravity" (a double channel) at a location of a line.
double gravityAt(CFileSession& s, int line, long location)
{
    // GetProfileData has one output for each data type and reports the type in the last. Channel 5
    // is a double channel, so d is the one to read. It starts at 0 and not at the missing value,
    // so a call that filled nothing would not pass for a missing record.
    float f;
    double d = 0;
    int i;
    std::int32_t l;
    std::string t;
    DataType type;
    s.GetProfileData(line, 5, location, f, d, i, l, t, type);
    return d;
}

TEST(InsertPoint, OneRecordBehindTheLocationAndTheFileOpensAgainThere)
{
    Program p;
    const std::string path = ExampleSurvey();
    CFileSession* s = p.Open(path);
    ASSERT_NE(s, nullptr);
    // "Gravity" plotted.
    s->SetCurrentChannel(5);
    p.Command(2773);
    EXPECT_EQ(plottedChannels(*s), std::set<int>{5});
    selectBlock(*s, 2, 5, 5);
    EXPECT_TRUE(p.Enabled(ID_INSERT_POINT));
    p.Command(ID_INSERT_POINT);
    ASSERT_EQ(p.app->GetSessionList().size(), 1u);
    // The command closes the session and opens the file again, so s must not be used from here on.
    // The session is fetched anew, and its line, location and curves are compared with what was
    // set before.
    CFileSession* again = p.Active();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetFileName(), path);
    EXPECT_EQ(again->currentProfile, 2);
    EXPECT_EQ(again->currentLocation, 5);
    EXPECT_EQ(lineNames(*again), (std::vector<std::string>{"L100:81", "L110:81", "L120:82", "L130:81", "L140:81"}));
    // Location 5 keeps its value, the new record stands at 6 and holds the missing value, and the
    // point that was at 6 has moved to 7.
    EXPECT_NE(gravityAt(*again, 2, 5), kvtest::kMissing);
    EXPECT_EQ(gravityAt(*again, 2, 6), kvtest::kMissing);
    EXPECT_NE(gravityAt(*again, 2, 7), kvtest::kMissing);
    EXPECT_EQ(p.SelectedLine(), 2);
    // The line to return to has been used up by the reopen; -1 means that none is waiting for the
    // next file that is opened.
    EXPECT_EQ(p.app->ReloadLine(), -1);
    // The curve is plotted again.
    EXPECT_EQ(plottedChannels(*again), std::set<int>{5});
}

TEST(InsertPoints, TheDialogsChoicesAndTheReopen)
{
    Program p;
    CFileSession* s = p.Open(ExampleSurvey());
    ASSERT_NE(s, nullptr);
    selectBlock(*s, 3, 0, 0);
    kvtest::Responder r;
    // Cancelled, or No to the question: the session stays as it was.
    r.ExpectDialog<CInsertRecordsDlg>(CInsertRecordsDlg::IDD,
                                      [](CInsertRecordsDlg&) -> std::intptr_t { return IDCANCEL; });
    p.Command(ID_INSERT_POINTS);
    r.ExpectDialog<CInsertRecordsDlg>(CInsertRecordsDlg::IDD, [&](CInsertRecordsDlg&) -> std::intptr_t {
        // The question comes after the dialog has been closed with OK, so its answer is registered
        // from inside the dialog's handler, just before it returns.
        r.Expect(kInsertQuestion, IDNO);
        return IDOK;
    });
    p.Command(ID_INSERT_POINTS);
    EXPECT_TRUE(r.Done());
    // The same pointer shows that the session was not closed and opened again, neither after
    // Cancel nor after No.
    EXPECT_EQ(p.Active(), s);
    // Three records in front of the first location of every line.
    r.ExpectDialog<CInsertRecordsDlg>(CInsertRecordsDlg::IDD, [&](CInsertRecordsDlg& d) -> std::intptr_t {
        for (int id : {IDC_IR_ALL_LINES, IDC_IR_BEFORE})
            kvtest::ClickAt(d.GetDlgItem(id), CPoint(6, kvtest::Geometry(d.GetDlgItem(id)).Height() / 2));
        d.SetDlgItemText(IDC_IR_COUNT, "3");
        r.Expect(kInsertQuestion, IDYES);
        return IDOK;
    });
    // The spreadsheet's own command, whose view goes with the session it closes.
    CDocument* sheet = s->GetSSDocument();
    ASSERT_NE(sheet, nullptr);
    POSITION at = sheet->GetFirstViewPosition();
    CView* view = sheet->GetNextView(at);
    ASSERT_NE(view, nullptr);
    // Sent to the view itself, the way the spreadsheet's own menu does it. The command closes the
    // session while this view is still handling the message, so view, sheet and s must not be
    // touched once the call is back.
    view->SendMessage(WM_COMMAND, 8809, 0);
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(p.app->GetSessionList().size(), 1u);
    CFileSession* again = p.Active();
    EXPECT_EQ(lineNames(*again), (std::vector<std::string>{"L100:84", "L110:84", "L120:84", "L130:84", "L140:84"}));
    EXPECT_EQ(again->currentProfile, 3);
    EXPECT_EQ(again->currentLocation, 0);
}

TEST(InsertPoint, ASessionReadOnlyOrAFileTheUserMayNotWriteIsRefused)
{
    Program p;
    // A read-only session: refused before the dialog, the session stays.
    const std::string shown = ExampleSurvey("shown.kvt");
    CFileSession* s = p.Open(shown, 1);
    ASSERT_NE(s, nullptr);
    kvtest::Responder r;
    for (UINT id : {ID_INSERT_POINT, ID_INSERT_POINTS}) {
        r.Expect("Records cannot be inserted into a file opened read-only.", IDOK);
        p.Command(id);
        EXPECT_TRUE(r.Done());
    }
    EXPECT_EQ(p.Active(), s);

    // A file in a folder the user may not write, tried by a user without the administrator's rights.
    ::chmod(kvtest::TestDir().c_str(), 0755);
    const std::string folder = kvtest::TestPath("locked");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/survey.kvt";
    std::filesystem::copy_file(KV_EXAMPLE_SURVEY, path);
    const std::string before = kvtest::ReadBytes(path);
    // Opened while file and folder can still be written, so the session itself is not read-only.
    // The refusal below then has to come from the file's permissions, which change only after
    // this.
    CFileSession* locked = p.Open(path);
    ASSERT_NE(locked, nullptr);
    ::chmod(path.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    const std::string got = RunAsUnprivileged([&] {
        std::ostringstream out;
        kvtest::Responder prompts;
        prompts.Expect("You don't have permission to modify the file.", IDOK);
        p.Command(ID_INSERT_POINT);
        out << prompts.Done();
        prompts.Expect("You don't have permission to modify the file.", IDOK);
        // The message takes the same check as the menu command and must give the same refusal,
        // without opening the dialog.
        p.Frame()->SendMessage(UM_INSERT_POINTS);
        out << prompts.Done() << p.app->GetSessionList().size() << (p.Active() == locked);
        return out.str();
    });
    ::chmod(folder.c_str(), 0755);
    ::chmod(path.c_str(), 0644);
    // Read digit by digit: the first prompt was shown (1), so was the second (1), two sessions are
    // open, the read-only one and this one (2), and the active session is still the locked one
    // (1).
    EXPECT_EQ(got, "1121");
    EXPECT_EQ(kvtest::ReadBytes(path), before);
}

// ------------------------------------------------------------------------------------------------ new files

TEST(BreakLines, LinesWithoutPointsStayDeletedWhenTheDialogIsCancelled)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(SmallSurvey({{"A", 2}, {"B", 2}, {"C", 2}}));
    s->MarkLocation(1, 0, 1);
    s->MarkLocation(1, 1, 1);
    kvtest::Responder r;
    r.ExpectDialog<CBreakLinesDlg>(CBreakLinesDlg::IDD, [&](CBreakLinesDlg&) -> std::intptr_t {
        // B had both points deleted but was not itself marked. The command marks such a line
        // before the dialog opens, which is why the mark is already visible here and outlasts the
        // Cancel. No undo record is made for it.
        EXPECT_TRUE(s->IsProfileMarkedToDelete(1));
        return IDCANCEL;
    });
    p.Command(ID_BREAK_LINES);
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(s->IsProfileMarkedToDelete(1));
    EXPECT_FALSE(s->IsProfileMarkedToDelete(0));
    EXPECT_EQ(p.SelectorItems(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(s->GetUndoInfoIndex(), 0);
}

TEST(BreakLines, TheNewFileIsOfferedAndOpensWithTheSessionsMode)
{
    Program p;
    // Counts over both passes, since the sessions stay open: the source and the accepted new file
    // make 2 after the first pass and 4 after the second.
    std::size_t sessions = 0;
    for (int readOnly : {0, 1}) {
        SCOPED_TRACE(readOnly);
        const std::string mode = std::to_string(readOnly);
        p.OpenWithStandIn(SmallSurvey({{"A", 2}, {"B", 1}}, "small" + mode + ".kvt"), readOnly);
        ++sessions;
        const std::string first = kvtest::TestPath("broken" + mode + ".kvt");
        const std::string second = kvtest::TestPath("again" + mode + ".kvt");
        kvtest::Responder r;
        for (const std::string& target : {first, second}) {
            r.ExpectDialog<CBreakLinesDlg>(CBreakLinesDlg::IDD, [&](CBreakLinesDlg& d) -> std::intptr_t {
                d.SetDlgItemText(IDC_BL_FILE, target);
                return IDOK;
            });
            // The first file is made but not loaded, so the source stays active and the command
            // can run on it again. The second is loaded and becomes the active session.
            r.Expect("Load the new file : \n" + target + "?", target == first ? IDCANCEL : IDOK);
            p.Command(ID_BREAK_LINES);
            EXPECT_TRUE(r.Done());
            EXPECT_TRUE(std::filesystem::exists(target));
        }
        ASSERT_EQ(p.app->GetSessionList().size(), ++sessions);
        EXPECT_EQ(p.Active()->GetFileName(), second);
        EXPECT_EQ(p.Active()->GetFileMode() == SVY_READ_ONLY, readOnly == 1);
        // Each location of "X" has a value of its own: a line for each.
        EXPECT_EQ(p.Active()->GetRealProfileNumber(), 3);
    }
}

TEST(MergeLines, ATwoLineGroupBecomesOneLineAndALineAloneStaysItself)
{
    Program p;
    CFileSession* s = p.SessionWithStandIn(SmallSurvey({{"A", 3}, {"B", 2}, {"C", 2}, {"D", 1}}));
    s->MarkLocation(1, 0, 1);
    const std::string target = kvtest::TestPath("merged.kvt");
    kvtest::Responder r;
    r.ExpectDialog<CMergeProfilesDlg>(CMergeProfilesDlg::IDD, [&](CMergeProfilesDlg& d) -> std::intptr_t {
        CListBox& existing = d.m_existingList;
        // The position is worked out at each click and not once beforehand, because the list gets
        // shorter: when A and B have been merged and have left it, row 0 is C.
        auto rowAt = [&](int row) {
            CRect rect;
            existing.GetItemRect(row, &rect);
            return rect.CenterPoint();
        };
        kvtest::ClickAt(&existing, rowAt(0));
        kvtest::ClickAt(&existing, rowAt(1), kvtest::Ctrl);
        kvtest::ClickItem(&d, IDC_MP_MERGE);
        kvtest::ClickAt(&existing, rowAt(0));  // C
        kvtest::ClickItem(&d, IDC_MP_RIGHT);
        d.SetDlgItemText(IDC_MP_FILE, target);
        return IDOK;
    });
    r.Expect("Load the new file : \n" + target + "?", IDOK);
    p.Command(ID_MERGE_LINES);
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(p.app->GetSessionList().size(), 2u);
    CFileSession* merged = p.Active();
    EXPECT_EQ(merged->GetFileName(), target);
    // A brings three points and B one, since its first is deleted: 3 + 1 = 4. D was never moved to
    // the other list and so is not in the new file.
    EXPECT_EQ(lineNames(*merged), (std::vector<std::string>{"A_B:4", "C:2"}));
    long n = 0;
    double* values = nullptr;
    merged->FillDblArrTotalChanData(0, n, values, 0, -1);
    // The value 4, from the deleted first point of B, is missing between 3 and 5, and the 8 of D
    // is missing at the end. The array is allocated by the call and handed over, so the test has
    // to free it with delete[].
    EXPECT_EQ(std::vector<double>(values, values + n), (std::vector<double>{1, 2, 3, 5, 6, 7}));
    delete[] values;
    // The open file is as it was.
    EXPECT_EQ(lineNames(*s), (std::vector<std::string>{"A:3", "B:2", "C:2", "D:1"}));
    // A new file that cannot be made: no question, no new session.
    p.app->SetActiveIndex(0);
    // The folder does not exist, so the file cannot be created. No answer to the load question is
    // registered, and the count of two sessions must not change.
    const std::string nowhere = kvtest::TestPath("no-such-folder/merged.kvt");
    r.ExpectDialog<CMergeProfilesDlg>(CMergeProfilesDlg::IDD, [&](CMergeProfilesDlg& d) -> std::intptr_t {
        kvtest::ClickItem(&d, IDC_MP_RIGHT);
        d.SetDlgItemText(IDC_MP_FILE, nowhere);
        return IDOK;
    });
    p.Command(ID_MERGE_LINES);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(p.app->GetSessionList().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// ------------------------------------------------------------------------------------------------ calculator

TEST(TransverseMercator, TheSpreadsheetIsAskedForItsCalculator)
{
    Program p;
    SpreadsheetStandIn* view = p.OpenWithStandIn(ExampleSurvey());
    EXPECT_TRUE(p.Enabled(ID_TM_CALCULATOR));
    p.Command(ID_TM_CALCULATOR);
    EXPECT_EQ(view->calculator, (std::vector<std::pair<int, int>>{{1, 0}}));
    // The second session becomes the active one, so the check that follows asks about a file
    // opened read-only, for which the calculator is not offered.
    SpreadsheetStandIn* shown = p.OpenWithStandIn(ExampleSurvey("shown.kvt"), 1);
    EXPECT_FALSE(p.Enabled(ID_TM_CALCULATOR));
    EXPECT_TRUE(shown->calculator.empty());
}

}  // namespace
