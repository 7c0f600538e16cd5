// The Processing menu and the tool commands, with stand-ins of the tool libraries in the program folder that
// write down their calls and answer what the test scripts (tools_standin.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../src/ProcessingMenu.h"
#include "app_test_util.h"
#include "kv/testing/recording_view.h"
#include "kv/ui/doc.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"

using kvapptest::AppRun;

namespace {
namespace fs = std::filesystem;

// Prints an address with %p, so an expected call line can name the very session and frame object
// that the tool has to receive.
std::string pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The program with the example survey open for writing, its three views recording what they get.
struct Tools {
    // The first members depend on their order: log gives the path for the environment, startup
    // holds the answer to the first dialog, primed sets both up, and only then may run start the
    // program.
    fs::path log = kvtest::TestPath("tools.log");
    kvtest::Responder startup;
    // The value is not used; the lambda is there to run between the construction of startup and
    // that of run. It also clears the variables that an earlier test in the same process may have
    // set, so each test starts with tools that succeed.
    bool primed = [this] {
        startup.ExpectFileDialogCancel(true);
        for (const char* name : {"KV_TOOL_RESULT", "KV_TOOL_PATH", "KV_TOOL_COPY_FROM", "KV_TOOL_READONLY",
                                 "KV_TOOL_CHANNEL", "KV_TOOL_NODES"})
            unsetenv(name);
        setenv("KV_TOOLS_LOG", log.c_str(), 1);
        return true;
    }();
    AppRun run;
    CMainFrame* frame = run.Frame();
    CFileSession* session = nullptr;  // the one the recording documents belong to
    // All three recorders write to this one list, so a test can check the order in which the views
    // were told as well as what they were told.
    std::vector<std::string> views;
    CFrameWnd frames[3];
    kvtest::RecordingView recorders[3];
    CDocument documents[3];

    Tools()
    {
        // Cleared before any test sends a command or opens a file.
        run.app->m_firstRunFolder.clear();  // past the first start's open dialog
        const char* names[] = {"ss", "plot", "grid"};
        for (int k = 0; k < 3; ++k) {
            frames[k].Create(nullptr, names[k]);
            recorders[k].name = names[k];
            recorders[k].log = &views;
            recorders[k].updates = true;
            recorders[k].Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frames[k], 1);
            // An MFC document deletes itself when its last view is removed. These are members of
            // an array, so that would be a delete of memory that was never allocated by new.
            documents[k].m_bAutoDelete = FALSE;
            documents[k].AddView(&recorders[k]);
        }
    }
    ~Tools()
    {
        // The session must let go of the documents before the program closes, because it would
        // otherwise keep pointers to members of this object. After a test has called Close(),
        // detach finds no session and returns at once, and run.Close() is called a second time.
        detach();
        for (int k = 0; k < 3; ++k) documents[k].RemoveView(&recorders[k]);
        run.Close();
    }
    // Ends the program; the recording documents leave the session first.
    void Close()
    {
        detach();
        run.Close();
    }

    // Opens a copy of the example survey as the active session, its documents the recording ones.
    CFileSession* Open(int readOnly = 0)
    {
        // Each call writes a fresh copy to the same path, so the example itself is not changed and
        // a second Open replaces the first copy.
        const std::string path = kvtest::TestPath("gravity-lines.kvt");
        fs::copy_file(KV_EXAMPLE_GRAVITY, path, fs::copy_options::overwrite_existing);
        auto s = std::make_unique<CFileSession>();
        std::string name = path;
        // On failure the unique_ptr frees the new session, and the recording documents stay with
        // the session they were attached to.
        if (!s->Open(OSM_OPEN, nullptr, name, readOnly)) return nullptr;
        // Done only after the new file has opened. The earlier session loses the recording
        // documents but stays in the program's list.
        detach();
        s->SetSSDocument(&documents[0]);
        s->SetPlotterDocument(&documents[1]);
        s->SetGridDocument(&documents[2]);
        session = s.get();
        // Ownership passes to the program's session list here; the session member is a plain
        // pointer used for detaching later.
        run.Sessions().push_back(s.release());
        // The new session is the last in the list, so with two sessions open its index is 1.
        run.app->SetActiveIndex(static_cast<int>(run.Sessions().size()) - 1);
        return session;
    }

    // SendMessage returns after the command has been handled, so the logs can be read right behind
    // it.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

