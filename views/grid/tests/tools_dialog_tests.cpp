// The Tools dialog of the grid view: the modeless protocol against a recording owner, the dialog in the program
// (opened by the view's Tools command, reopened on the last page, every page applying), and each page as a table
// of its controls, the members and layers they set, their enable rules and their refusals.
#include <QImage>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "AxesPage.h"
#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "LegendFormatDlg.h"
#include "grid_test_util.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"
#include "kv/ui/image.h"
#include "kv/ui/msgmap.h"

using namespace kvgridtest;

namespace {

// The window a modeless dialog asks to be closed: it keeps each UM_MODELESS_CLOSE's wParam.
class RecordingOwner : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    RecordingOwner() { CreateMessageOnly(); }
    LRESULT OnModelessClose(WPARAM w, LPARAM)
    {
        closes.push_back(static_cast<int>(w));
        return 0;
    }
    std::vector<int> closes;
};

BEGIN_MESSAGE_MAP(RecordingOwner, CWnd)
ON_MESSAGE(UM_MODELESS_CLOSE, &RecordingOwner::OnModelessClose)
END_MESSAGE_MAP()

// Every layer slot LayerAll marks.
const std::vector<int> kAllSlots = {0, 1, 2, 3, 4, 5, 6, 11, CKVGridView::kRasterSlot};

std::vector<int> pumped(RecordingOwner& owner)
{
    for (int i = 0; i < 3; ++i) KVPumpMessages();
    return owner.closes;
}

}  // namespace

// ------------------------------------------------------------------------------------------ the modeless base

TEST(ModelessDialog, ClosesAreAskedOfTheOwnerWithTheirCodes)
{
    struct Row {
        const char* what;
        std::function<void(CModelessDlg&)> act;
        BOOL pinned;
        int closeCode;
        std::vector<int> posted;
    };
    const std::vector<Row> rows = {
        {"OK", [](CModelessDlg& d) { d.SendMessage(WM_COMMAND, IDOK, 0); }, FALSE, 1, {1}},
        {"Cancel", [](CModelessDlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); }, FALSE, 1, {2}},
        {"close box", [](CModelessDlg& d) { d.SendMessage(WM_CLOSE); }, FALSE, 1, {2}},
        {"deactivated, code 0", [](CModelessDlg& d) { d.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); }, FALSE, 0, {1}},
        {"deactivated, code 1", [](CModelessDlg& d) { d.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); }, FALSE, 1, {2}},
        {"deactivated, pinned", [](CModelessDlg& d) { d.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); }, TRUE, 1, {}},
        {"activated", [](CModelessDlg& d) { d.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0); }, FALSE, 1, {}},
    };
    for (const Row& row : rows) {
        RecordingOwner owner;
        CModelessDlg dlg(IDD_GRID_TOOLS, IDI_TOOLS_PINNED, IDI_TOOLS_UNPINNED, &owner);
        dlg.m_nCloseCode = row.closeCode;
        ASSERT_TRUE(dlg.Show(row.pinned)) << row.what;
        row.act(dlg);
        EXPECT_EQ(pumped(owner), row.posted) << row.what;
        EXPECT_TRUE(dlg.GetSafeHwnd()) << row.what << ": the owner closes it, not the dialog";
    }
}

