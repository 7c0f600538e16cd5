// The Contour page of the program's Tools dialog: what it shows, what each control writes into the
// contour object and which layers it marks, Apply with typed levels, and the refusals of the level cells.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "ContourPage.h"
#include "grid_test_util.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"

using namespace kvgridtest;

namespace {

// The Contour page of the Tools dialog the view's Tools command opens, over a 10 x 10 grid of 10 levels.
struct PageRun : ToolsRun {
    explicit PageRun(bool grid = true, const std::vector<std::vector<Location>>& lines = threeLines())
        : ToolsRun(
              [grid](ToolsRun& run) {
                  if (!grid) return;
                  Install(*run.doc, MakeGrid(10, 10, 0, 0, 20, 10, 0, [](int i, int j) { return double(i * 10 + j); }));
                  run.doc->m_dValueMin = 0;
                  run.doc->m_dValueMax = 90;
                  run.view->m_pContour->m_nLevels = 10;
                  run.view->m_pContour->ComputeLevels();
              },
              lines)
    {
        if (!tools || !tools->GetSafeHwnd()) return;
        page = &tools->m_pageContour;
        // The page is the fourth tab, "Contour", and shows when its tab is chosen.
        created = tools->m_tabCtrl.GetPage(3) == page && tools->m_tabCtrl.GetItemText(3) == "Contour" &&
                  tools->m_tabCtrl.SelectPage(3) && page->GetSafeHwnd() && page->IsWindowVisible();
    }
    // Every layer drawn, so that only what a control marks is dirty afterwards (no events are handled between
    // an action and the look at the marks: a paint of the window would take them away).
    void Clean()
    {
        view->SetLayerDirty(CKVGridView::LayerAll);
        view->m_show.grid = view->m_show.contours = view->m_legend.show = TRUE;
        view->m_pContour->m_bFilled = TRUE;
        view->m_mesh.lines = TRUE;
        ToolsRun::Clean();
    }
    std::vector<int> Dirty() const
    {
        std::vector<int> out;
        for (int slot :
             {CKVGridView::LayerData, CKVGridView::LayerAxes, CKVGridView::LayerGrid, CKVGridView::LayerContours,
              CKVGridView::LayerMesh, CKVGridView::LayerLegend, CKVGridView::LayerFilledContours})
            if (view->IsLayerDirty(slot)) out.push_back(slot);
        return out;
    }
    void Edit(int row, const std::string& text)
    {
        CListCtrl& list = page->LevelList();
        ASSERT_TRUE(list.StartCellEdit(row, 1));
        CWnd* editor = list.GetCellEditor();
        ASSERT_NE(editor, nullptr);
        editor->SetWindowText(text);
        list.EndCellEdit(true);
        KVPumpMessages();
    }
    CContourPage* page = nullptr;
    bool created = false;
};

}  // namespace

TEST(ContourPage, OpensOnTheContourObjectAndItsEnableRule)
{
    PageRun run;
    ASSERT_TRUE(run.created);
    CContourPage& p = *run.page;
    EXPECT_EQ(Selected(p, IDC_CONTOUR_LEVEL_COUNT), "45") << "the default index 16";
    EXPECT_EQ(Selected(p, IDC_CONTOUR_THICKNESS), "1");
    EXPECT_EQ(p.m_slDensity.GetRangeMin(), 1);
    EXPECT_EQ(p.m_slDensity.GetRangeMax(), 100);
    EXPECT_EQ(p.m_slDensity.GetPos(), 50);
    EXPECT_TRUE(p.IsDlgButtonChecked(IDC_CONTOUR_BLACK));
    EXPECT_TRUE(p.IsDlgButtonChecked(IDC_CONTOUR_FIXED));
    EXPECT_EQ(p.GetDlgItemText(IDC_CONTOUR_DECIMALS), "2");
    CListCtrl& list = p.LevelList();
    EXPECT_EQ(list.GetColumnHeading(0), "N");
    EXPECT_EQ(list.GetColumnHeading(1), "Level");
    ASSERT_EQ(list.GetItemCount(), 10);
    EXPECT_EQ(list.GetItemText(0, 0), "1");
    EXPECT_EQ(list.GetItemText(9, 0), "10");
    EXPECT_EQ(list.GetItemText(3, 1), "30.00000");
    // Enable rule: D enables colour, thickness and labels; D and Labels the label format, decimals, density.
    struct Row {
        int lines, labels;
        bool colour, format;
    };
    for (const Row& r :
         {Row{0, 0, false, false}, Row{0, 1, false, false}, Row{1, 0, true, false}, Row{1, 1, true, true}}) {
        p.CheckDlgButton(IDC_CONTOUR_DRAW_LINES, r.lines);
        p.CheckDlgButton(IDC_CONTOUR_LABELS, r.labels);
        p.EnableControls();
        for (int id : {IDC_CONTOUR_COLOUR, IDC_CONTOUR_BLACK, IDC_CONTOUR_THICKNESS, IDC_CONTOUR_LABELS})
            EXPECT_EQ(p.GetDlgItem(id)->IsWindowEnabled() != FALSE, r.colour) << id << " " << r.lines << r.labels;
        for (int id : {IDC_CONTOUR_FIXED, IDC_CONTOUR_EXP, IDC_CONTOUR_DECIMALS, IDC_CONTOUR_DENSITY})
            EXPECT_EQ(p.GetDlgItem(id)->IsWindowEnabled() != FALSE, r.format) << id << " " << r.lines << r.labels;
    }
}