    // The calls the stand-ins saw (their load and unload left out).
    std::vector<std::string> Calls() const
    {
        // A log that does not exist gives an empty list, so "no calls" needs no special case in
        // the tests.
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (!line.ends_with(" load") && !line.ends_with(" unload")) out.push_back(line);
        return out;
    }
    // Unlike Calls, keeps the load and unload lines, for tests of how long a library stays loaded.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    void ClearLog()
    {
        // Removing a file that is not there is no error. The log and the views are cleared
        // together, so both cover the same commands afterwards.
        fs::remove(log);
        views.clear();
    }
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        // Asks the frame as a menu does before it opens. With true, as in MFC, a command that
        // nobody handles comes out disabled.
        ui.DoUpdate(frame, true);
        return ui.enabled;
    }

private:
    void detach()
    {
        // Makes a second call harmless. If session is set it must still be alive, because it is
        // used below: a test may not close the session of Open() behind this object's back.
        if (!session) return;
        session->SetSSDocument(nullptr);
        session->SetPlotterDocument(nullptr);
        session->SetGridDocument(nullptr);
        session = nullptr;
    }
};

}  // namespace

// ------------------------------------------------------------------------------------------------ the menu

TEST(ProcessingMenu, TheGroupTableOfTheStart)
{
    Tools t;
    CKavrelApp& app = *t.run.app;
    ASSERT_EQ(app.GetProcessingGroupCount(), 5);
    const struct {
        int id;
        std::string title;
        std::vector<int> items;
    } groups[] = {
        {0, "Gravity Data Processing", {12}},
        {1, "Magnetic Data Processing", {9, 10, 11}},
        {2, "Filters", {}},
        {3, "Drift", {}},
        {4, "Stack Utilities", {1, 3}},
    };
    // The title and the item count are asked for by group id, the items by position in the table.
    // Both numbers are the same for these five groups; the group added at the end has id 9 at
    // position 5.
    for (int index = 0; index < 5; ++index) {
        const auto& g = groups[index];
        EXPECT_EQ(app.GetProcessingGroupId(index), g.id);
        EXPECT_EQ(app.GetProcessingGroupTitle(g.id), g.title);
        ASSERT_EQ(app.GetProcessingGroupItemCount(g.id), static_cast<int>(g.items.size()));
        for (std::size_t k = 0; k < g.items.size(); ++k)
            EXPECT_EQ(app.GetProcessingGroupItem(index, static_cast<int>(k)), g.items[k]);
        // One past the last item gives -1, and for the groups without items that is already
        // position 0.
        EXPECT_EQ(app.GetProcessingGroupItem(index, static_cast<int>(g.items.size())), -1);
    }
    // Out of range, and ids that no record or title has.
    EXPECT_EQ(app.GetProcessingGroupId(-1), -1);
    EXPECT_EQ(app.GetProcessingGroupId(5), -1);
    EXPECT_EQ(app.GetProcessingGroupItem(5, 0), -1);
    EXPECT_EQ(app.GetProcessingGroupItem(1, -1), -1);
    EXPECT_EQ(app.GetProcessingGroupItemCount(9), 0);
    EXPECT_EQ(app.GetProcessingGroupTitle(9), "");
    // An id without a title or items is accepted and goes to the end of the table.
    app.AddProcessingGroup(9);
    EXPECT_EQ(app.GetProcessingGroupCount(), 6);
    EXPECT_EQ(app.GetProcessingGroupId(5), 9);
    EXPECT_EQ(app.GetProcessingGroupItem(5, 0), -1);
}

