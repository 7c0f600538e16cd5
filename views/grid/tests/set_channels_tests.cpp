// The Set Channels dialog in the program: the lists, the proposals, the refusals of OK in their order, what a
// choice changes in the document and the grid object, the preset, and Cancel.
#include "grid_test_util.h"
#include "kv/core/SessionChannels.h"
#include "kv/testing/ui_driver.h"

using namespace kvgridtest;

namespace {

// The tests open a survey through GridRun with a given current channel, then drive the dialog from
// a callback that runs while it is up. The code the callback returns, IDOK or IDCANCEL, ends the
// dialog, and the document is checked afterwards. StartGrid asks for the channels of a new grid,
// StartGridWithPreset offers them beforehand and can do without the dialog, and ChooseChannels
// asks again on an existing document. An expected dialog or message has to be registered before
// the call or click that raises it.
std::vector<std::string> items(CSetChannelsDlg& dialog, int box)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(box));
    std::vector<std::string> out;
    // A missing box, or one that is not a combo box, yields an empty list, so the caller's
    // comparison fails instead of the test crashing.
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
        std::string text;
        combo->GetLBText(i, text);
        // Joining the name and the item data lets one comparison check both: MAGX stored with
        // channel 3 becomes "MAGX@3".
        out.push_back(text + "@" + std::to_string(combo->GetItemData(i)));
    }
    return out;
}

// Renames the fixture's channels by position, from channel 0 on. A shorter list leaves the
// remaining names alone; a longer one would index past the channels.
std::string fixtureFile(const std::string& name, std::vector<std::string> names)
{
    kvtest::SurveyFixture f = MagFixture();
    for (std::size_t i = 0; i < names.size(); ++i) f.channels[i].name = names[i];
    return f.Write(kvtest::TestPath(name));
}

}  // namespace

TEST(SetChannels, ListsTheChannelsThatAreNotTextAndProposesTheFirstNamesWithXAndY)
{
    GridRun run(MagFixture().Write(kvtest::TestPath("sc.kvt")), kMagX);
    // Filled inside the callback because the boxes can be read only while the dialog exists.
    std::vector<std::string> seen;
    CKVGridDoc* doc = run.StartGrid([&](CSetChannelsDlg& d) {
        const std::vector<std::string> listed{"LINE@0", "EASTING@1", "NORTHING@2", "MAGX@3", "MAGY@4"};
        EXPECT_EQ(items(d, IDC_SC_X), listed);
        EXPECT_EQ(items(d, IDC_SC_Y), listed);
        EXPECT_EQ(items(d, IDC_SC_DATA), listed);
        seen = {Selected(d, IDC_SC_X), Selected(d, IDC_SC_Y), Selected(d, IDC_SC_DATA)};
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_SC_UTM));
        // The data box is still empty here, and OK is refused until it has a choice.
        Choose(d, IDC_SC_DATA, "MAGX");
        return IDOK;
    });
    // The current channel is the proposed X: the data waits for a choice.
    EXPECT_EQ(seen, (std::vector<std::string>{"MAGX", "MAGY", ""}));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nXChannel, kMagX);
    EXPECT_EQ(doc->m_nYChannel, kMagY);
    EXPECT_EQ(doc->m_nCoordMode, 2);
}