TEST(ModelessDialog, ASubDialogPinsItForItsRunAndThePinComesBackOnEveryPath)
{
    struct Row {
        const char* what;
        BOOL pinnedBefore;
        std::function<void(kvtest::Responder&)> sub;  // runs inside the sub-dialog rule
        bool throws;
    };
    const std::vector<Row> rows = {
        {"message answered", FALSE,
         [](kvtest::Responder& r) {
             r.Expect("Interpolate Data first or Load Grid", IDOK);
             AfxMessageBox("Interpolate Data first or Load Grid");
         },
         false},
        {"file dialog cancelled", FALSE,
         [](kvtest::Responder& r) {
             r.ExpectFileDialogCancel(true);
             CFileDialog d(TRUE);
             EXPECT_EQ(d.DoModal(), IDCANCEL);
         },
         false},
        {"colour dialog cancelled while pinned", TRUE,
         [](kvtest::Responder& r) {
             r.ExpectModal("color", 0, [](void*) -> std::intptr_t { return IDCANCEL; });
             CColorDialog d(0);
             d.DoModal();
         },
         false},
        {"a failure inside", FALSE, [](kvtest::Responder&) { throw std::runtime_error("grid file unreadable"); }, true},
    };
    for (const Row& row : rows) {
        RecordingOwner owner;
        kvtest::Responder responder;
        CModelessDlg dlg(IDD_GRID_TOOLS, IDI_TOOLS_PINNED, IDI_TOOLS_UNPINNED, &owner);
        ASSERT_TRUE(dlg.Show(row.pinnedBefore));
        bool thrown = false;
        try {
            CModelessDlg::SubDialog pin(&dlg);
            EXPECT_TRUE(dlg.m_bPinned) << row.what;
            EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_hIconPinned) << row.what;
            // The modal window takes the activation: the dialog stays.
            dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
            row.sub(responder);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, row.throws) << row.what;
        EXPECT_EQ(dlg.m_bPinned, row.pinnedBefore) << row.what;
        EXPECT_EQ(dlg.GetIcon(FALSE), row.pinnedBefore ? dlg.m_hIconPinned : dlg.m_hIconUnpinned) << row.what;
        EXPECT_EQ(pumped(owner), std::vector<int>{}) << row.what;
        // Switching to the map afterwards closes an unpinned dialog.
        dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        EXPECT_EQ(pumped(owner), row.pinnedBefore ? std::vector<int>{} : std::vector<int>{2}) << row.what;
    }
}

TEST(ModelessDialog, ThePinButtonTogglesAndTwiceIsUnpinnedAgain)
{
    RecordingOwner owner;
    CModelessDlg dlg(IDD_GRID_TOOLS, IDI_TOOLS_PINNED, IDI_TOOLS_UNPINNED, &owner);
    ASSERT_NE(dlg.m_hIconPinned, nullptr);
    ASSERT_NE(dlg.m_hIconUnpinned, nullptr);
    EXPECT_EQ(dlg.m_hIconUnpinned, LoadIcon(nullptr, IDI_TOOLS_UNPINNED));
    ASSERT_TRUE(dlg.Show(FALSE));
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_hIconUnpinned);
    dlg.SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU, 0);
    EXPECT_TRUE(dlg.m_bPinned);
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.m_hIconPinned);
    dlg.SendMessage(WM_SYSCOMMAND, SC_DEFAULT, 0);
    EXPECT_FALSE(dlg.m_bPinned);
    EXPECT_EQ(dlg.GetIcon(FALSE), LoadIcon(nullptr, IDI_TOOLS_UNPINNED));
    // The pin is the layer's caption-icon button at the top right: a click there does the same.
    auto* pin = dlg.Widget()->findChild<QToolButton*>("kvcaptionicon");
    ASSERT_NE(pin, nullptr);
    pin->click();
    EXPECT_TRUE(dlg.m_bPinned);
    EXPECT_TRUE(pin->isChecked());
    pin->click();
    EXPECT_FALSE(dlg.m_bPinned);
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_hIconUnpinned);
    EXPECT_EQ(pumped(owner), std::vector<int>{});
}

TEST(ModelessDialog, ItIsOwnedByTheOwnersTopLevelWindow)
{
    ToolsRun run;
    ASSERT_NE(run.tools, nullptr);
    ASSERT_TRUE(run.tools->GetSafeHwnd());
    // Over the main frame (a top-level window of its own, owned by the frame's), so it never sinks behind it.
    ASSERT_NE(run.tools->Widget(), nullptr);
    EXPECT_TRUE(run.tools->Widget()->isWindow());
    EXPECT_EQ(run.tools->Widget()->parentWidget(), run.view->GetTopLevelParent()->Widget());
}

// ------------------------------------------------------------------------------------- the dialog in the program

