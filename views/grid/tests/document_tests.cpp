// The grid document over a session in the program: its making and refusal, the data walk, ranges and their
// clipping, the nearest location, the frame test, the map image, the reloads and the current location.
#include <QImage>

#include <cmath>
#include <fstream>

#include "grid_test_util.h"
#include "kv/grid/KVGrid.h"
#include "kv/testing/pictures.h"
#include "kv/ui/doc.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/wnd.h"
#include "kv/user_messages.h"

using namespace kvgridtest;

namespace {

// The mag fixture with line L2 deleted and the first location of L1 deleted.
struct MagRun : GridRun {
    MagRun() : GridRun(MagFixture().Write(kvtest::TestPath("mag.kvt")), kMagX)
    {
        session->MarkProfileRealIndex(1, 1);
        session->MarkLocation(0, 0, 1);
    }
    // The marks are not to be saved.
    ~MagRun()
    {
        if (session) session->changed = FALSE;
    }
};

// A survey of one line of n locations at x = i, y = 0 with the given values.
std::string lineFile(const std::string& name, const std::vector<double>& values)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", static_cast<long>(values.size())}};
    kvtest::FixtureChannel x, y, v;
    x.name = "X";
    y.name = "Y";
    v.name = "V";
    for (std::size_t i = 0; i < values.size(); ++i) {
        x.values.push_back(static_cast<double>(i));
        y.values.push_back(0);
    }
    v.values = values;
    f.channels = {x, y, v};
    return f.Write(kvtest::TestPath(name));
}

}  // namespace

TEST(GridDocument, MadeInTheProgramItHoldsTheChosenChannelsRangesAndClasses)
{
    MagRun run;
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(run.session->IfGridCreated());
    EXPECT_EQ(doc->GetTitle(), "Grid: " + run.session->GetFileName());
    EXPECT_EQ(doc->m_nXChannel, kEasting);
    EXPECT_EQ(doc->m_nYChannel, kNorthing);
    EXPECT_EQ(doc->m_nDataChannel, kMagX);
    EXPECT_TRUE(doc->m_bReady);
    EXPECT_TRUE(doc->m_bChannelsSet);
    EXPECT_FALSE(doc->m_bHasGrid);
    // Tick steps 20 (X) and 5 (Y): the scale of the smaller.
    EXPECT_EQ(doc->m_nScale, 1000);
    EXPECT_EQ(doc->m_nLineInterval, 5);
    // Deleted line L2 (500.., 1000..) and the deleted first location of L1 are left out; the missing value too.
    EXPECT_EQ(doc->GetLineCount(), 3);
    EXPECT_EQ(doc->GetTotalLocationCount(), 9);
    EXPECT_EQ(doc->GetUsableLocationCount(), 6);
    EXPECT_EQ(doc->m_dXMin, 110);
    EXPECT_EQ(doc->m_dXMax, 230);
    EXPECT_EQ(doc->m_dYMin, 0);
    EXPECT_EQ(doc->m_dYMax, 50);
    EXPECT_EQ(doc->m_dDataMin, 20);
    EXPECT_EQ(doc->m_dDataMax, 70);
    EXPECT_EQ(doc->GetValue(2, 1), 1e30);
    // Five values, none clipped (trunc(5 x 0.025) = 0, trunc(5 x 0.975) = 4).
    EXPECT_EQ(doc->m_dValueMin, 20);
    EXPECT_EQ(doc->m_dValueMax, 70);
    ASSERT_NE(doc->m_pClassBounds, nullptr);
    EXPECT_EQ(doc->m_pClassBounds[0], 20);
    EXPECT_EQ(doc->m_pClassBounds[45], 70);
    // The axis frame holds the view window.
    EXPECT_LE(doc->m_dAxisX0, doc->m_dXMin);
    EXPECT_GE(doc->m_dAxisX1, doc->m_dXMax);
    EXPECT_EQ(run.session->GetCurrentChannel(), kMagX);
    // The session's grid data carries the channels.
    EXPECT_EQ(run.session->GetGridAppData()->GetXChannelIndex(), kEasting);
}