TEST(ContourPage, EachControlWritesTheContoursAndMarksItsLayers)
{
    PageRun run;
    ASSERT_TRUE(run.created);
    CContourPage& p = *run.page;
    CContourMap& c = *run.view->m_pContour;
    using V = CKVGridView;
    const std::vector<int> both{V::LayerContours, V::LayerFilledContours}, lines{V::LayerContours};

    run.Clean();
    p.CheckDlgButton(IDC_CONTOUR_DRAW_LINES, 0);
    ToolsRun::Click(p, IDC_CONTOUR_DRAW_LINES);
    EXPECT_TRUE(run.view->m_show.contours);
    EXPECT_TRUE(c.m_bLines);
    ToolsRun::Click(p, IDC_CONTOUR_LABELS);
    EXPECT_TRUE(c.m_bLabels);
    EXPECT_EQ(run.Dirty(), lines);

    run.Clean();
    Choose(p, IDC_CONTOUR_LEVEL_COUNT, "15");
    EXPECT_EQ(c.m_nLevels, 15);
    EXPECT_EQ(c.m_nLevelsIndex, 10);
    ASSERT_EQ(p.LevelList().GetItemCount(), 15);
    EXPECT_EQ(p.LevelList().GetItemText(14, 0), "15");
    EXPECT_EQ(c.m_levels.size(), 15u);
    EXPECT_EQ(run.Dirty(), both);

    run.Clean();
    Choose(p, IDC_CONTOUR_THICKNESS, "15");
    EXPECT_EQ(c.m_nLineThickness, 15);
    EXPECT_EQ(c.m_nThicknessIndex, 10);
    EXPECT_EQ(run.Dirty(), both);

    run.Clean();
    ToolsRun::Click(p, IDC_CONTOUR_COLOUR);
    EXPECT_EQ(c.m_nColourMode, ContourClassColours);
    EXPECT_EQ(run.Dirty(), both);

    run.Clean();
    ToolsRun::Click(p, IDC_CONTOUR_EXP);
    EXPECT_TRUE(c.m_bExpLabels);
    EXPECT_EQ(run.Dirty(), lines);

    run.Clean();
    p.SetDlgItemText(IDC_CONTOUR_DECIMALS, "4");
    EXPECT_EQ(c.m_nDecimals, 4);
    EXPECT_EQ(run.Dirty(), lines);

    // The label font through the view's font dialog, under the sub-dialog rule; cancelled, nothing changes.
    run.Clean();
    run.responder.ExpectDialog<CFontDialog>(
        0,
        [&](CFontDialog& d) -> std::intptr_t {
            EXPECT_TRUE(run.tools->m_bPinned);
            std::snprintf(d.m_lf.lfFaceName, LF_FACESIZE, "LabelFace");
            d.m_cf.rgbColors = RGB(1, 2, 3);
            return IDOK;
        },
        "font");
    ToolsRun::Press(p, IDC_CONTOUR_FONT);
    EXPECT_STREQ(c.m_lfLabels.lfFaceName, "LabelFace");
    EXPECT_EQ(c.m_clrLabels, RGB(1, 2, 3));
    EXPECT_FALSE(run.tools->m_bPinned);
    EXPECT_EQ(run.Dirty(), lines);
    run.Clean();
    run.responder.ExpectDialog<CFontDialog>(
        0, [](CFontDialog&) -> std::intptr_t { return IDCANCEL; }, "font");
    ToolsRun::Press(p, IDC_CONTOUR_FONT);
    EXPECT_STREQ(c.m_lfLabels.lfFaceName, "LabelFace");
    EXPECT_TRUE(run.Dirty().empty());

    // The density slider places the labels again.
    run.Clean();
    p.m_slDensity.SetPos(70);
    p.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70), reinterpret_cast<LPARAM>(p.m_slDensity.GetSafeHwnd()));
    EXPECT_EQ(c.m_nLabelDensity, 70);
    EXPECT_EQ(run.Dirty(), lines);

    // Filled contours turn the cells off, and the Mesh page's "Draw Mesh" with its controls.
    run.view->m_show.grid = TRUE;
    CMeshPage& mesh = run.tools->m_pageMesh;
    mesh.SetDrawMesh(TRUE);
    ASSERT_TRUE(ToolsRun::Enabled(mesh, IDC_MP_CELL));
    c.m_bFilled = FALSE;
    p.CheckDlgButton(IDC_CONTOUR_FILL, 0);
    ToolsRun::Click(p, IDC_CONTOUR_FILL);
    EXPECT_TRUE(c.m_bFilled);
    EXPECT_FALSE(run.view->m_show.grid);
    EXPECT_FALSE(mesh.IsDlgButtonChecked(IDC_MP_DRAW_MESH));
    for (int id : {IDC_MP_SYMBOL, IDC_MP_CELL, IDC_MP_VERTEX, IDC_MP_EQUAL_RANGE, IDC_MP_EQUAL_WEIGHT})
        EXPECT_FALSE(ToolsRun::Enabled(mesh, id)) << id;
}