TEST(ToolsDialog, TheToolsCommandOpensItUnpinnedWithTheTabsInOrder)
{
    ToolsRun run;
    ASSERT_NE(run.tools, nullptr);
    CGridToolsDlg& t = *run.tools;
    EXPECT_TRUE(t.GetSafeHwnd());
    EXPECT_EQ(t.GetWindowText(), "Tools");
    EXPECT_FALSE(t.m_bPinned);
    EXPECT_EQ(t.m_nCloseCode, 0);
    // "Margins&&Titles" shows one ampersand.
    const std::vector<std::string> tabs = {"Lines", "Mesh",           "Mesh Grid", "Contour",
                                           "Axes",  "Margins&Titles", "Map",       "Legend"};
    ASSERT_EQ(t.m_tabCtrl.GetItemCount(), static_cast<int>(tabs.size()));
    for (int i = 0; i < t.m_tabCtrl.GetItemCount(); ++i) EXPECT_EQ(t.m_tabCtrl.GetItemText(i), tabs[std::size_t(i)]);
    // The hidden buttons of the template, and the tips of the shared controls.
    for (int id : {IDOK, IDCANCEL, IDC_TOOLS_DEFAULT}) EXPECT_FALSE(t.GetDlgItem(id)->IsWindowVisible()) << id;
    EXPECT_EQ(t.m_pageMesh.GetDlgItem(IDC_PAGE_APPLY)->Widget()->toolTip().toStdString(), "Apply changes");
    EXPECT_EQ(t.m_pageLines.GetDlgItem(IDC_LP_LABELS)->Widget()->toolTip().toStdString(), "Click to change Color");
    EXPECT_TRUE(t.m_pageLines.IsWindowVisible());
    EXPECT_FALSE(t.m_pageMesh.IsWindowVisible());
    // The buttons show their icons.
    const std::tuple<CWnd*, int, UINT> icons[] = {{&t.m_pageMesh, IDC_PAGE_APPLY, IDI_PAGE_APPLY},
                                                  {&t.m_pageMesh, IDC_PAGE_INTERPOLATE, IDI_PAGE_INTERPOLATE},
                                                  {&t.m_pageLines, IDC_LP_CHANNELS, IDI_PAGE_CHANNELS},
                                                  {&t.m_pageMeshGrid, IDC_MG_SAVE, IDI_PAGE_SAVE_GRID},
                                                  {&t.m_pageMeshGrid, IDC_MG_LOAD_DIFFERENCE, IDI_PAGE_LOAD_DIFFERENCE},
                                                  {&t.m_pageMap, IDC_MAP_LOAD, IDI_MAP_LOAD},
                                                  {&t.m_pageMap, IDC_MAP_SAVE, IDI_MAP_SAVE}};
    // Their files are there, read as images and have the table's size.
    std::vector<KVImageResource> rows;
    for (const KVImageResource& r : KVImageResources())
        if (r.kind == KVResourceKind::Icon && r.file.find("/icon-1") != std::string::npos) rows.push_back(r);
    EXPECT_GE(rows.size(), 10u);
    EXPECT_EQ(KVCheckImageResources(rows), std::vector<std::string>{});
    for (const auto& [page, id, icon] : icons) {
        auto* button = dynamic_cast<CButton*>(page->GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_NE(button->GetIcon(), nullptr) << id;
        EXPECT_EQ(button->GetIcon(), LoadIcon(nullptr, icon)) << id;
    }
    // Switching to the map closes it: the view destroys the unpinned dialog (code 1 after the view cleared it).
    t.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    run.Pump();
    EXPECT_FALSE(t.GetSafeHwnd());
    EXPECT_EQ(run.view->m_pToolsDlg.get(), &t) << "the dialog object lives as long as the view";
}

TEST(ToolsDialog, ItReopensOnTheLastPageAndStaysWhilePinned)
{
    ToolsRun run;
    CGridToolsDlg& t = *run.tools;
    t.m_tabCtrl.ClickTab(2);
    EXPECT_TRUE(t.m_pageMeshGrid.IsWindowVisible());
    EXPECT_FALSE(t.m_pageLines.IsWindowVisible());
    EXPECT_EQ(t.m_nActivePage, 2);
    t.m_tabCtrl.ClickTab(3);
    EXPECT_TRUE(t.m_pageContour.IsWindowVisible());
    EXPECT_EQ(t.m_nActivePage, 3);
    t.m_tabCtrl.ClickTab(6);
    EXPECT_TRUE(t.m_pageMap.IsWindowVisible());
    EXPECT_EQ(t.m_nActivePage, 6);
    t.m_tabCtrl.ClickTab(2);
    // Pinned, the deactivation leaves it open; Escape unpins and closes it.
    t.SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU, 0);
    t.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    run.Pump();
    ASSERT_TRUE(t.GetSafeHwnd());
    t.m_pageMeshGrid.SendMessage(WM_COMMAND, IDCANCEL, 0);
    run.Pump();
    EXPECT_FALSE(t.GetSafeHwnd());
    run.Open();
    ASSERT_TRUE(t.GetSafeHwnd());
    EXPECT_TRUE(t.m_pageMeshGrid.IsWindowVisible());
    EXPECT_EQ(t.m_tabCtrl.GetCurSel(), 2);
    EXPECT_FALSE(t.m_bPinned);
}