// The data box proposes the current channel unless X or Y already took it. In the magnetic file
// channel 1 is Y, so the box stays empty; in the gravity file channel 2 is neither, so Elevation
// is proposed.
TEST(SetChannels, OnTheExamplesTheFirstProposalLeavesTheDataToTheUserUnlessAnotherChannelIsCurrent)
{
    struct Row {
        const char* file;
        int current;
        const char* data;
        // Picked only when the proposal is empty; the last two rows never use it.
        const char* chosen;
        int chosenChannel;
    };
    // A new session's current channel is its first, X on both; Gravity and Mag are the last channels.
    const Row rows[] = {{"gravity-lines.kvt", 0, "", "Gravity", 5},
                        {"magnetic-lines.kvt", 0, "", "Mag", 4},
                        {"magnetic-lines.kvt", 1, "", "Mag", 4},
                        {"gravity-lines.kvt", 5, "Gravity", "Gravity", 5},
                        {"gravity-lines.kvt", 2, "Elevation", "Elevation", 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.file << " current " << r.current);
        GridRun run(std::string(KV_EXAMPLES) + "/" + r.file, r.current);
        std::vector<std::string> seen;
        CKVGridDoc* doc = run.StartGrid([&](CSetChannelsDlg& d) {
            seen = {Selected(d, IDC_SC_X), Selected(d, IDC_SC_Y), Selected(d, IDC_SC_DATA)};
            // With no data proposed, OK must first be refused with the message; the dialog stays
            // up, so the choice can then be made in the same run.
            if (seen[2].empty()) {
                kvtest::Responder says;
                says.Expect("Please, set Data Channel", IDOK);
                kvtest::ClickItem(&d, IDOK);
                EXPECT_TRUE(says.Done());
                Choose(d, IDC_SC_DATA, r.chosen);
            }
            kvtest::ClickItem(&d, IDOK);
            return IDOK;
        });
        EXPECT_EQ(seen, (std::vector<std::string>{"X", "Y", r.data}));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_nDataChannel, r.chosenChannel);
        EXPECT_EQ(doc->m_nXChannel, 0);
        EXPECT_EQ(doc->m_nYChannel, 1);
        run.session->changed = FALSE;
    }
}

// X still finds MAGX by its name, but none of the five names holds a Y, so Y falls back to channel
// 0, LINE.
TEST(SetChannels, WithoutANameHoldingYTheFirstFileChannelIsProposed)
{
    GridRun run(fixtureFile("noy.kvt", {"LINE", "EAST", "NORTH", "MAGX", "TOTAL"}), kMagX);
    std::vector<std::string> seen;
    run.StartGrid([&](CSetChannelsDlg& d) {
        seen = {Selected(d, IDC_SC_X), Selected(d, IDC_SC_Y)};
        return IDCANCEL;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"MAGX", "LINE"}));
}

TEST(SetChannels, OKChecksDataThenXThenYAndStaysUntilAllAreSet)
{
    GridRun run(MagFixture().Write(kvtest::TestPath("ok.kvt")), kMagX);
    CKVGridDoc* doc = run.StartGrid([&](CSetChannelsDlg& d) {
        // Clears the proposals too, so that all three refusals can be reached.
        for (int box : {IDC_SC_DATA, IDC_SC_X, IDC_SC_Y}) dynamic_cast<CComboBox*>(d.GetDlgItem(box))->SetCurSel(-1);
        const char* messages[] = {"Please, set Data Channel", "Please, set channel for X coordinate",
                                  "Please, set channel for Y coordinate"};
        const int boxes[] = {IDC_SC_DATA, IDC_SC_X, IDC_SC_Y};
        const char* names[] = {"MAGY", "EASTING", "EASTING"};
        // Each round fills only the box just complained about, so the next message proves the
        // order: data is refused first, then X once MAGY is set, then Y once X is EASTING. The
        // fourth OK, after the loop, goes through.
        for (int i = 0; i < 3; ++i) {
            kvtest::Responder says;
            says.Expect(messages[i], IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(says.Done());
            EXPECT_TRUE(d.GetSafeHwnd() != nullptr);
            Choose(d, boxes[i], names[i]);
        }
        // X and Y may name the same channel; the UTM box sets the coordinate mode.
        d.CheckDlgButton(IDC_SC_UTM, BST_CHECKED);
        kvtest::ClickItem(&d, IDOK);
        return IDOK;
    });
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nDataChannel, kMagY);
    EXPECT_EQ(doc->m_nXChannel, kEasting);
    EXPECT_EQ(doc->m_nYChannel, kEasting);
    // The ticked box gives mode 0; the first test leaves it clear and gets 2.
    EXPECT_EQ(doc->m_nCoordMode, 0);
    // The chosen data channel also becomes the session's current one, which was MAGX when the run
    // began.
    EXPECT_EQ(run.session->GetCurrentChannel(), kMagY);
}