TEST(GridDocument, TheGridToolbarGetsItsButtonsOnceWithTwoDropDowns)
{
    MagRun run;
    ASSERT_NE(run.StartGridWithPreset(kMagX, kEasting, kNorthing), nullptr);
    CToolBar& bar = run.main->toolbar;
    const std::vector<UINT> ids{32800, 32793, 0, 32774, 32787, 0, 32786, 32794, 0, 32798, 32797, 32802};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) LoadKVGridTool(&bar);  // shown again
        ASSERT_EQ(bar.GetCount(), 12);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(bar.GetItemID(i), ids[static_cast<std::size_t>(i)]) << i;
            const bool dropDown = ids[static_cast<std::size_t>(i)] == 32793 ||
                                  ids[static_cast<std::size_t>(i)] == 32774;
            EXPECT_EQ((bar.GetButtonStyle(i) & TBSTYLE_DROPDOWN) != 0, dropDown) << i;
        }
        EXPECT_TRUE(bar.GetToolBarCtrl().GetExtendedStyle() & TBSTYLE_EX_DRAWDDARROWS);
        EXPECT_EQ(bar.GetSafeHwnd() != nullptr, true);
    }
    // One picture of its own per button, and the pointing button's three (pointer, zoom box, move).
    EXPECT_EQ(kvtest::ToolbarStripFaults(IDR_KVGRID, 9), std::vector<std::string>{});
    for (UINT id : {IDB_GRID_POINTING, IDB_GRID_ZOOM_BOX, IDB_GRID_MOVE})
        EXPECT_EQ(kvtest::ToolbarStripFaults(static_cast<int>(id), 1), std::vector<std::string>{});
}

TEST(GridDocument, RefusedItLeavesNoDocumentAndTheSessionNoPointerToIt)
{
    struct Case {
        const char* what;
        int current;
        bool cancel;
    };
    for (const Case c : {Case{"cancelled", kMagX, true}, Case{"no current channel", -1, false}}) {
        SCOPED_TRACE(c.what);
        GridRun run(MagFixture().Write(kvtest::TestPath("refuse.kvt")), c.current);
        if (c.cancel)
            run.StartGrid([](CSetChannelsDlg&) { return IDCANCEL; });
        else {
            run.session->BeReadyToGrid();
            run.Pump();
        }
        EXPECT_EQ(run.session->GetGridDocument(), nullptr);
        EXPECT_FALSE(run.session->IfGridCreated());
        CDocTemplate* t = nullptr;
        for (CDocTemplate* each : run.app.DocTemplates()) {
            std::string name;
            if (each->GetDocString(name, CDocTemplate::docName) && name == "KVGrid") t = each;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->Documents().empty());
        // The session reaches its views as usual: no grid document is left to reach.
        run.session->RefreshViews();
        run.session->RefreshCurLocation();
        // And a grid can be made afterwards.
        run.session->SetCurrentChannel(kMagX);
        EXPECT_NE(run.StartGridWithPreset(kMagX, kEasting, kNorthing), nullptr);
    }
}

TEST(GridDocument, ItOpensOnTheSessionAndPresetItIsHandedAndThePresetServesTheFirstChoiceOnly)
{
    GridRun run(MagFixture().Write(kvtest::TestPath("handed.kvt")), kMagX);
    ASSERT_NE(run.session, nullptr);
    // Another file is the host's active session; the document still opens on the one it is handed.
    CFileSession* other = run.host.OpenSession(surveyFile("other.kvt", threeLines()));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(run.host.GetActiveSession(), other);
    other->SetCurrentChannel(2);
    run.host.gridPreset = {0, -1, -1};
    auto* doc = dynamic_cast<CKVGridDoc*>(OpenKVGridDocument(run.session, {kMagY, kEasting, kNorthing}));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetSession(), run.session);
    EXPECT_EQ(run.session->GetGridDocument(), doc);
    EXPECT_EQ(other->GetGridDocument(), nullptr);
    EXPECT_EQ(doc->GetTitle(), "Grid: " + run.session->GetFileName());
    EXPECT_EQ(doc->m_nXChannel, kEasting);
    EXPECT_EQ(doc->m_nYChannel, kNorthing);
    EXPECT_EQ(doc->m_nDataChannel, kMagY);
    // A later choice asks the user: Cancel keeps the channels.
    run.responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, [](CSetChannelsDlg&) { return IDCANCEL; });
    EXPECT_FALSE(doc->ChooseChannels());
    EXPECT_TRUE(run.responder.Done());
    EXPECT_EQ(doc->m_nXChannel, kEasting);
    // No session, no document.
    EXPECT_EQ(OpenKVGridDocument(nullptr, {kMagY, kEasting, kNorthing}), nullptr);
}

