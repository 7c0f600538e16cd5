// The Contour page on its own beside the program's grid view: what it shows, what each control writes into the
// contour object and which layers it marks, Apply with typed levels, and the refusals of the level cells.
#include <gtest/gtest.h>

#include <cmath>

#include "ContourPage.h"
#include "grid_test_util.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"

using namespace kvgridtest;

namespace {

struct PageRun : MapRun {
    explicit PageRun(bool grid = true) : MapRun(surveyFile("three.kvt", threeLines()), 400, 300)
    {
        if (!view) return;
        if (grid) {
            Install(*doc, MakeGrid(10, 10, 0, 0, 20, 10, 0, [](int i, int j) { return double(i * 10 + j); }));
            doc->m_dValueMin = 0;
            doc->m_dValueMax = 90;
            view->m_pContour->m_nLevels = 10;
            view->m_pContour->ComputeLevels();
        }
        // The window itself is not painted meanwhile: the layers' flags are the page's alone.
        if (CFrameWnd* frame = view->GetParentFrame()) frame->ShowWindow(SW_HIDE);
        KVPumpMessages();
        page = std::make_unique<CContourPage>(view);
        created = page->Create(IDD_CONTOUR_PAGE) != FALSE;
    }
    // Every layer drawn, so that only what a control marks is dirty afterwards.
    void Clean()
    {
        view->SetLayerDirty(CKVGridView::LayerAll);
        view->m_bShowGrid = view->m_bShowContours = view->m_bShowLegend = TRUE;
        view->m_pContour->m_bFilled = TRUE;
        view->m_bDrawGridLines = TRUE;
        Paint();
        KVPumpMessages();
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
    std::unique_ptr<CContourPage> page;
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
    kvtest::ClickItem(&p, IDC_CONTOUR_DRAW_LINES);
    EXPECT_TRUE(run.view->m_bShowContours);
    EXPECT_TRUE(c.m_bLines);
    kvtest::ClickItem(&p, IDC_CONTOUR_LABELS);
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
    kvtest::ClickItem(&p, IDC_CONTOUR_COLOUR);
    EXPECT_EQ(c.m_nColourMode, ContourClassColours);
    EXPECT_EQ(run.Dirty(), both);

    run.Clean();
    kvtest::ClickItem(&p, IDC_CONTOUR_EXP);
    EXPECT_TRUE(c.m_bExpLabels);
    EXPECT_EQ(run.Dirty(), lines);

    run.Clean();
    p.SetDlgItemText(IDC_CONTOUR_DECIMALS, "4");
    EXPECT_EQ(c.m_nDecimals, 4);
    EXPECT_EQ(run.Dirty(), lines);

    // The density slider places the labels again.
    run.Clean();
    p.m_slDensity.SetPos(70);
    p.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70), reinterpret_cast<LPARAM>(p.m_slDensity.GetSafeHwnd()));
    EXPECT_EQ(c.m_nLabelDensity, 70);
    EXPECT_EQ(run.Dirty(), lines);

    // Filled contours turn the cells off.
    run.view->m_bShowGrid = TRUE;
    c.m_bFilled = FALSE;
    p.CheckDlgButton(IDC_CONTOUR_FILL, 0);
    kvtest::ClickItem(&p, IDC_CONTOUR_FILL);
    EXPECT_TRUE(c.m_bFilled);
    EXPECT_FALSE(run.view->m_bShowGrid);
}

TEST(ContourPage, WithoutAGridTheSwitchesSaySoAndStayOff)
{
    PageRun run(false);
    ASSERT_TRUE(run.created);
    CContourPage& p = *run.page;
    for (int id : {IDC_CONTOUR_DRAW_LINES, IDC_CONTOUR_FILL}) {
        run.responder.Expect("Interpolate Data first or Load Grid", IDOK);
        kvtest::ClickItem(&p, id);
        EXPECT_FALSE(p.IsDlgButtonChecked(id)) << id;
    }
    EXPECT_FALSE(run.view->m_bShowContours);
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
    kvtest::ClickItem(&p, IDC_CONTOUR_APPLY);
    EXPECT_EQ(c.m_levels[2], 12.5);
    // Apply marks both contour layers whatever the labels, and the grid and legend after the new classes.
    EXPECT_EQ(run.Dirty(), (std::vector<int>{CKVGridView::LayerGrid, CKVGridView::LayerContours,
                                             CKVGridView::LayerLegend, CKVGridView::LayerFilledContours}));

    // Levels typed out of order are sorted: the range runs from the lowest to the highest.
    run.Edit(0, "85");
    run.Edit(9, "-5");
    run.Edit(4, "40.25");
    kvtest::ClickItem(&p, IDC_CONTOUR_APPLY);
    EXPECT_TRUE(std::is_sorted(c.m_levels.begin(), c.m_levels.end()));
    EXPECT_EQ(c.m_levels.front(), -5);
    EXPECT_EQ(c.m_levels.back(), 85);
    EXPECT_EQ(run.doc->m_dValueMin, -5);
    EXPECT_EQ(run.doc->m_dValueMax, 85);
    EXPECT_EQ(p.LevelList().GetItemText(0, 1), "-5.00000");
    EXPECT_EQ(p.LevelList().GetItemText(9, 1), "85.00000");
    // With the cells off the range 10..90 goes in as it is.
    run.view->m_bShowGrid = FALSE;
    for (int k = 0; k < 10; ++k) run.Edit(k, std::to_string(10 + k * 80 / 9.0));
    kvtest::ClickItem(&p, IDC_CONTOUR_APPLY);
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
    kvtest::ClickItem(&p, IDC_CONTOUR_APPLY);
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