TEST(SetChannels, TheTabOrderRunsXYDataTheBoxSetCancel)
{
    GridRun run(MagFixture().Write(kvtest::TestPath("tab.kvt")), kMagX);
    std::vector<int> order;
    DWORD setStyle = 0;
    run.StartGrid([&](CSetChannelsDlg& d) {
        // The first key reaches the X box while the dialog comes up and leaves the focus there.
        CWnd* w = d.GetDlgItem(IDC_SC_X);
        // Each Tab goes to the control that has the focus at that moment. If the focus is lost the
        // loop stops early, and the short list fails the comparison below.
        for (int i = 0; i < 6 && w; ++i) {
            kvtest::PressKey(w, VK_TAB);
            w = CWnd::GetFocus();
            if (w) order.push_back(w->GetDlgCtrlID());
        }
        setStyle = d.GetDlgItem(IDOK)->GetStyle();
        return IDCANCEL;
    });
    // The mask keeps only the button type, so other style bits cannot disturb the comparison.
    EXPECT_EQ(setStyle & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(order, (std::vector<int>{IDC_SC_X, IDC_SC_Y, IDC_SC_DATA, IDC_SC_UTM, IDOK, IDCANCEL}));
}

TEST(SetChannels, OnlyANewXOrYTellsTheGridObjectItsDataChanged)
{
    GridRun run(MagFixture().Write(kvtest::TestPath("change.kvt")), kMagX);
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char* what;
        const char *x, *y, *data;
        bool changed;
    };
    // The cases build on each other, since each OK is kept. From EASTING, NORTHING and MAGX, the
    // first changes only the data, the second only X to MAGX, the third only Y to LINE; reordering
    // them would change what counts as new.
    for (const Case c :
         {Case{"new data", "EASTING", "NORTHING", "MAGY", false}, Case{"new X", "MAGX", "NORTHING", "MAGY", true},
          Case{"new Y", "MAGX", "LINE", "MAGY", true}}) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so that a flag raised by the one before cannot pass for this one's
        // result.
        doc->m_pGridding->m_bDataChanged = FALSE;
        doc->m_pGridding->m_bExtentChanged = FALSE;
        doc->m_bHasGrid = TRUE;
        // A grid object's geometry flags stay as they are for a new data channel.
        run.responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, [&](CSetChannelsDlg& d) {
            Choose(d, IDC_SC_X, c.x);
            Choose(d, IDC_SC_Y, c.y);
            Choose(d, IDC_SC_DATA, c.data);
            return IDOK;
        });
        EXPECT_TRUE(doc->ChooseChannels());
        EXPECT_EQ(bool(doc->m_pGridding->m_bDataChanged), c.changed);
        EXPECT_FALSE(doc->m_pGridding->m_bExtentChanged);
        // The grid is dropped in all three cases, even for new data alone, where m_bDataChanged
        // stays clear.
        EXPECT_FALSE(doc->m_bHasGrid);
    }
}

TEST(SetChannels, ChangingXOrYOrClearingUTMDropsTheLatLonLinesEvenOnCancel)
{
    GridRun run(MagFixture().Write(kvtest::TestPath("latlon.kvt")), kMagX);
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    // Mode 0 brings the dialog up with the UTM box ticked, so the click in the last case clears
    // it.
    doc->m_nCoordMode = 0;
    struct Case {
        const char* what;
        std::function<void(CSetChannelsDlg&)> act;
        bool dropped;
    };
    // Unlike accepted choices, cancelled ones do not carry over: each case starts again from
    // EASTING, NORTHING and a ticked UTM box.
    for (const Case& c : {Case{"nothing", [](CSetChannelsDlg&) {}, false},
                          Case{"X", [](CSetChannelsDlg& d) { Choose(d, IDC_SC_X, "MAGX"); }, true},
                          Case{"Y", [](CSetChannelsDlg& d) { Choose(d, IDC_SC_Y, "MAGY"); }, true},
                          Case{"UTM cleared", [](CSetChannelsDlg& d) { kvtest::ClickItem(&d, IDC_SC_UTM); }, true}}) {
        SCOPED_TRACE(c.what);
        // Filled again each time, because a case that drops the lines leaves both lists empty for
        // the next.
        doc->m_latLines.assign(2, KVLatLonLine{});
        doc->m_lonLines.assign(3, KVLatLonLine{});
        doc->m_bShowLatLines = doc->m_bShowLonLines = TRUE;
        run.responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, [&](CSetChannelsDlg& d) {
            EXPECT_TRUE(d.IsDlgButtonChecked(IDC_SC_UTM));
            c.act(d);
            return IDCANCEL;
        });
        EXPECT_FALSE(doc->ChooseChannels());
        EXPECT_EQ(doc->m_latLines.empty(), c.dropped);
        EXPECT_EQ(doc->m_lonLines.empty(), c.dropped);
        EXPECT_EQ(!doc->m_bShowLatLines && !doc->m_bShowLonLines, c.dropped);
        // Cancel changes no channel.
        EXPECT_EQ(doc->m_nXChannel, kEasting);
    }
}