TEST(ProcessingMenu, ThePopupItsSubmenusAndWhereItStands)
{
    Tools t;
    // Each level is indented by two spaces and the number is the command. "Derivatives By FFT"
    // stands in two popups with the same command, 2832, so one handler serves both.
    const std::string expected = "Gravity Data Processing\n"
                                 "  Corrections\n"
                                 "    Latitude, Free Air, Tide, Bouguer 2817\n"
                                 "    Create Regional Topography Grid 2827\n"
                                 "    Regional Terrain Correction 2826\n"
                                 "    Local Terrain Correction 2828\n"
                                 "    Absolute Gravity Calculation 2823\n"
                                 "  Derivatives By FFT 2832\n"
                                 "Magnetic Data Processing\n"
                                 "  IGRF Calculator 2830\n"
                                 "  Magnetic Compensation 2831\n"
                                 "  Derivatives By FFT 2832\n"
                                 "Filters 2799\n"
                                 "Drift Correction 2822\n"
                                 "Stack Utilities\n"
                                 "  Stack Data 2800\n"
                                 "  Bin Data 2811\n";
    EXPECT_EQ(kvapptest::DumpMenu(t.frame->m_processingMenu), expected);
    // The gravity popup, its corrections, the magnetics and the stack popups belong to the frame.
    EXPECT_EQ(t.frame->m_processingSubmenus.size(), 4u);
    // Both menu bars of the frame have to show the popup, directly behind "&Tools".
    for (CMenu* menu : {&t.frame->m_defaultMenu, &t.frame->m_docMenu}) {
        std::string titles;
        for (const CMenu::Item& item : menu->Items()) titles += item.text + " ";
        EXPECT_NE(titles.find("&Tools &Processing "), std::string::npos) << titles;
        for (const CMenu::Item& item : menu->Items()) {
            if (item.text == "&Processing") {
                // The two bars refer to one and the same popup and not to copies, which is why
                // building it once is enough for both.
                EXPECT_EQ(item.popupRef, &t.frame->m_processingMenu);
            }
        }
    }
    // A menu without "&Tools" gets it second; of two, the first one is followed.
    CMenu menu;
    menu.CreateMenu();
    for (const char* text : {"&File", "&View", "&Help"}) menu.AppendMenu(MF_STRING, 1, text);
    t.frame->InsertProcessingMenu(menu);
    CMenu twice;
    twice.CreateMenu();
    for (const char* text : {"&Tools", "&Edit", "&Tools"}) twice.AppendMenu(MF_STRING, 1, text);
    t.frame->InsertProcessingMenu(twice);
    auto titles = [](const CMenu& m) {
        std::string out;
        for (const CMenu::Item& item : m.Items()) out += item.text + " ";
        return out;
    };
    EXPECT_EQ(titles(menu), "&File &Processing &View &Help ");
    EXPECT_EQ(titles(twice), "&Tools &Processing &Edit &Tools ");
    // A rebuilt popup starts afresh; "Convert waveform" and a separator come only from codes no group has.
    t.frame->BuildProcessingMenu();
    // The same text as before shows that the old items were removed first; without that, each item
    // would be there twice.
    EXPECT_EQ(kvapptest::DumpMenu(t.frame->m_processingMenu), expected);
    CMenu popup;
    popup.CreatePopupMenu();
    // Code 2 gives "Convert waveform", 0 the separator and 13 the drift correction; 15 and -1 have
    // no item and add nothing.
    for (int code : {2, 0, 13, 15, -1}) t.frame->AppendProcessingItem(popup, code);
    EXPECT_EQ(kvapptest::DumpMenu(popup), "Convert waveform 2806\n-\nDrift Correction 2822\n");
}

TEST(ProcessingMenu, UpdateRules)
{
    Tools t;
    // Commands that work on files need no session and are enabled in each state checked below.
    // Those in the second list need an active session that is open for writing.
    const std::vector<UINT> always = {2798, 2800, 2819, 2825};
    const std::vector<UINT> session = {2799, 2801, 2806, 2816, 2817, 2820, 2822,
                                       2823, 2826, 2827, 2828, 2830, 2831, 2832};
    auto check = [&](bool sessionTools, const char* state) {
        SCOPED_TRACE(state);
        for (UINT id : always) EXPECT_TRUE(t.Enabled(id)) << id;
        for (UINT id : session) EXPECT_EQ(t.Enabled(id), sessionTools) << id;
        // Bin Data stays disabled in all four states, although its command still runs when it is
        // sent directly, as the test of the session tools does.
        EXPECT_FALSE(t.Enabled(2811));
    };
    check(false, "no session");
    ASSERT_NE(t.Open(1), nullptr);
    check(false, "read-only session");
    // The read-only session is still in the list. The commands become enabled because the active
    // session decides, not whether some session is writable.
    ASSERT_NE(t.Open(0), nullptr);
    check(true, "session open for writing");
    // Both sessions remain open, but with none active the session tools are disabled again.
    t.run.app->SetActiveIndex(-1);
    check(false, "none active");
}

// Every tool command is one row of the table: the frame answers each row's command, and every command of the
// menu's item codes has its row.
TEST(ProcessingMenu, EveryRowOfTheToolTableIsACommandOfTheFrameAndEveryMenuCommandHasItsRow)
{
    Tools t;
// Turns each row of the tool table into its command id and a comma, so the array below is filled
// from the table itself.
#define KV_TEST_TOOL_ID(id, ...) id,
    const UINT rows[] = {KV_PROCESSING_TOOLS(KV_TEST_TOOL_ID)};
#undef KV_TEST_TOOL_ID
    // A row added to the built-in table needs this number raised, and a row in the binding tests
    // as well.
    EXPECT_EQ(std::size(rows), 19u);
    for (UINT id : rows) {
        SCOPED_TRACE(id);
        ASSERT_NE(t.frame->ProcessingToolOf(id), nullptr);
        EXPECT_EQ(t.frame->ProcessingToolOf(id)->command, id);
        // The probe asks whether the frame has a handler for the command.
        EXPECT_TRUE(t.frame->OnCmdMsg(id, KV_CN_PROBE, nullptr));
    }
    // Codes without an item and items without a command, such as a separator, are passed over.
    for (int code = 0; code <= 14; ++code)
        if (const KVProcessingItem* item = KVProcessingItemOf(code); item && item->command)
            EXPECT_NE(t.frame->ProcessingToolOf(item->command), nullptr) << item->text;
    EXPECT_EQ(t.frame->ProcessingToolOf(2807), nullptr);  // the TM calculator is a command of its own
}