TEST(ToolsDialog, InTheProgramEveryPageAppliesAndEnterThenClosesTheDialog)
{
    ToolsRun run;
    CGridToolsDlg& t = *run.tools;
    ASSERT_TRUE(t.GetSafeHwnd());
    // With a grid shown, so that its layer is drawn (and cleaned) too.
    run.WithGrid();
    run.view->m_show.grid = TRUE;
    run.view->m_pContour->ComputeLevels();
    // Each page takes a changed value on Enter (its OK), which applies it and then closes the dialog.
    struct Row {
        const char* page;
        std::function<void(CGridToolsDlg&)> edit;
        std::function<bool(CKVGridView&)> applied;
        std::vector<int> layers;
    };
    const std::vector<Row> rows = {
        {"Lines",
         [](CGridToolsDlg& d) { ToolsRun::Click(d.m_pageLines, IDC_LP_DIFFERENT); },
         [](CKVGridView& v) { return v.m_lines.differentColours == TRUE; },
         {kData}},
        {"Mesh",
         [](CGridToolsDlg& d) { d.m_pageMesh.SetDlgItemText(IDC_MP_MIN, "1.5"); },
         [](CKVGridView& v) { return v.m_pDoc->m_dValueMin == 1.5; },
         {kData, kGrid}},
        {"Mesh Grid",
         [](CGridToolsDlg& d) { d.m_pageMeshGrid.SetDlgItemText(IDC_MG_SKIP_X, "3"); },
         [](CKVGridView& v) { return v.m_mesh.skipX == 3; },
         {kMesh}},
        {"Contour",
         [](CGridToolsDlg& d) {
             // A typed level of the page's list (the levels as the page opened on them).
             CListCtrl& list = d.m_pageContour.LevelList();
             ASSERT_GT(list.GetItemCount(), 2);
             ASSERT_TRUE(list.StartCellEdit(2, 1));
             list.GetCellEditor()->SetWindowText("1.25");
             list.EndCellEdit(true);
         },
         [](CKVGridView& v) {
             const std::vector<double>& l = v.m_pContour->m_levels;
             return std::find(l.begin(), l.end(), 1.25) != l.end() && std::is_sorted(l.begin(), l.end());
         },
         {kGrid, CKVGridView::LayerContours, kLegend, kFilled}},
        {"Axes", [](CGridToolsDlg& d) { d.m_pageAxes.SetDlgItemText(IDC_AP_X_STEP, "50"); },
         [](CKVGridView& v) { return v.m_pDoc->m_dXTickStep == 50; }, kAllSlots},
        {"Margins", [](CGridToolsDlg& d) { d.m_pageMargins.SetDlgItemText(IDC_MT_TOP, "30"); },
         [](CKVGridView& v) { return v.m_margins.title[3] == 30; }, kAllSlots},
        {"Map", [](CGridToolsDlg&) {}, [](CKVGridView&) { return true; }, {CKVGridView::kRasterSlot}},
        {"Legend", [](CGridToolsDlg& d) { d.m_pageLegend.SetDlgItemText(IDC_LG_SCALE, "2500"); },
         [](CKVGridView& v) { return v.m_legend.scaleFactor == 0.0f; }, kAllSlots},
    };
    CToolsPage* pages[] = {&t.m_pageLines, &t.m_pageMesh,    &t.m_pageMeshGrid, &t.m_pageContour,
                           &t.m_pageAxes,  &t.m_pageMargins, &t.m_pageMap,      &t.m_pageLegend};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!t.GetSafeHwnd()) run.Open();
        ASSERT_TRUE(t.GetSafeHwnd());
        run.Clean();
        rows[i].edit(t);
        pages[i]->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(rows[i].applied(*run.view)) << rows[i].page;
        EXPECT_EQ(run.MarkedLayers(), run.Expected(rows[i].layers)) << rows[i].page;
        run.Pump();
        EXPECT_FALSE(t.GetSafeHwnd()) << rows[i].page << ": Enter closes the dialog after the page applied";
    }
}