// A preset with X or Y at -1, on the text channel 5 or beyond the last channel is not used as it
// stands: the dialog comes up instead.
TEST(SetChannels, APresetCountsOnlyWhenXAndYNameListedChannels)
{
    struct Case {
        const char* what;
        int data, x, y;
        bool dialog;
    };
    for (const Case c : {Case{"both", kMagY, kEasting, kNorthing, false}, Case{"lone X", kMagY, kEasting, -1, true},
                         Case{"lone Y", kMagY, -1, kNorthing, true}, Case{"text X", kMagY, 5, kNorthing, true},
                         Case{"past the end", kMagY, kEasting, 9, true}}) {
        SCOPED_TRACE(c.what);
        GridRun run(MagFixture().Write(kvtest::TestPath("preset.kvt")), kMagX);
        // The dialog is expected only for an unusable preset; the valid one has to produce the
        // document without it.
        if (c.dialog)
            run.responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, [](CSetChannelsDlg& d) {
                Choose(d, IDC_SC_DATA, "MAGX");
                return IDOK;
            });
        CKVGridDoc* doc = run.StartGridWithPreset(c.data, c.x, c.y);
        ASSERT_NE(doc, nullptr);
        EXPECT_GE(run.session->GetCurrentChannel(), 0);
        // Where the dialog came up, X and Y are whatever it proposed, so these checks ask only
        // that both are set.
        EXPECT_GE(doc->m_nXChannel, 0);
        EXPECT_GE(doc->m_nYChannel, 0);
        // In the other cases the callback chose MAGX, so the preset's data channel can be checked
        // only here.
        if (!c.dialog) {
            EXPECT_EQ(doc->m_nDataChannel, kMagY);
        }
    }
}

TEST(SetChannels, ThePresetLeftForARewrittenFileNamesTheSameChannels)
{
    const std::string file = MagFixture().Write(kvtest::TestPath("rewrite.kvt"));
    // Declared outside the block so that the numbers outlive the first run, which must end before
    // the file is opened again.
    int data = -1, x = -1, y = -1;
    {
        GridRun run(file, kMagY);
        CKVGridDoc* doc = run.StartGridWithPreset(kMagY, kMagX, kNorthing);
        ASSERT_NE(doc, nullptr);
        // EASTING goes with the rewrite: the channels after it move up by one.
        run.session->DeleteFileChannel(kEasting, 1);
        const CGridAppData* grid = run.session->GetGridAppData();
        // The session still counts EASTING, so its numbers are translated to those of the
        // rewritten file: data 4 becomes 3, X 3 becomes 2 and Y 2 becomes 1. The deleted channel
        // itself maps to -1.
        data = RewrittenChannelIndex(*run.session, grid->GetDataChannelIndex());
        x = RewrittenChannelIndex(*run.session, grid->GetXChannelIndex());
        y = RewrittenChannelIndex(*run.session, grid->GetYChannelIndex());
        EXPECT_EQ(RewrittenChannelIndex(*run.session, kEasting), -1);
        std::vector<int> lines;
        ASSERT_TRUE(run.session->AddDataRecord(0, 1, 1, 1, lines));
    }
    GridRun again(file, 0);
    CKVGridDoc* doc = again.StartGridWithPreset(data, x, y);
    ASSERT_NE(doc, nullptr);
    // Names are compared because the numbers are meant to differ between the two runs.
    EXPECT_EQ(again.session->GetChannelName(doc->m_nXChannel), "MAGX");
    EXPECT_EQ(again.session->GetChannelName(doc->m_nYChannel), "NORTHING");
    EXPECT_EQ(again.session->GetChannelName(doc->m_nDataChannel), "MAGY");
}