// A tool added as one row of the frame's table, in the stand-in of a library no built-in tool has: its item is in
// the popup of the group it names, its command calls the entry and refreshes as the row says, and a missing entry
// is told with the row's message. The built-in tools answer as before, and the built-in table takes the row away.
TEST(ProcessingMenu, ARowAddedToTheFramesTableIsInTheMenuBindsAndRefreshes)
{
    // Declared before t and therefore destroyed after it, so the rows exist for as long as the
    // frame does.
    std::vector<KVProcessingTool> rows(KVBuiltInProcessingTools().begin(), KVBuiltInProcessingTools().end());
    // The 4 is the id of the "Stack Utilities" group, where the item should appear. The row's own
    // enabling rule asks for a writable session.
    rows.push_back({2900, KVToolEnabled::WritableSession, "SampleTool.dll", "SampleSessionTool",
                    "Unable to load the sample tool", "The sample tool was not found", KVToolCall::SessionTool,
                    "Sample Tool", 4});
    // This row has no menu text and no group, so it adds a command but no item. Its entry does not
    // exist in the library, which is needed for the message further down.
    rows.push_back({2901, KVToolEnabled::Always, "SampleTool.dll", "NoSuchEntry", "Unable to load the sample tool",
                    "The other sample tool was not found", KVToolCall::SessionTool});
    Tools t;
    const std::string builtIn = kvapptest::DumpMenu(t.frame->m_processingMenu);
    // The added item is expected at the very end of the dump, which holds only while "Stack
    // Utilities" is the last group and "Bin Data" its last item.
    ASSERT_TRUE(builtIn.ends_with("Stack Utilities\n  Stack Data 2800\n  Bin Data 2811\n")) << builtIn;
    // Without the row the frame does not know the command, so a later true answer comes from the
    // table that was set.
    EXPECT_FALSE(t.frame->OnCmdMsg(2900, KV_CN_PROBE, nullptr));

    t.frame->SetProcessingTools(rows);
    EXPECT_EQ(kvapptest::DumpMenu(t.frame->m_processingMenu), builtIn + "  Sample Tool 2900\n");
    EXPECT_TRUE(t.frame->OnCmdMsg(2900, KV_CN_PROBE, nullptr));
    // No session is open yet: the row that needs a writable one is disabled, while the one marked
    // Always is enabled.
    EXPECT_FALSE(t.Enabled(2900));
    EXPECT_TRUE(t.Enabled(2901));
    CFileSession* s = t.Open();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(t.Enabled(2900));

    const std::string call = "SampleTool SampleSessionTool " + pointer(s) + " " + pointer(t.frame);
    // With result 1 the spreadsheet view is updated, with 0 no view is told. The library is loaded
    // and freed again for each run, as only the gravity library is kept.
    for (int result : {1, 0}) {
        SCOPED_TRACE(result);
        t.ClearLog();
        setenv("KV_TOOL_RESULT", std::to_string(result).c_str(), 1);
        t.Command(2900);
        EXPECT_EQ(t.Events(), (std::vector<std::string>{"SampleTool load", call, "SampleTool unload"}));
        EXPECT_EQ(t.views, result ? std::vector<std::string>{"ss:update"} : std::vector<std::string>{});
    }
    unsetenv("KV_TOOL_RESULT");
    {
        t.ClearLog();
        kvtest::Responder r;
        r.Expect("The other sample tool was not found", IDOK);
        t.Command(2901);
        EXPECT_TRUE(r.Done());
        // Calls leaves out load and unload, so this says that no entry ran, not that the library
        // was left alone.
        EXPECT_TRUE(t.Calls().empty());
    }
    t.ClearLog();
    // A built-in tool has to bind and run as before while the longer table is set.
    t.Command(2831);
    EXPECT_EQ(t.Calls(), std::vector<std::string>{"MagTools MagCompensation " + pointer(s) + " " + pointer(t.frame)});

    // Going back to the built-in table removes the item and the command without a restart of the
    // program.
    t.frame->SetProcessingTools(KVBuiltInProcessingTools());
    EXPECT_EQ(kvapptest::DumpMenu(t.frame->m_processingMenu), builtIn);
    EXPECT_FALSE(t.frame->OnCmdMsg(2900, KV_CN_PROBE, nullptr));
    t.Close();
}