// ------------------------------------------------------------------------------- the pages follow the toolbar

namespace {

// What the open pages show of the view's switches, and what the view holds.
struct Switches {
    bool lines, grid, contours, filled, legend;
    bool operator==(const Switches&) const = default;
};

Switches shownOnPages(CGridToolsDlg& t)
{
    return {t.m_pageLines.IsDlgButtonChecked(IDC_LP_DRAW_LINES) != 0,
            t.m_pageMesh.IsDlgButtonChecked(IDC_MP_DRAW_MESH) != 0,
            t.m_pageContour.IsDlgButtonChecked(IDC_CONTOUR_DRAW_LINES) != 0,
            t.m_pageContour.IsDlgButtonChecked(IDC_CONTOUR_FILL) != 0,
            t.m_pageLegend.IsDlgButtonChecked(IDC_LG_DRAW_LEGEND) != 0};
}

Switches heldByView(CKVGridView& v)
{
    return {v.m_lines.show != 0, v.m_show.grid != 0, v.m_show.contours != 0, v.m_pContour->m_bFilled != 0,
            v.m_legend.show != 0};
}

std::ostream& operator<<(std::ostream& os, const Switches& s)
{
    return os << "lines " << s.lines << " grid " << s.grid << " contours " << s.contours << " filled " << s.filled
              << " legend " << s.legend;
}

}  // namespace

TEST(ToolsDialog, EveryToolbarSwitchShowsOnTheOpenPagesWhicheverPageIsShownPinnedOrNot)
{
    ToolsRun run;
    run.WithGrid();
    CGridToolsDlg& t = *run.tools;
    CKVGridView& v = *run.view;
    const UINT toggles[] = {ID_GRID_SHOW_LINES, ID_GRID_SHOW_GRID, ID_GRID_SHOW_CONTOURS, ID_GRID_SHOW_LEGEND,
                            ID_GRID_SHOW_FILLED};
    for (UINT id : toggles)
        for (int tab = 0; tab < 8; ++tab)
            for (BOOL pinned : {FALSE, TRUE}) {
                if (!t.GetSafeHwnd()) run.Open();
                ASSERT_TRUE(t.GetSafeHwnd());
                t.Show(pinned);
                ASSERT_TRUE(t.m_tabCtrl.SelectPage(tab));
                const Switches before = heldByView(v);
                ASSERT_EQ(shownOnPages(t), before) << id << " tab " << tab << " pinned " << pinned;
                v.SendMessage(WM_COMMAND, id, 0);
                const Switches after = heldByView(v);
                EXPECT_NE(after, before) << id << " switched something";
                EXPECT_EQ(shownOnPages(t), after) << id << " tab " << tab << " pinned " << pinned;
                // The page shown is still the one that was.
                EXPECT_EQ(t.m_nActivePage, tab) << id;
                // Unpinned, a toolbar click takes the activation from the dialog, which then closes; it opens again
                // on what the view holds.
                if (!pinned) {
                    t.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
                    run.Pump();
                    EXPECT_FALSE(t.GetSafeHwnd()) << id << " tab " << tab;
                    run.Open();
                    EXPECT_EQ(shownOnPages(t), heldByView(v)) << id << " reopened";
                }
            }
}