TEST(GridDocument, ClippingCutsAFortiethAtEachEndAndKeepsARangeWithNothingInIt)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        double min, max;
    };
    std::vector<double> forty;
    for (int i = 0; i < 40; ++i) forty.push_back((i * 17) % 40 + 1.0);  // 1..40 shuffled
    const double m = kvtest::kMissing;
    for (const Case& c :
         {Case{"forty", forty, 2, 39}, Case{"one", {7.5}, 7.5, 7.5}, Case{"all missing", {m, m, m}, 1e30, -1e30}}) {
        SCOPED_TRACE(c.what);
        GridRun run(lineFile("clip.kvt", c.values), 2);
        CKVGridDoc* doc = run.StartGridWithPreset(2, 0, 1);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_dValueMin, c.min);
        EXPECT_EQ(doc->m_dValueMax, c.max);
    }
    // The single-precision fraction: 40 x (1 - 0.025f) is just below 39.
    GridRun run(lineFile("clip40.kvt", forty), 2);
    CKVGridDoc* doc = run.StartGridWithPreset(2, 0, 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_dClipFraction, 0.02500000037252903);
}

TEST(GridDocument, TheNearestLocationIsSearchedInLinesNearThePoint)
{
    MagRun run;
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char* what;
        double x, y;
        double axisX0, axisX1;  // the frame along X (Y stays 0..50)
        double value;
        int line, loc;
    };
    for (const Case& c : {
             Case{"a tie goes to the first", 115, 0, 110, 230, 20, 0, 1},
             Case{"nearest in the line", 121, 0, 110, 230, 30, 0, 2},
             Case{"within 2 % of the frame, no distance cap", 122.3, 0.9, 110, 230, 30, 0, 2},
             Case{"beyond 2 % of the frame", 122.5, 0, 110, 230, 1e30, -1, -1},
             Case{"between the lines' boxes", 150, 0.5, 110, 230, 1e30, -1, -1},
             Case{"deleted line", 505, 900, 110, 230, 1e30, -1, -1},
             Case{"zero-width frame takes the other tolerance", 108.5, 0, 110, 110, 1e30, -1, -1},
             Case{"zero-width frame inside it", 109.5, 0, 110, 110, 20, 0, 1},
         }) {
        SCOPED_TRACE(c.what);
        doc->m_dAxisX0 = c.axisX0;
        doc->m_dAxisX1 = c.axisX1;
        doc->m_dAxisY0 = 0;
        doc->m_dAxisY1 = 50;
        double x = c.x, y = c.y;
        int line = -1, loc = -1;
        EXPECT_EQ(doc->FindNearestLocation(x, y, line, loc), c.value);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(loc, c.loc);
        if (c.line < 0) {
            EXPECT_EQ(x, 1e30);
            EXPECT_EQ(y, 1e30);
        } else {
            EXPECT_EQ(x, doc->GetX(c.line, c.loc));
            EXPECT_EQ(y, doc->GetY(c.line, c.loc));
        }
    }
    // With every line deleted nothing is found.
    run.session->MarkProfileRealIndex(0, 1);
    run.session->MarkProfileRealIndex(2, 1);
    double x = 115, y = 0;
    int line = 7, loc = 7;
    EXPECT_EQ(doc->FindNearestLocation(x, y, line, loc), 1e30);
    EXPECT_EQ(line, 7);
}

TEST(GridDocument, TheFrameTestIncludesTheFrameEdges)
{
    MagRun run;
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    doc->m_dAxisX0 = 110;
    doc->m_dAxisX1 = 230;
    doc->m_dAxisY0 = 0;
    doc->m_dAxisY1 = 50;
    doc->m_pGridding->m_bExtentChanged = FALSE;
    EXPECT_TRUE(doc->IsInFrame(0, 0));  // (100, 0) is outside, but clipping is off
    doc->SetClipToFrame(TRUE);
    EXPECT_TRUE(doc->m_pGridding->m_bExtentChanged);
    EXPECT_FALSE(doc->IsInFrame(0, 0));
    EXPECT_TRUE(doc->IsInFrame(0, 1));  // (110, 0): on two edges
    EXPECT_TRUE(doc->IsInFrame(2, 3));  // (230, 50)
    doc->m_dAxisX0 = 110.000001;
    EXPECT_FALSE(doc->IsInFrame(0, 1));
    doc->m_dAxisY1 = 49.999999;
    EXPECT_FALSE(doc->IsInFrame(2, 3));
}