// ------------------------------------------------------------------------------------------------ the tools

TEST(ToolCommands, SessionToolsGetTheActiveSessionAndRefreshTheViews)
{
    Tools t;
    CFileSession* s = t.Open();
    ASSERT_NE(s, nullptr);
    // Channel index 2 is chosen below, so at least three channels must exist.
    ASSERT_GE(s->GetChannelNumber(), 3);
    // A channel put in front makes display positions differ from file indexes.
    s->InsertColumn(0, DT_DOUBLE, "Front", "u");
    s->SetCurrentProfile(1);
    s->SetCurrentChannel(2);
    // The column put in at position 0 moves the others by one, so the channel with file index 2 is
    // displayed at position 3. A mix-up of the two numbers would show in the expected lines.
    ASSERT_EQ(s->GetDisplayCurrentChanIndex(), 3);
    const std::string session = pointer(s), frame = pointer(t.frame);
    const std::string lineArgs = session + " " + frame + " 1 2";
    // One command with the tool's answer, the one call expected in the log, what the views are
    // told in their order, and the message if there is one. The pairs with results 1 and 0 show
    // that a cancelled tool causes no refresh. After sorting the grid is told the display position
    // 3, after the drift correction the file index 2.
    const struct {
        UINT command;
        int result;
        std::string call;
        std::vector<std::string> views;
        std::string message;
    } cases[] = {
        {2801, 1, "LineOps ChannelInterpolation " + lineArgs, {}, ""},
        {2806, 0, "LineOps HalfSineFlip " + lineArgs, {}, ""},
        {2811, 1, "LineOps BinData " + lineArgs, {}, ""},
        {2816, 1, "LineOps CoordShift " + session + " " + frame, {"ss:update"}, ""},
        {2816, 0, "LineOps CoordShift " + session + " " + frame, {}, ""},
        {2820, 1, "LineOps SortAllByChannel " + lineArgs, {"ss:15,0,0", "grid:15,1,3", "plot:15,1,-1"}, ""},
        {2820, 0, "LineOps SortAllByChannel " + lineArgs, {}, "Sorting procedure failed"},
        {2822, 1, "LineOps DriftCorrection " + lineArgs, {"ss:15,0,0", "grid:15,1,2", "plot:15,1,-1"}, ""},
        {2822, 0, "LineOps DriftCorrection " + lineArgs, {}, ""},
        {2799, 1, "FilterTool DoFilterTool " + session, {}, ""},
        {2817, 1, "GravTools GravCorrection " + session + " " + frame, {"ss:update"}, ""},
        {2817, 0, "GravTools GravCorrection " + session + " " + frame, {}, ""},
        {2823, 1, "GravTools AbsGravityCalculation " + session + " " + frame, {"ss:update"}, ""},
        {2827, 1, "GravTools RegionalTopoGrid " + session + " " + frame, {"ss:update"}, ""},
        {2826, 1, "GravTools GravityTerrainCorrection " + session + " " + frame + " -1", {"plot:15,1,7"}, ""},
        {2826, 0, "GravTools GravityTerrainCorrection " + session + " " + frame + " -1", {}, ""},
        {2828, 1, "GravTools LocalGravityTerrainCorrection " + session + " " + frame + " -1", {"plot:15,1,7"}, ""},
        {2830, 1, "MagTools IGRFCalculator " + session + " " + frame + " 3", {"ss:update"}, ""},
        {2831, 1, "MagTools MagCompensation " + session + " " + frame, {"ss:update"}, ""},
        {2831, 0, "MagTools MagCompensation " + session + " " + frame, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call + " -> " + std::to_string(c.result));
        t.ClearLog();
        setenv("KV_TOOL_RESULT", std::to_string(c.result).c_str(), 1);
        kvtest::Responder r;
        // Only the failed sort has a message to answer; for the other rows the responder gets no
        // script.
        if (!c.message.empty()) r.Expect(c.message, IDOK);
        t.Command(c.command);
        // The gravity library is loaded by its first row and stays, but Calls leaves loads out, so
        // the rows do not depend on each other here.
        EXPECT_EQ(t.Calls(), std::vector<std::string>{c.call});
        EXPECT_EQ(t.views, c.views);
    }
    kvtest::Responder closing;
    // The inserted column counts as an unsaved change, so closing asks. The program is closed here
    // and not left to the destructor of t, because this responder is destroyed before t.
    closing.Expect("Do you want to save the changes you made?", IDNO);
    t.Close();
}