TEST(ToolsDialog, WithoutAGridTheGridLayersStayOffAndTheChannelsChangedTakeThemOff)
{
    ToolsRun run;
    CGridToolsDlg& t = *run.tools;
    CKVGridView& v = *run.view;
    t.Show(TRUE);
    // No grid yet: a toolbar click on a grid layer leaves it off, on the view and on the open pages alike.
    for (UINT id : {ID_GRID_SHOW_GRID, ID_GRID_SHOW_CONTOURS, ID_GRID_SHOW_FILLED}) {
        SCOPED_TRACE(id);
        v.SendMessage(WM_COMMAND, id, 0);
        const Switches held = heldByView(v);
        EXPECT_FALSE(held.grid || held.contours || held.filled) << held;
        EXPECT_EQ(shownOnPages(t), held);
    }
    // With a grid they go on; new channels drop the grid and take them off before anything is painted.
    run.WithGrid();
    for (UINT id : {ID_GRID_SHOW_CONTOURS, ID_GRID_SHOW_FILLED}) v.SendMessage(WM_COMMAND, id, 0);
    ASSERT_TRUE(v.m_show.contours && v.m_pContour->m_bFilled);
    run.responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, [](CSetChannelsDlg&) { return IDOK; });
    ASSERT_TRUE(run.doc->ChooseChannels());
    EXPECT_FALSE(run.doc->m_bHasGrid);
    const Switches held = heldByView(v);
    EXPECT_FALSE(held.grid || held.contours || held.filled) << held;
    EXPECT_FALSE(v.m_pContour->m_bLines);
}

TEST(ToolsDialog, AToolbarSwitchStaysWhenAPageChangesSomethingElse)
{
    ToolsRun run;
    CGridToolsDlg& t = *run.tools;
    CKVGridView& v = *run.view;
    t.Show(TRUE);
    // Lines: off from the toolbar; the page shows them off, and what only drawn lines use is out of reach.
    ASSERT_TRUE(v.m_lines.show);
    v.SendMessage(WM_COMMAND, ID_GRID_SHOW_LINES, 0);
    ASSERT_FALSE(v.m_lines.show);
    EXPECT_FALSE(t.m_pageLines.IsDlgButtonChecked(IDC_LP_DRAW_LINES));
    for (int id : {IDC_LP_THICKNESS, IDC_LP_SYMBOLS, IDC_LP_SIZE})
        EXPECT_FALSE(ToolsRun::Enabled(t.m_pageLines, id)) << id << ": the enable rule follows the switch";
    // A change the page still offers keeps them off.
    ToolsRun::Click(t.m_pageLines, IDC_LP_PROPORTIONAL);
    EXPECT_TRUE(v.m_map.proportional);
    EXPECT_FALSE(v.m_lines.show);
    // Back on from the page; then the symbols off from the toolbar, and a new thickness and colour scheme on the
    // page keep them off.
    ToolsRun::Click(t.m_pageLines, IDC_LP_DRAW_LINES);
    ASSERT_TRUE(v.m_lines.show);
    v.SendMessage(WM_COMMAND, ID_GRID_SHOW_SYMBOLS, 0);
    ASSERT_FALSE(v.m_lines.symbols);
    EXPECT_FALSE(t.m_pageLines.IsDlgButtonChecked(IDC_LP_SYMBOLS));
    EXPECT_FALSE(ToolsRun::Enabled(t.m_pageLines, IDC_LP_SIZE));
    v.SendMessage(WM_COMMAND, ID_GRID_SHOW_LABELS, 0);
    ASSERT_TRUE(v.m_lines.labels);
    EXPECT_TRUE(t.m_pageLines.IsDlgButtonChecked(IDC_LP_LABELS));
    ASSERT_TRUE(ToolsRun::Enabled(t.m_pageLines, IDC_LP_THICKNESS));
    run.Clean();
    Choose(t.m_pageLines, IDC_LP_THICKNESS, "5");
    EXPECT_EQ(v.m_lines.thickness, 5);
    EXPECT_FALSE(v.m_lines.symbols) << "a new thickness leaves the symbols off";
    EXPECT_TRUE(v.m_lines.labels) << "and the labels on";
    EXPECT_TRUE(run.Marked(kData));
    ToolsRun::Click(t.m_pageLines, IDC_LP_DIFFERENT);
    EXPECT_TRUE(v.m_lines.differentColours);
    EXPECT_FALSE(v.m_lines.symbols);
    ToolsRun::Click(t.m_pageLines, IDC_LP_END);
    EXPECT_EQ(v.m_lines.labelPlace, 3);
    EXPECT_FALSE(v.m_lines.symbols);
    // Lines off from the toolbar once more and on from the page: one click, lines back.
    v.SendMessage(WM_COMMAND, ID_GRID_SHOW_LINES, 0);
    ToolsRun::Click(t.m_pageLines, IDC_LP_DRAW_LINES);
    EXPECT_TRUE(v.m_lines.show);
    EXPECT_EQ(v.m_lines.thickness, 5);
    EXPECT_FALSE(v.m_lines.symbols);

    // Legend: shown from the page, hidden from the toolbar; the page's box shows it hidden, and ticking the box
    // shows it, unticking hides it (each click once).
    ToolsRun::Click(t.m_pageLegend, IDC_LG_DRAW_LEGEND);
    ASSERT_TRUE(v.m_legend.show);
    v.SendMessage(WM_COMMAND, ID_GRID_SHOW_LEGEND, 0);
    ASSERT_FALSE(v.m_legend.show);
    EXPECT_FALSE(t.m_pageLegend.IsDlgButtonChecked(IDC_LG_DRAW_LEGEND));
    EXPECT_FALSE(ToolsRun::Enabled(t.m_pageLegend, IDC_LG_UNITS));
    ToolsRun::Click(t.m_pageLegend, IDC_LG_DRAW_LEGEND);
    EXPECT_TRUE(v.m_legend.show);
    ToolsRun::Click(t.m_pageLegend, IDC_LG_DRAW_LEGEND);
    EXPECT_FALSE(v.m_legend.show) << "unticking the box hides the legend";
    EXPECT_FALSE(t.m_pageLegend.IsDlgButtonChecked(IDC_LG_DRAW_LEGEND));
    // A box that shows the other state than the view (as a stale page did) asks the view for the box's state.
    t.m_pageLegend.CheckDlgButton(IDC_LG_DRAW_LEGEND, 1);
    v.m_legend.show = TRUE;
    ToolsRun::Click(t.m_pageLegend, IDC_LG_DRAW_LEGEND);
    EXPECT_FALSE(v.m_legend.show);
    t.m_pageLegend.CheckDlgButton(IDC_LG_DRAW_LEGEND, 1);
    ToolsRun::Click(t.m_pageLegend, IDC_LG_DRAW_LEGEND);
    EXPECT_FALSE(v.m_legend.show) << "unticked: hidden, whatever the box showed before";
    EXPECT_FALSE(t.m_pageLegend.IsDlgButtonChecked(IDC_LG_DRAW_LEGEND));
}