TEST(ContourPage, WithoutAGridTheSwitchesSaySoAndStayOff)
{
    PageRun run(false);
    ASSERT_TRUE(run.created);
    CContourPage& p = *run.page;
    for (int id : {IDC_CONTOUR_DRAW_LINES, IDC_CONTOUR_FILL}) {
        // The message runs under the sub-dialog rule: the Tools dialog stays open, unpinned again afterwards.
        run.responder.Expect("Interpolate Data first or Load Grid", IDOK);
        ToolsRun::Click(p, id);
        EXPECT_FALSE(p.IsDlgButtonChecked(id)) << id;
        EXPECT_TRUE(run.tools->GetSafeHwnd()) << id;
        EXPECT_FALSE(run.tools->m_bPinned) << id;
    }
    // With the lines' check cleared, the enable rule leaves their controls off.
    EXPECT_FALSE(ToolsRun::Enabled(p, IDC_CONTOUR_COLOUR));
    EXPECT_FALSE(ToolsRun::Enabled(p, IDC_CONTOUR_LABELS));
    EXPECT_FALSE(run.view->m_show.contours);
    EXPECT_FALSE(run.view->m_pContour->m_bLines);
    EXPECT_FALSE(run.view->m_pContour->m_bFilled);
}

TEST(ContourPage, TypedLevelsReachTheContoursOnlyThroughApplyInAscendingOrder)
{
    PageRun run;
    ASSERT_TRUE(run.created);
    CContourPage& p = *run.page;
    CContourMap& c = *run.view->m_pContour;
    const std::vector<double> before = c.m_levels;
    ASSERT_EQ(before[2], 20);
    run.Edit(2, "12.5");
    EXPECT_EQ(c.m_levels, before) << "not without Apply";
    EXPECT_EQ(p.m_levels[2], 12.5);
    run.Clean();
    ToolsRun::Click(p, IDC_CONTOUR_APPLY);
    EXPECT_EQ(c.m_levels[2], 12.5);
    // Apply marks both contour layers whatever the labels, and the grid and legend after the new classes.
    EXPECT_EQ(run.Dirty(), (std::vector<int>{CKVGridView::LayerGrid, CKVGridView::LayerContours,
                                             CKVGridView::LayerLegend, CKVGridView::LayerFilledContours}));

    // Levels typed out of order are sorted: the range runs from the lowest to the highest.
    run.Edit(0, "85");
    run.Edit(9, "-5");
    run.Edit(4, "40.25");
    ToolsRun::Click(p, IDC_CONTOUR_APPLY);
    EXPECT_TRUE(std::is_sorted(c.m_levels.begin(), c.m_levels.end()));
    EXPECT_EQ(c.m_levels.front(), -5);
    EXPECT_EQ(c.m_levels.back(), 85);
    EXPECT_EQ(run.doc->m_dValueMin, -5);
    EXPECT_EQ(run.doc->m_dValueMax, 85);
    EXPECT_EQ(p.LevelList().GetItemText(0, 1), "-5.00000");
    EXPECT_EQ(p.LevelList().GetItemText(9, 1), "85.00000");
    // With the cells off the range 10..90 goes in as it is.
    run.view->m_show.grid = FALSE;
    for (int k = 0; k < 10; ++k) run.Edit(k, std::to_string(10 + k * 80 / 9.0));
    ToolsRun::Click(p, IDC_CONTOUR_APPLY);
    EXPECT_EQ(run.doc->m_dValueMin, 10);
    EXPECT_DOUBLE_EQ(run.doc->m_dValueMax, 90);
}