TEST(GridDocument, TheMapImageFormatComesFromTheExtensionInAnyCase)
{
    MagRun run;
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const std::string jpeg = kvtest::TestPath("map.JPEG"), tif = kvtest::TestPath("map.Tif");
    ASSERT_TRUE(picture.save(QString::fromStdString(jpeg), "JPEG"));
    ASSERT_TRUE(doc->LoadMapImage(jpeg));
    EXPECT_EQ(doc->m_nMapImageWidth, 7);
    EXPECT_EQ(doc->m_nMapImageHeight, 5);
    if (picture.save(QString::fromStdString(tif), "TIFF")) {
        EXPECT_TRUE(doc->LoadMapImage(tif));
        EXPECT_NE(doc->m_pMapImage, nullptr);
    }
    // No extension: refused at once, the image kept.
    EXPECT_FALSE(doc->LoadMapImage(kvtest::TestPath("map")));
    EXPECT_NE(doc->m_pMapImage, nullptr);
    // A raster that cannot be read: the library's reason, no image.
    const std::string bad = kvtest::TestPath("bad.png");
    std::ofstream(bad) << "not a picture";
    run.responder.ExpectContaining("", IDOK);
    EXPECT_FALSE(doc->LoadMapImage(bad));
    EXPECT_EQ(doc->m_pMapImage, nullptr);
}

TEST(GridDocument, AReloadRestoresTheArraysItNamesAndRecomputesWhatItSays)
{
    struct Case {
        int which;
        BOOL recompute;
        bool x, y, v, ranges, classes, axis;
    };
    const Case cases[] = {
        {-1, 0, 0, 0, 0, 0, 0, 0}, {-1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 1, 0, 0},
        {1, 0, 0, 1, 0, 0, 0, 0},  {1, 1, 0, 1, 0, 1, 0, 0},  {2, 0, 0, 0, 1, 0, 0, 0}, {2, 1, 0, 0, 1, 0, 1, 0},
        {3, 0, 1, 1, 1, 0, 0, 0},  {3, 1, 1, 1, 1, 1, 1, 0},
    };
    MagRun run;
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.which) + " " + std::to_string(c.recompute));
        GridProfileData* r = doc->m_pGridData->GetRecord(0);
        r->X[1] = r->Y[1] = r->values[1] = -9999;
        doc->m_dXMin = doc->m_dAxisX0 = -5;
        doc->m_pClassBounds[0] = -77;
        doc->ReloadChannelData(c.which, c.recompute);
        r = doc->m_pGridData->GetRecord(0);
        EXPECT_EQ(r->X[1] == 110, c.x);
        EXPECT_EQ(r->Y[1] == 0, c.y);
        EXPECT_EQ(r->values[1] == 20, c.v);
        EXPECT_EQ(doc->m_dXMin != -5, c.ranges);
        EXPECT_EQ(doc->m_pClassBounds[0] != -77, c.classes);
        EXPECT_EQ(doc->m_dAxisX0 != -5, c.axis);
        for (int which : {0, 1, 2}) doc->m_pGridData->RefreshChannelData(which);
    }
}

namespace {
// A main window that writes down, for each view command, the state the grid document has left at that moment.
class RecordingMain : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    CKVGridDoc* doc = nullptr;
    CFileSession* session = nullptr;
    std::vector<std::string> seen;
    LRESULT OnViewCommand(WPARAM, LPARAM lParam)
    {
        seen.push_back(std::string(reinterpret_cast<const char*>(lParam)) + " ready " + std::to_string(doc->m_bReady) +
                       " line " + std::to_string(session->currentProfile) + " loc " +
                       std::to_string(session->prevLocation) + "," + std::to_string(session->currentLocation));
        return 1;
    }
};
BEGIN_MESSAGE_MAP(RecordingMain, CWnd)
ON_MESSAGE(UM_VIEW_COMMAND, &RecordingMain::OnViewCommand)
END_MESSAGE_MAP()
}  // namespace

TEST(GridDocument, MakingALocationCurrentMovesTheLineFirstThenTheLocations)
{
    MagRun run;
    CKVGridDoc* doc = run.StartGridWithPreset(kMagX, kEasting, kNorthing);
    ASSERT_NE(doc, nullptr);
    run.session->SetCurrentProfile(0);
    run.session->prevLocation = run.session->currentLocation = 1;
    RecordingMain main;
    ASSERT_TRUE(main.CreateMessageOnly());
    main.doc = doc;
    main.session = run.session;
    CWnd* program = run.app.m_pMainWnd;
    run.app.m_pMainWnd = &main;
    doc->SetCurrentLocation(2, 3);
    run.app.m_pMainWnd = program;
    main.DestroyWindow();
    // The main window heard of the new line while the document was not ready and before the locations moved (the
    // line change clamps them to the new line).
    ASSERT_EQ(main.seen.size(), 1u);
    EXPECT_EQ(main.seen[0], "SetCurrentProfileToList ready 0 line 2 loc 1,1");
    EXPECT_TRUE(doc->m_bReady);
    EXPECT_EQ(run.session->currentProfile, 2);
    EXPECT_EQ(run.session->prevLocation, 3);
    EXPECT_EQ(run.session->currentLocation, 3);
}