TEST(ToolsDialog, APageWithoutItsViewSaysSoForACommand)
{
    // A page made outside the Tools dialog has nothing to edit.
    kvtest::Responder responder;
    CLinesPage page;
    ASSERT_TRUE(page.Create(IDD_LINES_PAGE, nullptr));
    responder.Expect("Selected data value isn't available.", IDOK);
    CWnd* check = page.GetDlgItem(IDC_LP_DRAW_LINES);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LP_DRAW_LINES, BN_CLICKED),
                     reinterpret_cast<LPARAM>(check->GetSafeHwnd()));
    page.DestroyWindow();
}

TEST(SheetTab, PagesArePlacedInTheAreaTheTabsLeave)
{
    // Tabs at the top, bottom, left (vertical) and right, with one and two rows of 20 x 18 tabs.
    struct Row {
        DWORD style;
        int rows;
        RECT expected;
    };
    const Row rows[] = {
        {0, 1, {4, 22, 396, 296}},    {0, 2, {4, 40, 396, 296}},    {0x2, 1, {4, 4, 396, 278}},
        {0x80, 1, {24, 4, 396, 296}}, {0x80, 2, {44, 4, 396, 296}}, {0x82, 1, {4, 4, 376, 296}},
    };
    for (const Row& r : rows) {
        const RECT got = CSheetTabCtrl::PageRect(400, 300, r.rows, 20, 18, r.style);
        EXPECT_EQ(got.left, r.expected.left) << r.style << " " << r.rows;
        EXPECT_EQ(got.top, r.expected.top) << r.style << " " << r.rows;
        EXPECT_EQ(got.right, r.expected.right) << r.style << " " << r.rows;
        EXPECT_EQ(got.bottom, r.expected.bottom) << r.style << " " << r.rows;
    }
}