TEST(ContourPage, LevelCellsAndDecimalsRefuseWhatIsNoNumber)
{
    PageRun run;
    ASSERT_TRUE(run.created);
    CContourPage& p = *run.page;
    CContourMap& c = *run.view->m_pContour;
    const std::vector<double> before = c.m_levels;
    for (const char* text : {"abc", "", "nan", "1e400", "-1e400", "12abc", " ", "inf", "0x"}) {
        run.responder.Expect("A contour level must be a number.", IDOK);
        run.Edit(3, text);
        EXPECT_EQ(p.LevelList().GetItemText(3, 1), "30.00000") << text;
        EXPECT_EQ(p.m_levels[3], 30) << text;
        EXPECT_TRUE(p.GetSafeHwnd() != nullptr);
    }
    ToolsRun::Click(p, IDC_CONTOUR_APPLY);
    EXPECT_EQ(c.m_levels, before);
    // The row numbers are no levels: an edit there changes nothing.
    ASSERT_TRUE(p.LevelList().StartCellEdit(3, 0));
    p.LevelList().GetCellEditor()->SetWindowText("77");
    p.LevelList().EndCellEdit(true);
    KVPumpMessages();
    EXPECT_EQ(p.LevelList().GetItemText(3, 0), "4");
    EXPECT_EQ(p.m_levels[3], 30);
    // Decimals from 0 to 20.
    for (const char* text : {"21", "-1", "x", "3.5"}) {
        run.responder.Expect("The decimal digits must be a whole number from 0 to 20.", IDOK);
        p.SetDlgItemText(IDC_CONTOUR_DECIMALS, text);
        EXPECT_EQ(c.m_nDecimals, 2) << text;
        EXPECT_EQ(p.GetDlgItemText(IDC_CONTOUR_DECIMALS), "2") << text;
    }
}

TEST(ContourPage, InterpolateShowsTheGridOnBothPagesAndEveryInterpolationRefillsTheLevels)
{
    // Six lines of twelve locations on a plane: enough for the gridding.
    std::vector<std::vector<Location>> lines(6);
    for (int l = 0; l < 6; ++l)
        for (int k = 0; k < 12; ++k) lines[std::size_t(l)].push_back({k * 20.0, l * 40.0, k * 2.0 + l});
    PageRun run(false, lines);
    ASSERT_TRUE(run.created);
    CContourPage& p = *run.page;
    CMeshPage& mesh = run.tools->m_pageMesh;
    CContourMap& c = *run.view->m_pContour;
    c.m_nLevels = 5;
    // The Grid Settings dialog runs with the Tools dialog pinned.
    run.responder.ExpectModal("dialog", static_cast<int>(IDD_GRID_SETTINGS), [&](void*) -> std::intptr_t {
        EXPECT_TRUE(run.tools->m_bPinned);
        return IDOK;
    });
    ToolsRun::Press(p, IDC_CONTOUR_INTERPOLATE);
    ASSERT_TRUE(run.doc->m_bHasGrid);
    EXPECT_FALSE(run.tools->m_bPinned);
    EXPECT_TRUE(run.view->m_show.grid);
    EXPECT_TRUE(mesh.IsDlgButtonChecked(IDC_MP_DRAW_MESH));
    EXPECT_TRUE(ToolsRun::Enabled(mesh, IDC_MP_CELL));
    ASSERT_EQ(c.m_levels.size(), 5u);
    EXPECT_EQ(c.m_levels.front(), run.doc->m_dValueMin);
    ASSERT_EQ(p.LevelList().GetItemCount(), 5);
    EXPECT_EQ(p.m_levels, c.m_levels);

    // A level typed but not applied, then an interpolation from the Mesh page (to three levels now): the page
    // shows the new levels, and its Apply keeps them rather than the ones it showed before.
    run.Edit(1, "12345");
    run.responder.ExpectModal("dialog", static_cast<int>(IDD_GRID_SETTINGS),
                              [&](void*) -> std::intptr_t { return IDOK; });
    c.m_nLevels = 3;
    ToolsRun::Press(mesh, IDC_PAGE_INTERPOLATE);
    ASSERT_EQ(c.m_levels.size(), 3u);
    EXPECT_EQ(p.m_levels, c.m_levels);
    ASSERT_EQ(p.LevelList().GetItemCount(), 3);
    const std::vector<double> fresh = c.m_levels;
    ToolsRun::Press(p, IDC_CONTOUR_APPLY);
    EXPECT_EQ(c.m_levels, fresh);
}