// Whatever line a tool leaves current, the line box names it afterwards and every view is told, as a choice in
// the box tells them; a tool that leaves the line as it was changes nothing.
TEST(ToolCommands, AfterEveryToolTheBoxAndTheViewsShowTheSessionsLine)
{
    Tools t;
    CFileSession* s = t.Open();
    ASSERT_NE(s, nullptr);
    // The tools are told to go to line index 3, so there have to be at least four lines.
    ASSERT_GE(s->GetRealProfileNumber(), 4);
    const UINT commands[] = {2801, 2806, 2816, 2820, 2822, 2799, 2817, 2823, 2827, 2826, 2828, 2830, 2831, 2832};
    // What a choice in the line box sends: all three views get the same notice, the grid last. The
    // second half of the test relies on that last entry.
    const std::vector<std::string> told{"ss:15,0,0", "plot:15,0,0", "grid:15,0,0"};
    for (UINT command : commands) {
        for (int result : {1, 0}) {
            SCOPED_TRACE(std::to_string(command) + " -> " + std::to_string(result));
            s->SetCurrentProfile(1);
            t.frame->FillLineCombo();
            ASSERT_EQ(t.frame->m_lineCombo.GetLBText(t.frame->m_lineCombo.GetCurSel()), s->GetProfileName(1));
            t.ClearLog();
            setenv("KV_TOOL_RESULT", std::to_string(result).c_str(), 1);
            setenv("KV_TOOL_LINE", "3", 1);
            kvtest::Responder r;
            // The command is sent twice in each round, so a failing sort shows its message twice.
            for (int k = 0; k < 2; ++k)
                if (command == 2820 && result == 0) r.Expect("Sorting procedure failed", IDOK);
            t.Command(command);
            // Without the variable the second run below leaves the line alone.
            unsetenv("KV_TOOL_LINE");
            EXPECT_EQ(s->GetCurrentProfile(), 3);
            EXPECT_EQ(t.frame->m_lineCombo.GetLBText(t.frame->m_lineCombo.GetCurSel()), s->GetProfileName(3));
            // Guards the step back of three entries from the end on the next line.
            ASSERT_GE(t.views.size(), told.size());
            // Only the last three entries are compared, because the tool's own refresh may come
            // before them.
            EXPECT_EQ(std::vector<std::string>(t.views.end() - 3, t.views.end()), told);

            // Left on its line, nothing more is told than the tool's own refresh.
            t.ClearLog();
            t.Command(command);
            EXPECT_EQ(t.frame->m_lineCombo.GetLBText(t.frame->m_lineCombo.GetCurSel()), s->GetProfileName(3));
            // The tool's own refresh is allowed, but the notice about a changed line would end
            // with this grid entry.
            EXPECT_TRUE(t.views.empty() || t.views.back() != "grid:15,0,0") << t.views.back();
            EXPECT_TRUE(r.Done());
        }
    }
    unsetenv("KV_TOOL_RESULT");
    t.Close();
}

TEST(ToolCommands, TheGravityLibraryIsLoadedOnceAndGoesWithTheFrame)
{
    Tools t;
    ASSERT_NE(t.Open(), nullptr);
    // Opening a session does not load the library; the first gravity command does.
    EXPECT_EQ(t.frame->m_gravityLibrary, nullptr);
    for (UINT id : {2817u, 2826u, 2823u}) t.Command(id);
    t.Command(2831);
    const std::vector<std::string> events = t.Events();
    // One load and three calls for gravity, then load, call and unload for the magnetics tool make
    // seven.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0], "GravTools load");
    EXPECT_TRUE(events[1].starts_with("GravTools GravCorrection "));
    EXPECT_TRUE(events[2].starts_with("GravTools GravityTerrainCorrection "));
    EXPECT_TRUE(events[3].starts_with("GravTools AbsGravityCalculation "));
    // The magnetics library is freed after its command.
    EXPECT_EQ(events[4], "MagTools load");
    EXPECT_TRUE(events[5].starts_with("MagTools MagCompensation "));
    EXPECT_EQ(events[6], "MagTools unload");
    EXPECT_NE(t.frame->m_gravityLibrary, nullptr);
    t.Close();
    // The unload comes with the closing of the program, so it can be checked only after Close.
    EXPECT_EQ(t.Events().back(), "GravTools unload");
}

TEST(ToolCommands, TheFFTGridSizeOfOneRunIsWhereTheNextStarts)
{
    Tools t;
    CFileSession* s = t.Open();
    ASSERT_NE(s, nullptr);
    const std::string call = "MagTools DerivativesFFT " + pointer(s) + " " + pointer(t.frame);
    setenv("KV_TOOL_NODES", "128 32", 1);
    t.Command(2832);
    setenv("KV_TOOL_RESULT", "0", 1);  // cancelled: the sizes stay
    setenv("KV_TOOL_NODES", "16 16", 1);
    t.Command(2832);
    // The second run was cancelled, so its 16 by 16 is dropped and the third run starts from 128
    // by 32 again.
    t.Command(2832);
    EXPECT_EQ(t.Calls(), (std::vector<std::string>{call + " 64 64", call + " 128 32", call + " 128 32"}));
    EXPECT_EQ(t.frame->m_fftNodesU, 128);
    EXPECT_EQ(t.frame->m_fftNodesV, 32);
    // This tool causes no refresh, not even after the run that succeeded.
    EXPECT_TRUE(t.views.empty());
}

TEST(ToolCommands, FiltersAndTheOtherToolsRefuseAReadOnlySession)
{
    Tools t;
    ASSERT_NE(t.Open(1), nullptr);
    // One or more commands of each library, so the refusal is checked for line, filter, gravity
    // and magnetics tools alike.
    for (UINT id : {2799u, 2801u, 2816u, 2820u, 2817u, 2830u, 2832u}) {
        SCOPED_TRACE(id);
        t.ClearLog();
        kvtest::Responder r;
        // The same text appears when no session is open at all; the check asks for an active
        // session that is writable.
        r.Expect("There is no active file opened in Read-Write Mode", IDOK);
        t.Command(id);
        EXPECT_TRUE(t.Calls().empty());
    }
    // The filter library was loaded for the command and freed again.
    t.ClearLog();
    {
        kvtest::Responder r;
        r.Expect("There is no active file opened in Read-Write Mode", IDOK);
        t.Command(2799);
    }
    // The library is loaded before the session is checked, so even a refused command leaves a pair
    // of events, and the pair shows that nothing stays loaded.
    EXPECT_EQ(t.Events(), (std::vector<std::string>{"FilterTool load", "FilterTool unload"}));
}

// ------------------------------------------------------------------------------------------------ file tools

TEST(ToolCommands, StackDataAsksForItsInputAndOpensTheResultReadOnly)
{
    Tools t;
    const std::string input = kvapptest::WriteSurvey("input.kvt");
    const std::string result = kvapptest::WriteSurvey("stacked.kvt");
    setenv("KV_TOOL_PATH", result.c_str(), 1);
    {
        kvtest::Responder r;
        // An empty list of files stands for a cancelled dialog. The function checks the title and
        // the filter that the program asked for.
        r.ExpectOpenFile({}, [](const KVFileDialogRequest& q) {
            EXPECT_EQ(q.title, "Open KVT file");
            EXPECT_EQ(q.filter, "KVT files (*.kvt)|*.kvt|");
        });
        t.Command(2800);
    }
    EXPECT_TRUE(t.Calls().empty());  // cancelled: no stacking
    {
        kvtest::Responder r;
        r.ExpectOpenFile({input});
        t.Command(2800);
    }
    // The tool is given the chosen input and the frame; it gets no session, and none is open at
    // this point.
    EXPECT_EQ(t.Calls(), std::vector<std::string>{"LineOps StackData " + input + " " + pointer(t.frame)});
    // Only the result was opened, as the first session; the input is read by the tool and does not
    // become a session.
    ASSERT_EQ(t.run.Sessions().size(), 1u);
    CFileSession* stacked = t.run.Sessions()[0];
    EXPECT_EQ(stacked->GetFileName(), result);
    EXPECT_EQ(stacked->GetFileMode(), SVY_READ_ONLY);
    // Save is off for it.
    CCmdUI ui;
    ui.m_nID = 2784;  // Save
    ui.DoUpdate(t.frame, true);
    EXPECT_FALSE(ui.enabled);
}

TEST(ToolCommands, MergeAndNewFileOpenTheirResults)
{
    Tools t;
    const std::string merged = kvapptest::WriteSurvey("merged.kvt");
    setenv("KV_TOOL_PATH", merged.c_str(), 1);
    // Merging opens its result as the tool says, read-only or writable. A new file is opened for
    // writing even when the tool says read-only.
    const struct {
        UINT command;
        const char* readOnly;
        SVYFileMode mode;
    } cases[] = {{2798, "1", SVY_READ_ONLY}, {2798, "0", SVY_READ_WRITE}, {2825, "1", SVY_READ_WRITE}};
    std::size_t sessions = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.readOnly);
        setenv("KV_TOOL_READONLY", c.readOnly, 1);
        t.Command(c.command);
        // The count goes up by one with each case: the same file opened again gives another
        // session and does not bring the earlier one to the front.
        ASSERT_EQ(t.run.Sessions().size(), ++sessions);
        EXPECT_EQ(t.run.Sessions().back()->GetFileName(), merged);
        EXPECT_EQ(t.run.Sessions().back()->GetFileMode(), c.mode);
    }
    // Cancelled: nothing opens.
    setenv("KV_TOOL_RESULT", "0", 1);
    t.Command(2798);
    t.Command(2825);
    EXPECT_EQ(t.run.Sessions().size(), sessions);
}