TEST(ContourPage, InTheProgramFrameTheDialogMakesALabelledFilledContourMap)
{
    // Ten lines of twenty-five locations over a hill and a hollow, gridded by the program's own interpolation.
    std::vector<std::vector<Location>> lines(10);
    for (int l = 0; l < 10; ++l)
        for (int k = 0; k < 25; ++k) {
            const double x = k * 40.0, y = l * 60.0;
            const double v = 100 * std::exp(-((x - 300) * (x - 300) + (y - 350) * (y - 350)) / 40000.0) -
                             60 * std::exp(-((x - 750) * (x - 750) + (y - 200) * (y - 200)) / 30000.0);
            lines[std::size_t(l)].push_back({x, y, v});
        }
    PageRun run(false, lines);
    ASSERT_TRUE(run.created);
    CWnd* main = run.app.m_pMainWnd;
    ASSERT_TRUE(main && main->GetSafeHwnd());
    main->SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOZORDER);
    main->ShowWindow(SW_SHOW);
    run.Pump();
    CContourPage& p = *run.page;
    CKVGridView& v = *run.view;
    CContourMap& c = *v.m_pContour;
    // The user's way: pin the dialog, interpolate, choose 15 levels, lines in class colours, labels, bands.
    run.tools->SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU, 0);
    ASSERT_TRUE(run.tools->m_bPinned);
    run.responder.ExpectModal("dialog", static_cast<int>(IDD_GRID_SETTINGS),
                              [](void*) -> std::intptr_t { return IDOK; });
    ToolsRun::Press(p, IDC_CONTOUR_INTERPOLATE);
    ASSERT_TRUE(run.doc->m_bHasGrid);
    Choose(p, IDC_CONTOUR_LEVEL_COUNT, "15");
    ToolsRun::Click(p, IDC_CONTOUR_DRAW_LINES);
    ToolsRun::Click(p, IDC_CONTOUR_LABELS);
    ToolsRun::Click(p, IDC_CONTOUR_FILL);
    ASSERT_TRUE(v.m_show.contours && c.m_bLines && c.m_bLabels && c.m_bFilled);
    EXPECT_FALSE(v.m_show.grid) << "the bands take the cells' place";
    ASSERT_EQ(c.m_levels.size(), 15u);
    EXPECT_TRUE(kvtest::RenderToPng(run.tools, kvtest::ArtefactPath("tools-contour-page.png")));
    // What the frame shows, with and without the labels: bands in many class colours, and the labels' ink.
    const auto render = [&](const std::string& path) {
        v.SetLayerDirty(CKVGridView::LayerAll);
        v.Invalidate(FALSE);
        run.Pump();
        EXPECT_TRUE(kvtest::RenderToPng(main, path));
        return QImage(QString::fromStdString(path));
    };
    const auto survey = [&](const QImage& frame, std::set<COLORREF>& bands) {
        const QPoint origin = v.Widget()->mapTo(main->Widget(), QPoint(0, 0));
        const RECT& d = v.m_rcDevice;  // left, yBottom, right, yTop
        int dark = 0;
        for (int y = d.bottom + 2; y < d.top - 2; ++y)
            for (int x = d.left + 2; x < d.right - 2; ++x) {
                const QRgb px = frame.pixel(origin.x() + x, origin.y() + y);
                const COLORREF colour = RGB(qRed(px), qGreen(px), qBlue(px));
                if (std::find(v.m_palette.colours.begin(), v.m_palette.colours.end(), colour) !=
                    v.m_palette.colours.end())
                    bands.insert(colour);
                dark += qGray(px) < 60;
            }
        return dark;
    };
    c.m_bLabels = FALSE;
    std::set<COLORREF> plainBands, labelledBands;
    const int plain = survey(render(kvtest::TestPath("plain.png")), plainBands);
    c.m_bLabels = TRUE;
    const std::string artefact = kvtest::ArtefactPath("contours-labelled-filled-frame.png");
    const int labelled = survey(render(artefact), labelledBands);
    EXPECT_GE(labelledBands.size(), 10u) << "the bands of 15 levels";
    EXPECT_GT(labelled, plain + 100) << "the labels' ink";
    run.session->changed = FALSE;
}