TEST(ToolCommands, AResultThatIsNotThereIsToldAndOpensNothing)
{
    Tools t;
    // The folder "gone" is not created, so the path cannot be opened or copied.
    const std::string missing = kvtest::TestPath("gone/result.kvt");
    const std::string input = kvapptest::WriteSurvey("input.kvt");
    setenv("KV_TOOL_PATH", missing.c_str(), 1);
    for (UINT id : {2798u, 2819u, 2825u, 2800u}) {
        SCOPED_TRACE(id);
        kvtest::Responder r;
        // The script follows each command: stacking asks for its input first, appending asks
        // whether to open the result. Stacking opens its result read-only and makes no work copy,
        // so it shows only the last message.
        if (id == 2800) r.ExpectOpenFile({input});
        if (id == 2819) r.Expect("Do you want to open the result file?", IDYES);
        if (id != 2800) r.Expect("No such file or directory", IDOK);  // the work copy cannot be made
        r.Expect("File could not be open", IDOK);
        t.Command(id);
        EXPECT_TRUE(r.Done());
        EXPECT_TRUE(t.run.Sessions().empty());
    }
    // A tool that succeeds without naming its result.
    unsetenv("KV_TOOL_PATH");
    kvtest::Responder r;
    r.Expect("File could not be open", IDOK);
    t.Command(2825);
    EXPECT_TRUE(t.run.Sessions().empty());
}

TEST(ToolCommands, AppendOntoAnOpenChangedFileKeepsTheFreshResult)
{
    Tools t;
    const std::string target = kvapptest::WriteSurvey("result.kvt");
    const std::string fresh = kvtest::TestPath("fresh.kvt");
    fs::copy_file(KV_EXAMPLE_GRAVITY, fresh);
    setenv("KV_TOOL_PATH", target.c_str(), 1);
    setenv("KV_TOOL_COPY_FROM", fresh.c_str(), 1);
    const struct {
        bool changed;
        int open;
    } cases[] = {{true, IDYES}, {false, IDNO}, {true, IDNO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.changed ? "changed" : "unchanged") + (c.open == IDYES ? ", opened" : ""));
        // Each round begins with the original content again, because the round before left the
        // fresh result at this path.
        fs::copy_file(kvapptest::WriteSurvey("original.kvt"), target, fs::copy_options::overwrite_existing);
        ASSERT_EQ(t.run.app->OpenSurveyFile(OSM_OPEN, nullptr, target, 0), 1);
        CFileSession* open = t.run.Sessions().back();
        // An edit that was not saved. If the program wrote it back while closing the session, the
        // tool's result would be lost.
        if (c.changed) open->AlterCurLocData("99");
        ASSERT_EQ(open->IsFileChanged(), c.changed ? 1 : 0);
        kvtest::Responder r;
        // The notice is expected only if there were unsaved changes, and before the question about
        // opening the result.
        if (c.changed) r.Expect("The result replaced an open file; its unsaved changes were not saved.", IDOK);
        r.Expect("Do you want to open the result file?", c.open);
        t.Command(2819);
        EXPECT_TRUE(r.Done());
        // Byte for byte the tool's file, so neither closing the old session nor opening the new
        // one has written to it.
        EXPECT_EQ(kvtest::ReadBytes(target), kvtest::ReadBytes(fresh));
        // The old session of the target is closed in every case. One session remains if the result
        // was opened, and none if that was declined.
        ASSERT_EQ(t.run.Sessions().size(), c.open == IDYES ? 1u : 0u);
        if (c.open == IDYES) {
            EXPECT_EQ(t.run.Sessions()[0]->GetFileName(), target);
            EXPECT_FALSE(t.run.Sessions()[0]->IsFileChanged());
            // Leaves no session behind, so the counts of the next round start from zero.
            t.run.app->CloseAllSessions();
        }
    }
    // Closing the program afterwards asks nothing and leaves the result as it is.
    t.Close();
    EXPECT_EQ(kvtest::ReadBytes(target), kvtest::ReadBytes(fresh));
}
