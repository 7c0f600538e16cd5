// The pages of the grid view's Tools dialog in the program, each as tables: the controls and the members and layers
// they set, the enable rules, the sliders, the indexes of margins and titles, the Map page's files and the Legend
// page's scale, and what each page refuses.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "AxesPage.h"
#include "GridIds.h"
#include "GridToolsDlg.h"
#include "KVGridView.h"
#include "LatLonSettingsDlg.h"
#include "LegendFormatDlg.h"
#include "grid_test_util.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/app.h"
#include "kv/ui/commdlg.h"

using namespace kvgridtest;

namespace {

}  // namespace

// ------------------------------------------------------------------------------------------------------ Lines

TEST(LinesPage, EachControlSetsItsMemberAndMarksTheDataLayer)
{
    // The page and the view belong to the same run, so a click sent to the page can be checked
    // straight on the view's members, with no Apply in between.
    ToolsRun run;
    CLinesPage& page = run.tools->m_pageLines;
    CKVGridView& v = *run.view;
    struct Row {
        const char* what;
        std::function<void()> act;
        std::function<bool()> set;
    };
    // The rows share one run and their order matters. Line Labels comes before Skip and End, which
    // are enabled only while labels are on. Shape and size come before Data Symbols goes off,
    // thickness comes before the joining lines go off, and Draw Lines off stands last because it
    // disables the controls of all the rows above it.
    const std::vector<Row> rows = {
        {"Different Colors", [&] { ToolsRun::Click(page, IDC_LP_DIFFERENT); },
         [&] {
             return v.m_lines.differentColours;
         }},
        {"Line Labels", [&] { ToolsRun::Click(page, IDC_LP_LABELS); },
         [&] {
             return v.m_lines.labels;
         }},
        {"Skip", [&] { ToolsRun::Click(page, IDC_LP_SKIP); },
         [&] {
             return v.m_lines.labelPlace == 1;
         }},
        {"End", [&] { ToolsRun::Click(page, IDC_LP_END); },
         [&] {
             return v.m_lines.labelPlace == 3;
         }},
        {"thickness 15", [&] { Choose(page, IDC_LP_THICKNESS, "15"); },
         [&] {
             // The value and its position in the list are separate members and both must follow
             // the choice: thickness 15 sits at index 10.
             return v.m_lines.thickness == 15 && v.m_lines.thicknessIndex == 10;
         }},
        {"shape Crest", [&] { Choose(page, IDC_LP_SHAPE, "Crest"); },
         [&] {
             // The shape is stored as a code one above its list index, so Crest at index 6 gives
             // code 7.
             return v.m_lines.symbolShape == 7 && v.m_lines.symbolShapeIndex == 6;
         }},
        {"size 20", [&] { Choose(page, IDC_LP_SIZE, "20"); },
         [&] {
             return v.m_lines.symbolSize == 20 && v.m_lines.symbolSizeIndex == 11;
         }},
        {"Data Symbols off", [&] { ToolsRun::Click(page, IDC_LP_SYMBOLS); },
         [&] {
             return !v.m_lines.symbols;
         }},
        {"Lines between data points off", [&] { ToolsRun::Click(page, IDC_LP_BETWEEN); },
         [&] {
             return !v.m_lines.joined;
         }},
        {"Draw Lines off", [&] { ToolsRun::Click(page, IDC_LP_DRAW_LINES); },
         [&] {
             return !v.m_lines.show;
         }},
    };
    for (const Row& row : rows) {
        // The marks of the previous row are wiped first. The comparison below is with the exact
        // list, so a control that marked one layer too many would fail as well as one that marked
        // none.
        run.Clean();
        row.act();
        EXPECT_TRUE(row.set()) << row.what;
        EXPECT_EQ(run.MarkedLayers(), std::vector<int>{kData}) << row.what;
    }
    run.Clean();
    // This switch stands outside the table because it sets a member of the map settings rather
    // than of the line settings, and because it marks many more layers than the data layer.
    ToolsRun::Click(page, IDC_LP_PROPORTIONAL);
    EXPECT_TRUE(v.m_map.proportional);
    EXPECT_EQ(run.MarkedLayers(), run.Expected({0, 1, 2, 3, 4, 5, 6, 11, kRaster})) << "Proportional View redraws all";
}

TEST(LinesPage, AnApplyInRasterModeDrawsTheWholeMapPictureAgain)
{
    ToolsRun run;
    CLinesPage& page = run.tools->m_pageLines;
    // The first Apply runs with raster mode off and must leave the picture unbuilt. Without this
    // half, a picture that was valid from the start would make the second check pass for nothing.
    page.ApplyPage();
    EXPECT_FALSE(run.view->m_bmpMap.IsValid()) << "no picture outside raster mode";
    run.doc->m_bRasterMode = TRUE;
    page.ApplyPage();
    EXPECT_TRUE(run.view->m_bmpMap.IsValid());
    run.doc->m_bRasterMode = FALSE;
}

TEST(LinesPage, ShapeCodesAreTheIndexPlusOneAndNoneIsFour)
{
    // The list has 8 entries, so -1 and 8 lie just outside it and fall back to code 4. Index 3
    // gives 4 as well, so the code alone does not tell "nothing chosen" from the fourth shape.
    const std::pair<int, int> rows[] = {{-1, 4}, {0, 1}, {3, 4}, {7, 8}, {8, 4}};
    for (const auto& [index, code] : rows) EXPECT_EQ(kvtools::ShapeCode(index), code) << index;
    EXPECT_EQ(kvtools::kShapeList.size(), 8u);
    EXPECT_EQ(kvtools::kShapeList[6], "Crest");
    EXPECT_EQ(kvtools::kSizeList.size(), 21u);
}

TEST(LinesPage, EnableRuleTruthTable)
{
    ToolsRun run;
    CLinesPage& page = run.tools->m_pageLines;
    CKVGridView& v = *run.view;
    // Each state reached by clicks as a user makes them: "Draw Lines" on first (the three switches under it are
    // enabled only then), the switches as wanted, then "Draw Lines" as wanted.
    const auto set = [&](int id, BOOL want) {
        // A click toggles, so it is sent only when the present state differs from the wanted one.
        // Both sides are compared with 0 first, which makes any nonzero check state count as on.
        if ((page.IsDlgButtonChecked(id) != 0) != (want != 0)) ToolsRun::Click(page, id);
    };
    for (int bits = 0; bits < 16; ++bits) {
        // Each bit is one switch: bit 0 Draw Lines, bit 1 the joining lines, bit 2 the symbols,
        // bit 3 the labels. For example 13 is binary 1101: lines, symbols and labels on, joining
        // off. Then shape, size and the label places are enabled, while thickness and colour are
        // not.
        const BOOL l = bits & 1, b = (bits >> 1) & 1, s = (bits >> 2) & 1, lb = (bits >> 3) & 1;
        set(IDC_LP_DRAW_LINES, TRUE);
        set(IDC_LP_BETWEEN, b);
        set(IDC_LP_SYMBOLS, s);
        set(IDC_LP_LABELS, lb);
        set(IDC_LP_DRAW_LINES, l);
        // These are ASSERTs because the enable checks below mean nothing unless the clicks really
        // reached the wanted state. They also show that the three inner switches keep their values
        // when Draw Lines goes off: with bits 2, joined stays on while show is off.
        ASSERT_EQ(v.m_lines.show, l) << bits;
        ASSERT_EQ(v.m_lines.joined, b) << bits;
        ASSERT_EQ(v.m_lines.symbols, s) << bits;
        ASSERT_EQ(v.m_lines.labels, lb) << bits;
        for (int id : {IDC_LP_BETWEEN, IDC_LP_SYMBOLS, IDC_LP_LABELS})
            EXPECT_EQ(ToolsRun::Enabled(page, id), l) << bits;
        // The controls of a switch need both that switch and Draw Lines. The switch alone is not
        // enough, since its value survives while Draw Lines is off.
        for (int id : {IDC_LP_THICKNESS, IDC_LP_COLOUR, IDC_LP_DIFFERENT})
            EXPECT_EQ(ToolsRun::Enabled(page, id), l && b) << bits << " " << id;
        for (int id : {IDC_LP_SHAPE, IDC_LP_SIZE}) EXPECT_EQ(ToolsRun::Enabled(page, id), l && s) << bits << " " << id;
        for (int id : {IDC_LP_ALL, IDC_LP_SKIP, IDC_LP_START, IDC_LP_END})
            EXPECT_EQ(ToolsRun::Enabled(page, id), l && lb) << bits << " " << id;
    }
}

// ------------------------------------------------------------------------------------------------------- Mesh

TEST(MeshPage, SliderPositionsOverTheFullRange)
{
    struct Row {
        double v, lo, hi;
        int position;
    };
    // Positions are percentages of the way from lo to hi, cut and not rounded: 2.5 of 7 is 35.7
    // and gives 35. A range of no width is measured as if it were 1 wide, so 3.5 over 3..3 gives
    // 50 and nothing is divided by zero. Values outside the range are not clamped: -0.05 over 0..1
    // gives -5.
    const Row rows[] = {{5, 0, 10, 50}, {0, 0, 10, 0},   {10, 0, 10, 100},  {2.5, 0, 7, 35},
                        {3, 3, 3, 0},   {3.5, 3, 3, 50}, {-0.05, 0, 1, -5}, {1e300, -1e300, 1e300, 100}};
    for (const Row& r : rows) EXPECT_EQ(kvtools::SliderPosition(r.v, r.lo, r.hi), r.position) << r.v << " " << r.hi;
    // The way back from a position to a value: 25 percent of the width 8, added to the low end 1,
    // is 3.
    EXPECT_DOUBLE_EQ(kvtools::SliderValue(25, 1, 9), 3.0);
}

TEST(MeshPage, SlidersNeverPassTheOtherEndAndEditsRecomputeTheClasses)
{
    ToolsRun run;
    CMeshPage& page = run.tools->m_pageMesh;
    CKVGridDoc& doc = *run.doc;
    // The full data range 1..9 sets the scale of both sliders and the display range 3..7 sets
    // their positions: (3 - 1) / 8 is 25 percent and (7 - 1) / 8 is 75 percent.
    doc.m_dDataMin = 1;
    doc.m_dDataMax = 9;
    doc.m_dValueMin = 3;
    doc.m_dValueMax = 7;
    // The range was written straight into the document, so the page must be told to read it again
    // before its texts and sliders can be checked.
    page.ReloadRange(TRUE);
    EXPECT_EQ(page.GetDlgItemText(IDC_MP_MIN_TEXT), "1.00000");
    EXPECT_EQ(page.GetDlgItemText(IDC_MP_MAX), "7.00000");
    auto* minSlider = dynamic_cast<CSliderCtrl*>(page.GetDlgItem(IDC_MP_MIN_SLIDER));
    auto* maxSlider = dynamic_cast<CSliderCtrl*>(page.GetDlgItem(IDC_MP_MAX_SLIDER));
    ASSERT_TRUE(minSlider && maxSlider);
    EXPECT_EQ(minSlider->GetPos(), 25);
    EXPECT_EQ(maxSlider->GetPos(), 75);
    const auto drag = [&](CSliderCtrl* s, int pos) {
        // Setting the position from code sends no notification, so the scroll message a real drag
        // would cause is sent by hand. It carries the slider's window handle, by which the page
        // can tell the two sliders apart.
        s->SetPos(pos);
        page.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(s->GetSafeHwnd()));
    };
    // The maximum dragged below the minimum: unchanged, the slider back on its value.
    run.Clean();
    // Position 10 stands for 1 + 0.10 * 8 = 1.8, which is below the minimum of 3. The page must
    // refuse it and also put the slider back, or the slider would show a value the document does
    // not hold.
    drag(maxSlider, 10);
    EXPECT_EQ(doc.m_dValueMax, 7);
    EXPECT_EQ(maxSlider->GetPos(), 75);
    EXPECT_TRUE(run.MarkedLayers().empty());
    // The same rule from the other side: position 90 is 8.2, above the maximum of 7.
    drag(minSlider, 90);
    EXPECT_EQ(doc.m_dValueMin, 3);
    EXPECT_EQ(minSlider->GetPos(), 25);
    // Inside the range: the edit takes the value, which applies.
    drag(minSlider, 12);
    // Position 12 is 1 + 0.12 * 8 = 1.96. The lowest class bound must move along with the display
    // minimum, since the classes are spread over the display range.
    EXPECT_DOUBLE_EQ(doc.m_dValueMin, 1.96);
    EXPECT_EQ(page.GetDlgItemText(IDC_MP_MIN), "1.96000");
    EXPECT_DOUBLE_EQ(doc.m_pClassBounds[0], 1.96);
    EXPECT_TRUE(run.Marked(kData));
    // Typed values: only whole numbers that keep min <= max change anything.
    for (const char* text : {"abc", "", "4x", "8", "nan", "1e400"}) {
        // The refused texts cover different cases: 4x has letters after its digits, 8 is a good
        // number but above the maximum of 7, nan reads as a number in many parsers but cannot be
        // ordered, and 1e400 is too large for a double. No message is expected while typing; the
        // value just stays at 1.96.
        page.SetDlgItemText(IDC_MP_MIN, text);
        EXPECT_DOUBLE_EQ(doc.m_dValueMin, 1.96) << text;
    }
    page.SetDlgItemText(IDC_MP_MIN, "4");
    EXPECT_EQ(doc.m_dValueMin, 4);
    EXPECT_EQ(doc.m_pClassBounds[0], 4);
    // The bounds are numbered 0 to 45, so the first equals the display minimum and the last the
    // display maximum. Raising the minimum must leave the upper end at 7.
    EXPECT_EQ(doc.m_pClassBounds[45], 7);
}

TEST(MeshPage, ApplyTakesTheRangeAndTheContourLevelsFollowIt)
{
    ToolsRun run;
    CMeshPage& page = run.tools->m_pageMesh;
    CContourMap& c = *run.view->m_pContour;
    CContourPage& contour = run.tools->m_pageContour;
    run.WithGrid();
    // With 5 levels over 2..10 the spacing is (10 - 2) / 4 = 2, because both ends are levels
    // themselves. That gives 2, 4, 6, 8 and 10.
    c.m_nLevels = 5;
    page.SetDlgItemText(IDC_MP_MIN, "2");
    page.SetDlgItemText(IDC_MP_MAX, "10");
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    EXPECT_EQ(run.doc->m_dValueMin, 2);
    EXPECT_EQ(run.doc->m_dValueMax, 10);
    EXPECT_EQ(c.m_levels, (std::vector<double>{2, 4, 6, 8, 10}));
    // The Contour page keeps a copy of the levels and a list control showing them. An Apply on the
    // Mesh page has to refresh all three places, or the Contour page would show levels that are no
    // longer drawn.
    EXPECT_EQ(contour.m_levels, c.m_levels);
    ASSERT_EQ(contour.LevelList().GetItemCount(), 5);
    // List rows count from 0, so row 4 is the fifth level; column 1 holds its value with five
    // decimals.
    EXPECT_EQ(contour.LevelList().GetItemText(4, 1), "10.00000");
    // A refused range changes neither the range nor the levels.
    page.SetDlgItemText(IDC_MP_MIN, "20");
    // The answer is queued before the button is pressed because the message comes up while the
    // press is still being handled. With a minimum of 20 above the maximum of 10, Apply must stop
    // before it recomputes the levels.
    run.responder.Expect("Please enter numbers with the minimum not above the maximum.", IDOK);
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    EXPECT_EQ(c.m_levels, (std::vector<double>{2, 4, 6, 8, 10}));
}

TEST(MeshPage, DrawMeshNeedsAGridAndSwitchesTheFilledContoursOff)
{
    ToolsRun run;
    CMeshPage& page = run.tools->m_pageMesh;
    // The refusal below is due to the missing grid, so the test first makes sure that the fresh
    // document has none.
    ASSERT_FALSE(run.doc->m_bHasGrid);
    run.responder.Expect("Interpolate Data first or Load Grid", IDOK);
    ToolsRun::Click(page, IDC_MP_DRAW_MESH);
    // The click itself has already ticked the box by the time the page refuses. The page must
    // untick it again, so that the check and the view's flag stay the same.
    EXPECT_FALSE(page.IsDlgButtonChecked(IDC_MP_DRAW_MESH));
    EXPECT_FALSE(run.view->m_show.grid);
    EXPECT_FALSE(run.tools->m_bPinned) << "the pin is back after the message";

    run.WithGrid();
    // The contour's flag and the check on the Contour page are separate state, and setting one
    // from here does not stand in for the other. Both are switched on so that the click below can
    // be seen to clear both.
    run.view->m_pContour->m_bFilled = TRUE;
    run.tools->m_pageContour.SetFill(TRUE);
    ASSERT_TRUE(run.tools->m_pageContour.IsDlgButtonChecked(IDC_CONTOUR_FILL));
    run.Clean();
    ToolsRun::Click(page, IDC_MP_DRAW_MESH);
    EXPECT_TRUE(run.view->m_show.grid);
    EXPECT_FALSE(run.view->m_pContour->m_bFilled);
    EXPECT_FALSE(run.tools->m_pageContour.IsDlgButtonChecked(IDC_CONTOUR_FILL)) << "the Contour page says so too";
    // The filled layer must be redrawn to lose its picture and the grid layer to gain one. If only
    // the grid layer were marked, the old filled contours could stay in the window.
    EXPECT_TRUE(run.view->IsLayerDirty(kFilled));
    EXPECT_TRUE(run.view->IsLayerDirty(kGrid));
    EXPECT_TRUE(run.Marked(kData));
    // The draw modes and the class modes.
    ToolsRun::Click(page, IDC_MP_VERTEX);
    // The draw modes count from 0 in the order symbol, cell, vertex, so Vertex is mode 2.
    EXPECT_EQ(run.view->m_mesh.drawMode, 2);
    ToolsRun::Click(page, IDC_MP_EQUAL_WEIGHT);
    EXPECT_EQ(run.doc->m_nClassMode, 1);
    Choose(page, IDC_MP_SHAPE, "Filled Romb");
    EXPECT_EQ(run.view->m_mesh.symbolShape, 6);
}

TEST(MeshPage, EnableRuleTruthTable)
{
    ToolsRun run;
    run.WithGrid();
    CMeshPage& page = run.tools->m_pageMesh;
    // The states reached by clicks: "Draw Mesh" on to choose the mode (the mode buttons are enabled only then),
    // then "Draw Mesh" as wanted.
    const auto drawMesh = [&](int want) {
        // As on the Lines page, the click is sent only when the state has to change, since a
        // second click would undo the first.
        if ((page.IsDlgButtonChecked(IDC_MP_DRAW_MESH) != 0) != (want != 0)) ToolsRun::Click(page, IDC_MP_DRAW_MESH);
    };
    for (int d = 0; d < 2; ++d)
        for (int mode = 0; mode < 3; ++mode) {
            drawMesh(1);
            // This relies on the ids of the three mode buttons being consecutive and in the order
            // of the draw modes. A button put between them in the resource ids would break the
            // sum.
            ToolsRun::Click(page, IDC_MP_SYMBOL + mode);
            drawMesh(d);
            ASSERT_EQ(run.view->m_show.grid, d) << d << mode;
            ASSERT_EQ(run.view->m_mesh.drawMode, mode) << d << mode;
            // The mode and class buttons depend on Draw Mesh alone. Shape and size also need mode
            // 0, as symbols are drawn in that mode only; with Draw Mesh on and mode 2 they stay
            // disabled.
            for (int id : {IDC_MP_SYMBOL, IDC_MP_CELL, IDC_MP_VERTEX, IDC_MP_EQUAL_RANGE, IDC_MP_EQUAL_WEIGHT})
                EXPECT_EQ(ToolsRun::Enabled(page, id), d == 1) << d << mode << " " << id;
            for (int id : {IDC_MP_SHAPE, IDC_MP_SIZE})
                EXPECT_EQ(ToolsRun::Enabled(page, id), d == 1 && mode == 0) << d << mode;
        }
}

// -------------------------------------------------------------------------------------------------- Mesh Grid

TEST(MeshGridPage, GridLinesNeedAGridAndSkipCountsStayWithinTheirLimits)
{
    ToolsRun run;
    CMeshGridPage& page = run.tools->m_pageMeshGrid;
    run.responder.Expect("Interpolate Data first or Load Grid", IDOK);
    ToolsRun::Click(page, IDC_MG_DRAW);
    EXPECT_FALSE(page.IsDlgButtonChecked(IDC_MG_DRAW));
    EXPECT_FALSE(run.view->m_mesh.lines);
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_MG_SKIP_X));
    // Saving has its own refusal with its own text. No file dialog is queued, so the page must
    // stop before it asks for a file name.
    run.responder.Expect("No interpolated or loaded grid to save", IDOK);
    ToolsRun::Press(page, IDC_MG_SAVE);

    run.WithGrid();
    ToolsRun::Click(page, IDC_MG_DRAW);
    EXPECT_TRUE(run.view->m_mesh.lines);
    for (int id : {IDC_MG_THICKNESS, IDC_MG_COLOUR, IDC_MG_SKIP_Y, IDC_MG_SKIP_X})
        EXPECT_TRUE(ToolsRun::Enabled(page, id));
    // The count must be a whole number from 1 to 999. 0 and 1000 lie just outside, and 2.5 is
    // refused rather than cut to 2. While typing, a bad text is passed over without a message and
    // the last good count stays.
    for (const char* text : {"0", "1000", "abc", "", "2.5", "-3"}) {
        page.SetDlgItemText(IDC_MG_SKIP_X, text);
        EXPECT_EQ(run.view->m_mesh.skipX, 1) << text;
    }
    run.Clean();
    page.SetDlgItemText(IDC_MG_SKIP_X, "7");
    EXPECT_EQ(run.view->m_mesh.skipX, 7);
    EXPECT_TRUE(run.Marked(kMesh));
    // Apply with a count past the limits: the range message, the dialog stays, nothing changes.
    page.SetDlgItemText(IDC_MG_SKIP_Y, "1000");
    // The same limits are handled differently here: typing 1000 was silent, but Apply must say
    // what is wrong. The dialog has to stay open so that the user can correct the field.
    run.responder.Expect("Please enter an integer between 1 and 999.", IDOK);
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    EXPECT_EQ(run.view->m_mesh.skipY, 1);
    EXPECT_TRUE(run.tools->GetSafeHwnd());
    Choose(page, IDC_MG_THICKNESS, "3");
    EXPECT_EQ(run.view->m_mesh.lineThickness, 3);
}

TEST(MeshGridPage, LoadOneGivesTheDifferenceOfTwoGridFiles)
{
    ToolsRun run;
    CMeshGridPage& page = run.tools->m_pageMeshGrid;
    // Two G2.1 files of one 3 x 2 geometry: a loaded one, and the current one the page keeps.
    const NodeGrid current = MakeGrid(3, 2, 0, 0, 100, 100, 0, [](int i, int j) { return 10.0 * i + j; });
    // The j term is the same in both grids and cancels, so the difference depends on i alone: 100
    // + 3i + j - (10i + j) = 100 - 7i.
    const NodeGrid loaded = MakeGrid(3, 2, 0, 0, 100, 100, 0, [](int i, int j) { return 100.0 + 3 * i + j; });
    // The file is written from the grid the document holds, so each grid is installed before it is
    // saved. The order matters: the current grid goes in last and is the one the document still
    // holds when the button is pressed.
    Install(*run.doc, loaded);
    ASSERT_TRUE(run.doc->WriteTGQFile(kvtest::TestPath("loaded.tgq").c_str()));
    Install(*run.doc, current);
    ASSERT_TRUE(run.doc->WriteTGQFile(kvtest::TestPath("current.tgq").c_str()));
    run.doc->m_bHasGrid = TRUE;
    // The callback plays the user: it runs while the press is still being handled, fills in the
    // chosen path and returns true for OK. It is also the one moment at which the pin can be seen
    // set, since it is released before the press returns.
    run.responder.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
        EXPECT_TRUE(run.tools->m_bPinned) << "pinned while the file dialog runs";
        r.filterIndex = 1;
        r.paths = {kvtest::TestPath("loaded.tgq")};
        return true;
    });
    ToolsRun::Press(page, IDC_MG_LOAD_DIFFERENCE);
    EXPECT_FALSE(run.tools->m_bPinned);
    ASSERT_EQ(run.doc->GetNodeCount(), 6);
    for (int k = 0; k < 6; ++k) {
        // Nodes are stored row by row, 3 to a row, so k splits into column k % 3 and row k / 3.
        // Node 4 is column 1, row 1: 104 - 11 = 93.
        const int i = k % 3, j = k / 3;
        EXPECT_DOUBLE_EQ(run.doc->m_pNodeZ[k], (100.0 + 3 * i + j) - (10.0 * i + j)) << k;
    }
    EXPECT_TRUE(run.view->m_show.grid);
    EXPECT_TRUE(run.tools->m_pageMesh.IsDlgButtonChecked(IDC_MP_DRAW_MESH));
    // Differences 100 - 7 i: the full range and the display range follow the nodes.
    EXPECT_EQ(run.doc->m_dDataMin, 86);
    // The largest difference is in column 0 and the smallest in column 2, where 100 - 14 leaves
    // 86.
    EXPECT_EQ(run.doc->m_dDataMax, 100);
    // The Mesh page shows the new range.
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", run.doc->m_dDataMax);
    EXPECT_EQ(run.tools->m_pageMesh.GetDlgItemText(IDC_MP_MAX_TEXT), text);
    // The contour levels span the difference's display range, and the Contour page lists them.
    const CContourMap& c = *run.view->m_pContour;
    ASSERT_EQ(c.m_levels.size(), static_cast<std::size_t>(c.m_nLevels));
    EXPECT_EQ(c.m_levels.front(), run.doc->m_dValueMin);
    // The first level is the display minimum itself and is compared exactly. The last one may come
    // out of repeated or scaled steps, so it is allowed a rounding error.
    EXPECT_NEAR(c.m_levels.back(), run.doc->m_dValueMax, 1e-9);
    EXPECT_EQ(run.tools->m_pageContour.m_levels, c.m_levels);
    EXPECT_EQ(run.tools->m_pageContour.LevelList().GetItemCount(), c.m_nLevels);
    // A cancelled load changes nothing and gives the pin back.
    run.responder.ExpectFileDialogCancel(true);
    // The cancelled way out has to release the pin too. If only the successful path did so, the
    // dialog would stay pinned after the first cancel.
    ToolsRun::Press(page, IDC_MG_LOAD);
    EXPECT_FALSE(run.tools->m_bPinned);
}

// ------------------------------------------------------------------------------------------------------- Axes

TEST(AxesPage, TickCountsAndTheStepsThatDoNotFit)
{
    struct Row {
        double start, end, step;
        bool fits;
        int count;
    };
    // The step must point from start to end and must not be 0. A part step counts as a whole one:
    // 1000 / 300 is 3.33, which gives 4 steps and 5 ticks. Very fine steps are refused by count:
    // 8001 ticks still fit, but the 10001 that a step of 0.1 would need do not.
    const Row rows[] = {
        {0, 1000, 250, true, 5},      {0, 1000, 300, true, 5},  {1000, 0, -250, true, 5},   {5, 5, 1, true, 1},
        {0, 1, 0.1, true, 11},        {0, 1000, 0, false, 0},   {0, 1000, -250, false, 0},  {1000, 0, 250, false, 0},
        {0, 1000, 0.125, true, 8001}, {0, 1000, 0.1, false, 0}, {0, 1e30, 1e-30, false, 0},
    };
    for (const Row& r : rows) {
        // -7 cannot be a tick count, so finding it again after a refusal proves that the function
        // leaves the caller's variable alone when the step does not fit.
        int count = -7;
        EXPECT_EQ(CAxesPage::TickCount(r.start, r.end, r.step, count), r.fits)
            << r.start << ".." << r.end << " " << r.step;
        EXPECT_EQ(count, r.fits ? r.count : -7) << r.step;
    }
}

TEST(AxesPage, TheTitleMarginPresetsOfTheEightRows)
{
    struct Row {
        bool vertical, outside, lines;
        int leftRight, bottomTop;
    };
    // Turning the labels swaps the two numbers: vertical outside labels with lines give 8 and 15,
    // horizontal ones 15 and 8. Only labels inside without lines use the same margin of 3 on both
    // pairs of sides.
    const Row rows[] = {{true, true, true, 8, 15},   {true, true, false, 5, 12}, {true, false, true, 5, 15},
                        {true, false, false, 3, 3},  {false, true, true, 15, 8}, {false, true, false, 12, 5},
                        {false, false, true, 15, 5}, {false, false, false, 3, 3}};
    for (const Row& r : rows) {
        // The last argument picks the pair of sides: true for left and right, false for bottom and
        // top.
        EXPECT_EQ(CAxesPage::TitleMarginPreset(r.vertical, r.outside, r.lines, true), r.leftRight);
        EXPECT_EQ(CAxesPage::TitleMarginPreset(r.vertical, r.outside, r.lines, false), r.bottomTop);
    }
}

TEST(AxesPage, OnlyApplyTakesTheFrameTheStepsAndThePlacement)
{
    ToolsRun run;
    CAxesPage& page = run.tools->m_pageAxes;
    CKVGridDoc& doc = *run.doc;
    const auto set = [&](double x0, double x1, double xs, double y0, double y1, double ys) {
        const std::pair<int, double> fields[] = {{IDC_AP_X_MIN, x0}, {IDC_AP_X_MAX, x1}, {IDC_AP_X_STEP, xs},
                                                 {IDC_AP_Y_MIN, y0}, {IDC_AP_Y_MAX, y1}, {IDC_AP_Y_STEP, ys}};
        for (const auto& [id, v] : fields) {
            char text[64];
            // Seventeen significant digits are enough for any double to read back as the same
            // value, so a step such as 0.05 reaches the page unchanged by the printing.
            std::snprintf(text, sizeof text, "%.17g", v);
            page.SetDlgItemText(id, text);
        }
    };
    set(0, 1000, 250, 0, 100, 0.05);
    // Setting a check this way sends no click notification, so the page learns of the placement
    // when Apply reads the controls.
    page.CheckDlgButton(IDC_AP_Y_OUTSIDE, 0);
    page.CheckDlgButton(IDC_AP_Y_VERTICAL, 0);
    page.SetDlgItemText(IDC_AP_X_SUBTICKS, "3");
    page.SetDlgItemText(IDC_AP_X_DIGITS, "9");
    EXPECT_NE(doc.m_dXTickStep, 250) << "the fields alone change nothing";
    // The latitude lines are switched on in the document because the margin preset chosen by Apply
    // depends on them; without them labels placed inside would get margins of 3.
    doc.m_bShowLatLines = TRUE;
    run.Clean();
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    EXPECT_EQ(doc.m_dAxisX0, 0);
    EXPECT_EQ(doc.m_dAxisX1, 1000);
    EXPECT_EQ(doc.m_nXTicks, 5);
    EXPECT_EQ(doc.m_dXTickStep, 250);
    // Both ends carry a tick: 100 / 0.05 is 2000 steps and so 2001 ticks, just as 1000 / 250 gives
    // 5 on the other axis.
    EXPECT_EQ(doc.m_nYTicks, 2001);
    EXPECT_EQ(doc.m_dXMin, 0);
    EXPECT_EQ(doc.m_dYMax, 100);
    EXPECT_EQ(page.GetDlgItemText(IDC_AP_X_DIGITS), "0") << "typed decimals are replaced";
    // The decimals are worked out from the step: 250 needs none and 0.05 needs two. The 9 typed
    // into the X field is therefore overwritten.
    EXPECT_EQ(page.GetDlgItemText(IDC_AP_Y_DIGITS), "2");
    EXPECT_EQ(run.view->m_axes.xDigits, 0);
    EXPECT_EQ(run.view->m_axes.yDigits, 2);
    // The field asks for the number of minor ticks between two major ones, while the member holds
    // the number of parts they make: 3 ticks divide the step into 4.
    EXPECT_EQ(run.view->m_axes.xSubTicks, 4);
    // Y labels horizontal and inside with latitude lines: left and right title margins 15.
    EXPECT_EQ(run.view->m_margins.title[1], 15);
    // In the margin array 1 is left and 2 is right, with bottom at 0 and top at 3. The titles
    // themselves are kept in another order, so an index from one array does not fit the other.
    EXPECT_EQ(run.view->m_margins.title[2], 15);
    EXPECT_EQ(run.tools->m_pageMargins.GetDlgItemText(IDC_MT_LEFT), "15") << "the Margins page reloads";
    EXPECT_TRUE(run.Marked(0) && run.Marked(kAxes) && run.Marked(kData)) << "a full redraw";
}

TEST(AxesPage, AStepThatDoesNotFitOrAFieldPastItsLimitsAppliesNothing)
{
    ToolsRun run;
    CAxesPage& page = run.tools->m_pageAxes;
    CKVGridDoc& doc = *run.doc;
    // The values are saved once, before the loop, and every row is compared with them. A refused
    // Apply that had taken even one of the good fields would show up here.
    const double x0 = doc.m_dAxisX0, x1 = doc.m_dAxisX1, step = doc.m_dXTickStep;
    const int ticks = doc.m_nXTicks, sub = run.view->m_axes.xSubTicks;
    struct Row {
        int id;
        const char* text;
        const char* message;
    };
    // The step rows fail against an axis of 0 to 1000: 0 never advances, -1 points the wrong way
    // and 1e-9 would need 1e12 steps. A null message marks the rows where the test checks just the
    // start of the text.
    const Row rows[] = {
        {IDC_AP_X_STEP, "0", "The step between major ticks does not fit the axis."},
        {IDC_AP_X_STEP, "-1", "The step between major ticks does not fit the axis."},
        {IDC_AP_X_STEP, "1e-9", "The step between major ticks does not fit the axis."},
        {IDC_AP_X_DIGITS, "21", "Please enter an integer between 0 and 20."},
        {IDC_AP_X_SUBTICKS, "101", "Please enter an integer between 0 and 100."},
        {IDC_AP_X_SUBTICKS, "-1", "Please enter an integer between 0 and 100."},
        {IDC_AP_X_MAX, "1e31", nullptr},
        {IDC_AP_X_MIN, "abc", nullptr},
    };
    for (const Row& r : rows) {
        // Every field is first put back and then given a good value, so that the one set from the
        // row is the only fault and its message is the only one to come up.
        page.RefreshFromView();
        page.SetDlgItemText(IDC_AP_X_MIN, "0");
        page.SetDlgItemText(IDC_AP_X_MAX, "1000");
        page.SetDlgItemText(IDC_AP_X_STEP, "250");
        page.SetDlgItemText(IDC_AP_X_DIGITS, "2");
        page.SetDlgItemText(IDC_AP_X_SUBTICKS, "4");
        page.SetDlgItemText(r.id, r.text);
        if (r.message)
            run.responder.Expect(r.message, IDOK);
        else
            run.responder.ExpectContaining("Please enter a number", IDOK);
        ToolsRun::Press(page, IDC_PAGE_APPLY);
        EXPECT_EQ(doc.m_dAxisX0, x0) << r.text;
        EXPECT_EQ(doc.m_dAxisX1, x1) << r.text;
        EXPECT_EQ(doc.m_dXTickStep, step) << r.text;
        EXPECT_EQ(doc.m_nXTicks, ticks) << r.text;
        EXPECT_EQ(run.view->m_axes.xSubTicks, sub) << r.text;
        EXPECT_TRUE(run.tools->GetSafeHwnd()) << r.text;
    }
}

TEST(AxesPage, LineChecksApplyAtOnceAndLatitudeLinesNeedAKnownZone)
{
    ToolsRun run;
    CAxesPage& page = run.tools->m_pageAxes;
    run.Clean();
    ToolsRun::Click(page, IDC_AP_X_MINOR);
    EXPECT_TRUE(run.view->m_axes.xMinorLines);
    EXPECT_EQ(run.MarkedLayers(), std::vector<int>{kAxes});
    run.Clean();
    // The labels along the top start switched on, so this first click turns them off. As with the
    // minor lines, it takes effect without Apply and touches the axes layer alone.
    ToolsRun::Click(page, IDC_AP_TOP);
    EXPECT_FALSE(run.view->m_axes.labelsTop);
    EXPECT_EQ(run.MarkedLayers(), std::vector<int>{kAxes});
    // Without the coordinate grid nothing is marked.
    run.view->m_axes.show = FALSE;
    run.Clean();
    // The setting is still taken while the axes are hidden. Only the redraw is left out, because
    // there is nothing in the window that would change.
    ToolsRun::Click(page, IDC_AP_Y_MAJOR);
    EXPECT_FALSE(run.view->m_axes.yMajorLines);
    EXPECT_TRUE(run.MarkedLayers().empty());
    // Not UTM: the latitude/longitude switches are cleared and disabled.
    EXPECT_EQ(run.doc->m_nCoordMode, 2);
    // The mode, zone and ellipsoid are changed directly in the document in this test, so the page
    // has to be asked each time to work out its enabled controls again.
    page.Availability();
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_AP_LONGITUDE));
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_AP_LATLON));
    run.doc->m_nCoordMode = 0;
    run.doc->m_nZone = 33;
    run.doc->m_nEllipsoid = 22;
    page.Availability();
    EXPECT_TRUE(ToolsRun::Enabled(page, IDC_AP_LONGITUDE));
    EXPECT_TRUE(ToolsRun::Enabled(page, IDC_AP_LATLON));
    // Zone 0 means no zone is known. The line switches need one, but the settings button must stay
    // enabled, since it opens the dialog in which the zone is typed.
    run.doc->m_nZone = 0;
    page.Availability();
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_AP_LATITUDE));
    EXPECT_TRUE(ToolsRun::Enabled(page, IDC_AP_LATLON));
}

// -------------------------------------------------------------------------------------------- Margins and Titles

TEST(MarginsPage, MarginsAndTitlesGoToTheirEntries)
{
    ToolsRun run;
    CMarginsPage& page = run.tools->m_pageMargins;
    ToolsRun::Click(page, IDC_MT_DRAW);
    EXPECT_TRUE(run.view->m_margins.drawTitles);
    const std::pair<int, const char*> fields[] = {{IDC_MT_BOTTOM, "20"},        {IDC_MT_LEFT, "5"},
                                                  {IDC_MT_RIGHT, "5"},          {IDC_MT_TOP, "30"},
                                                  {IDC_MT_BOTTOM_TITLE, "Bot"}, {IDC_MT_LEFT_TITLE, "Lft"},
                                                  {IDC_MT_RIGHT_TITLE, "Rgt"},  {IDC_MT_TOP_TITLE, "Tp"}};
    for (const auto& [id, text] : fields) page.SetDlgItemText(id, text);
    run.Clean();
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    // The margins are stored as bottom, left, right, top, while the titles, fonts and colours are
    // stored as left, right, bottom, top. The two expected arrays are written out separately
    // because of this; with one shared order the titles would land on the wrong sides.
    const int margins[4] = {20, 5, 5, 30};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(run.view->m_margins.title[i], margins[i]) << i;
    const char* titles[4] = {"Lft", "Rgt", "Bot", "Tp"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(run.view->m_margins.text[i], titles[i]) << i;
    EXPECT_TRUE(run.Marked(0) && run.Marked(kData) && run.Marked(kAxes));

    // Each font button edits its title's font: left 0, right 1, bottom 2, top 3.
    const std::pair<int, int> buttons[] = {{IDC_MT_LEFT_FONT, 0},
                                           {IDC_MT_RIGHT_FONT, 1},
                                           {IDC_MT_BOTTOM_FONT, 2},
                                           {IDC_MT_TOP_FONT, 3}};
    for (const auto& [id, entry] : buttons) {
        EXPECT_EQ(CMarginsPage::TitleOfFontButton(id), entry);
        // The entry is captured through an initialiser because a name from a structured binding
        // cannot be captured directly in C++17.
        run.responder.ExpectDialog<CFontDialog>(
            0,
            [&, entry = entry](CFontDialog& d) -> std::intptr_t {
                EXPECT_TRUE(run.tools->m_bPinned);
                // Each button gives a face name and a red value made from its entry number. A
                // button wired to another title's font would therefore be noticed by what it
                // wrote, not only by what it left out.
                std::snprintf(d.m_lf.lfFaceName, LF_FACESIZE, "Face%d", entry);
                d.m_cf.rgbColors = RGB(entry, 1, 2);
                return IDOK;
            },
            "font");
        ToolsRun::Press(page, id);
        EXPECT_STREQ(run.view->m_margins.font[entry].lfFaceName, ("Face" + std::to_string(entry)).c_str());
        EXPECT_EQ(run.view->m_margins.colour[entry], RGB(entry, 1, 2));
        EXPECT_FALSE(run.tools->m_bPinned);
    }

    // Past the limits: the range message, the dialog stays, nothing changes.
    for (const char* text : {"1001", "-1", "x"}) {
        // One text is past each limit and one is not a number. The top margin is looked at because
        // it holds 30 from the Apply above, a value none of these texts could produce.
        page.SetDlgItemText(IDC_MT_TOP, text);
        run.responder.ExpectContaining("Please enter an integer", IDOK);
        ToolsRun::Press(page, IDC_PAGE_APPLY);
        EXPECT_EQ(run.view->m_margins.title[3], 30) << text;
        EXPECT_TRUE(run.tools->GetSafeHwnd());
    }
    // Draw Titles off: the fields are disabled and the font buttons do nothing.
    ToolsRun::Click(page, IDC_MT_DRAW);
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_MT_TOP));
    // No font dialog is queued for this press, so the page must return before it tries to open
    // one.
    ToolsRun::Press(page, IDC_MT_TOP_FONT);
}

// -------------------------------------------------------------------------------------------------------- Map

TEST(MapPage, TheFirstFilterFollowsTheLastPathsExtension)
{
    // A path without an extension, or with map, starts on filter 1, world files such as tfw and
    // jgw on 2, and tab on 3. Upper and lower case count the same. A dot in a directory name is
    // not an extension: /d.x/plan stays on filter 1.
    const std::pair<const char*, int> rows[] = {{"", 1},
                                                {"/d/plan", 1},
                                                {"/d/plan.map", 1},
                                                {"/d/plan.MAP", 1},
                                                {"/d/plan.tab", 3},
                                                {"/d/plan.TAB", 3},
                                                {"/d/plan.tfw", 2},
                                                {"/d.x/plan", 1},
                                                {"/d/plan.jgw", 2}};
    for (const auto& [path, index] : rows) EXPECT_EQ(CMapPage::FirstFilterIndex(path), index) << path;
}

TEST(MapPage, LoadReadsTheGeoreferenceAndTheRasterItNames)
{
    ToolsRun run;
    CMapPage& page = run.tools->m_pageMap;
    CKVGridDoc& doc = *run.doc;
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_PAGE_APPLY)) << "nothing to apply before a georeference";
    const std::string raster = writePng("plan.png");
    // After the first field come left, bottom, right, top, the scale and the raster's path. The
    // four corner values are sums of powers of two, so they fit a float exactly and can be
    // compared without a tolerance.
    const std::string map = kvtest::WriteTestFile("plan.map", "17; 100.25;200.5;300.125;400.0625;2.50000000;" + raster);
    run.responder.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
        EXPECT_EQ(r.title, "Open Georeferenced File");
        EXPECT_EQ(r.filterIndex, 1);
        EXPECT_EQ(r.filter, CMapPage::kFilter);
        EXPECT_FALSE(r.flags & OFN_HIDEREADONLY);
        EXPECT_TRUE(r.flags & OFN_READONLY);
        EXPECT_TRUE(run.tools->m_bPinned);
        r.paths = {map};
        return true;
    });
    run.Clean();
    ToolsRun::Press(page, IDC_MAP_LOAD);
    EXPECT_EQ(doc.m_fMapLeft, 100.25f);
    EXPECT_EQ(doc.m_fMapBottom, 200.5f);
    EXPECT_EQ(doc.m_fMapRight, 300.125f);
    EXPECT_EQ(doc.m_fMapTop, 400.0625f);
    EXPECT_EQ(doc.m_dMapScale, 2.5);
    ASSERT_NE(doc.m_pMapImage, nullptr);
    EXPECT_EQ(doc.m_pMapImage->GetWidth(), 8u);
    EXPECT_TRUE(run.view->m_map.drawImage);
    EXPECT_TRUE(page.IsDlgButtonChecked(IDC_MAP_DRAW));
    EXPECT_EQ(doc.m_strMapRaster, raster);
    EXPECT_EQ(doc.m_strMapGeoref, map);
    // The path is kept twice, in the view for this session and in the application's profile under
    // LastPath, so both are checked.
    EXPECT_EQ(CKVGridView::GetLastMapPath(), map);
    EXPECT_EQ(AfxGetApp()->GetProfileString("LastPath", "MAP"), map);
    EXPECT_TRUE(ToolsRun::Enabled(page, IDC_PAGE_APPLY));
    EXPECT_TRUE(run.view->IsLayerDirty(kRaster));
    EXPECT_FALSE(run.tools->m_bPinned);

    // "Draw Map" off and on again: the raster layer each time.
    run.Clean();
    // Switching the map off leaves the loaded raster in the document. Only the raster layer is
    // marked, as the other layers do not depend on the flag.
    ToolsRun::Click(page, IDC_MAP_DRAW);
    EXPECT_FALSE(run.view->m_map.drawImage);
    EXPECT_EQ(run.MarkedLayers(), std::vector<int>{kRaster});
}

TEST(MapPage, ResultsOfTheReadAndTheMissingRaster)
{
    ToolsRun run;
    CMapPage& page = run.tools->m_pageMap;
    CKVGridDoc& doc = *run.doc;
    const std::string raster = writePng("shown.png");
    const std::string good = kvtest::WriteTestFile("shown.map", "17; 0;0;10;10;1.0;" + raster);
    // The helper does one Load from dialog to result. The filter index it expects is the one the
    // dialog opens with, which follows from the path of the previous Load and not from the path
    // chosen now.
    const auto load = [&](const std::string& path, int filterIndex, const char* message = nullptr) {
        run.responder.ExpectFileDialog(true, [&, path, filterIndex](KVFileDialogRequest& r) {
            EXPECT_EQ(r.filterIndex, filterIndex) << path;
            r.paths = {path};
            return true;
        });
        if (message) run.responder.Expect(message, IDOK);
        ToolsRun::Press(page, IDC_MAP_LOAD);
    };
    load(good, 1);
    ASSERT_NE(doc.m_pMapImage, nullptr);
    // The address is kept just to compare it later. The same address after a failed load means
    // that the shown raster was neither freed nor replaced.
    const CxImage* shown = doc.m_pMapImage.get();

    // 0: a georeference that does not read changes nothing but the last path.
    const std::string bad = kvtest::WriteTestFile("broken.TAB", "not a TAB file");
    // The dialog still opens on filter 1, because the last path was shown.map. The broken file's
    // path is remembered even so, which is why the next Load opens on filter 3.
    load(bad, 1);
    EXPECT_EQ(doc.m_pMapImage.get(), shown);
    EXPECT_EQ(doc.m_fMapRight, 10.0f);
    EXPECT_EQ(CKVGridView::GetLastMapPath(), bad);
    // Apply after it: nothing was read, so the shown raster stays.
    run.responder.Expect("Couldn't find the image file : \n" + raster, IDOK);
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    EXPECT_EQ(doc.m_pMapImage.get(), shown);
    EXPECT_EQ(doc.m_strMapGeoref, good);

    // 2: the raster named is missing: the message, "Draw Map" as it was; the next Load starts on the TAB filter.
    const std::string later = kvtest::TestPath("later.png");
    // The raster's path is only made up at this point and no file is written, so the georeference
    // reads well while the picture it names does not exist.
    const std::string missing = kvtest::WriteTestFile("missing.map", "17; 500;500;600;600;1.0;" + later);
    // Drawing is turned off by hand first. The good Load had turned it on, and with it still on
    // the check below could not tell "left as it was" from "switched on".
    run.view->m_map.drawImage = FALSE;
    load(missing, 3, ("Couldn't find the image file : \n" + later).c_str());
    EXPECT_FALSE(run.view->m_map.drawImage);
    EXPECT_EQ(doc.m_pMapImage.get(), shown);
    // The file gave a left edge of 500, but the document keeps 0. Taking the new extent without
    // its raster would stretch the old picture over the wrong area.
    EXPECT_EQ(doc.m_fMapLeft, 0.0f);
    // Apply after it: only a raster that loads replaces the shown one; this one does not.
    run.responder.Expect("Couldn't find the image file : \n" + later, IDOK);
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    EXPECT_EQ(doc.m_pMapImage.get(), shown);
    EXPECT_EQ(doc.m_fMapLeft, 0.0f);
    EXPECT_EQ(doc.m_strMapRaster, raster);
    EXPECT_FALSE(run.view->m_map.drawImage);
    // Once the raster is there, Apply takes it at the extent the Load read.
    writePng("later.png");
    // No second Load is needed: the page has kept the extent and the raster's path from the failed
    // one, and Apply tries them again. Extent, raster and georeference path then change together.
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    ASSERT_NE(doc.m_pMapImage, nullptr);
    EXPECT_EQ(doc.m_fMapLeft, 500.0f);
    EXPECT_EQ(doc.m_fMapTop, 600.0f);
    EXPECT_TRUE(run.view->m_map.drawImage);
    EXPECT_EQ(doc.m_strMapGeoref, missing);

    // -1: no file chosen, and the reader's own choice cancelled.
    run.responder.ExpectFileDialog(true, [](KVFileDialogRequest& r) {
        r.paths = {""};
        return true;
    });
    // Two file dialogs are answered in turn. The first returns OK with an empty path, after which
    // the reader asks for a file itself, and that second dialog is the one cancelled here.
    run.responder.ExpectFileDialogCancel(true);
    run.responder.Expect("Cancel the action of opening file\n", IDOK);
    ToolsRun::Press(page, IDC_MAP_LOAD);
    EXPECT_EQ(doc.m_fMapLeft, 500.0f);
    EXPECT_FALSE(run.tools->m_bPinned);
}

// ----------------------------------------------------------------------------------------------------- Legend

TEST(LegendPage, TheScaleListAndTheScaleBarFactor)
{
    // The text is 10000 divided by the factor, cut to a whole number: 3 gives 3333. Factor 0 means
    // no scale bar and shows 10000 instead of dividing by zero.
    const std::pair<float, const char*> texts[] = {{0, "10000"}, {2.0f, "5000"}, {0.5f, "20000"}, {3.0f, "3333"}};
    for (const auto& [factor, text] : texts) EXPECT_EQ(CLegendPage::ScaleText(factor), text) << factor;
    struct Row {
        const char* text;
        bool draw, accepted;
        float factor;
    };
    // The way back is also 10000 divided by the number: 2500 gives 4, and spaces around it do not
    // matter. With drawing off any text is accepted and the factor is 0. With drawing on, a text
    // that is no positive finite number is refused.
    const Row rows[] = {{"5000", true, true, 2.0f}, {"5000", false, true, 0.0f}, {" 2500 ", true, true, 4.0f},
                        {"abc", true, false, 9},    {"0", true, false, 9},       {"-5", true, false, 9},
                        {"", true, false, 9},       {"abc", false, true, 0.0f},  {"1e400", true, false, 9}};
    for (const Row& r : rows) {
        // 9 is not the result of any row, so it shows that a refused text leaves the caller's
        // factor untouched.
        float factor = 9;
        EXPECT_EQ(CLegendPage::ScaleFactor(r.text, r.draw, factor), r.accepted) << r.text;
        EXPECT_EQ(factor, r.factor) << r.text;
    }
}

TEST(LegendPage, TheScaleIsTakenOnLeavingTheFieldAndABadOneIsRefused)
{
    ToolsRun run;
    CLegendPage& page = run.tools->m_pageLegend;
    CKVGridView& v = *run.view;
    EXPECT_EQ(page.GetDlgItemText(IDC_LG_SCALE), "10000");
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_LG_SCALE));
    const auto leave = [&](const std::string& text) {
        // Changing the text takes nothing by itself. The scale is read when the combo box reports
        // that it lost the focus, and that message is sent by hand here.
        page.SetDlgItemText(IDC_LG_SCALE, text);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LG_SCALE, CBN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(IDC_LG_SCALE)->GetSafeHwnd()));
    };
    page.SetDlgItemText(IDC_LG_SCALE, "5000");
    run.Clean();
    ToolsRun::Click(page, IDC_LG_DRAW_SCALE);
    EXPECT_TRUE(v.m_legend.drawScale);
    EXPECT_EQ(v.m_legend.scaleFactor, 2.0f);
    // The factor is held by the legend settings and by the scale bar that draws with it. Both must
    // change, or the bar would be drawn at the old scale.
    EXPECT_EQ(v.m_pScaleBar->m_fScaleFactor, 2.0f);
    EXPECT_TRUE(run.Marked(0) && run.Marked(kData));
    EXPECT_TRUE(ToolsRun::Enabled(page, IDC_LG_SCALE));
    for (const char* text : {"abc", "0", "-5", ""}) {
        run.responder.Expect("The scale must be a number above 0.", IDOK);
        leave(text);
        EXPECT_EQ(v.m_legend.scaleFactor, 2.0f) << text;
        EXPECT_TRUE(run.tools->GetSafeHwnd());
    }
    // A good text after the refused ones is taken as usual: 10000 / 20000 is 0.5.
    leave("20000");
    EXPECT_EQ(v.m_legend.scaleFactor, 0.5f);
    // Unchecked: the factor becomes 0.
    ToolsRun::Click(page, IDC_LG_DRAW_SCALE);
    EXPECT_FALSE(v.m_legend.drawScale);
    EXPECT_EQ(v.m_legend.scaleFactor, 0.0f);
    // Checking it again with a bad text keeps the check and the factor as they were.
    page.SetDlgItemText(IDC_LG_SCALE, "abc");
    run.responder.Expect("The scale must be a number above 0.", IDOK);
    ToolsRun::Click(page, IDC_LG_DRAW_SCALE);
    // The click has ticked the box before the text is read, so the refusal must take the tick
    // back. Otherwise the page would show a scale bar that the view does not draw.
    EXPECT_FALSE(page.IsDlgButtonChecked(IDC_LG_DRAW_SCALE));
    EXPECT_FALSE(v.m_legend.drawScale);
    EXPECT_EQ(v.m_legend.scaleFactor, 0.0f);
}

TEST(LegendPage, TheChecksFlipTheirSlotsOfThePageLayout)
{
    ToolsRun run;
    CLegendPage& page = run.tools->m_pageLegend;
    CPageLayout& layout = *run.view->m_pLayout;
    // Draw Scale reads this field when it is switched on. A text it cannot accept would bring up
    // the message and stop the slot from changing, so a good one is set before the table runs.
    page.SetDlgItemText(IDC_LG_SCALE, "5000");
    struct Row {
        int check, slot;
        BOOL KVGridLegend::*shown;
    };
    const Row rows[] = {{IDC_LG_DRAW_SCALE, CPageLayout::kScaleSlot, &KVGridLegend::drawScale},
                        {IDC_LG_DRAW_TEXT, CPageLayout::kTextSlot, &KVGridLegend::drawText},
                        {IDC_LG_NORTH, CPageLayout::kArrowSlot, &KVGridLegend::drawNorthArrow}};
    for (const Row& r : rows) {
        // The first click shows the slot and the second hides it again. The expected value of both
        // the flag and the slot is therefore simply whether this is click 1.
        for (int click = 1; click <= 2; ++click) {
            ToolsRun::Click(page, r.check);
            EXPECT_EQ(run.view->m_legend.*r.shown, click == 1) << r.check << " click " << click;
            EXPECT_EQ(layout.m_slots[r.slot].visible, click == 1) << r.check << " click " << click;
        }
        // After each pair of clicks every slot is hidden once more, so each row starts from the
        // same layout and a slot shown by the wrong check would be found.
        for (int s = 0; s < CPageLayout::kSlots; ++s) EXPECT_FALSE(layout.m_slots[s].visible) << r.check << " " << s;
    }
    // Each click flips its slot, whatever the slot was: a slot shown already is hidden by a check that comes on.
    layout.m_slots[CPageLayout::kTextSlot].visible = TRUE;
    ToolsRun::Click(page, IDC_LG_DRAW_TEXT);
    EXPECT_TRUE(run.view->m_legend.drawText);
    // The flag and the slot now disagree: the text is on while its slot is hidden. Code that
    // changes a slot elsewhere has to allow for this, since the check does not bring the two back
    // together.
    EXPECT_FALSE(layout.m_slots[CPageLayout::kTextSlot].visible);
    // "Draw Scale" places the slots again: the scale bar's slot (100, 100, 30 x 50).
    for (RECT& r : layout.m_rcSlots) r = {};
    ToolsRun::Click(page, IDC_LG_DRAW_SCALE);
    // A RECT has no comparison of its own, so its four sides are put into a vector that can be
    // compared and printed.
    const auto corners = [](const RECT& r) {
        return std::vector<long>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(corners(layout.m_rcSlots[CPageLayout::kScaleSlot]), (std::vector<long>{100, 100, 130, 150}));
    // The arrow's rectangle was cleared as well, and its return shows that Draw Scale lays out the
    // other slots too and not just its own.
    EXPECT_EQ(corners(layout.m_rcSlots[CPageLayout::kArrowSlot]), (std::vector<long>{150, 200, 200, 260}));
    // A refused scale leaves the check, and so the slot, as they were.
    ToolsRun::Click(page, IDC_LG_DRAW_SCALE);
    ASSERT_FALSE(layout.m_slots[CPageLayout::kScaleSlot].visible);
    page.SetDlgItemText(IDC_LG_SCALE, "0");
    run.responder.Expect("The scale must be a number above 0.", IDOK);
    ToolsRun::Click(page, IDC_LG_DRAW_SCALE);
    EXPECT_FALSE(page.IsDlgButtonChecked(IDC_LG_DRAW_SCALE));
    EXPECT_FALSE(layout.m_slots[CPageLayout::kScaleSlot].visible);
}

TEST(LegendPage, LegendControlsMarkTheLegendAndTheOrientationWaitsForTheLegend)
{
    ToolsRun run;
    CLegendPage& page = run.tools->m_pageLegend;
    CKVGridView& v = *run.view;
    ASSERT_FALSE(v.m_legend.show);
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_LG_UNITS));
    // Horizontal while the legend is hidden changes nothing.
    ToolsRun::Click(page, IDC_LG_HORIZONTAL);
    EXPECT_TRUE(v.m_legend.vertical);
    EXPECT_TRUE(v.m_pLegend->m_bVertical);
    // Draw Legend takes the orientation shown, then shows the legend.
    ToolsRun::Click(page, IDC_LG_DRAW_LEGEND);
    EXPECT_TRUE(v.m_legend.show);
    // The Horizontal button stayed chosen on the page while the legend was hidden. Draw Legend
    // reads it now, and passes it on to both the settings and the legend element.
    EXPECT_FALSE(v.m_legend.vertical);
    EXPECT_FALSE(v.m_pLegend->m_bVertical);
    EXPECT_TRUE(ToolsRun::Enabled(page, IDC_LG_UNITS));
    run.Clean();
    page.SetDlgItemText(IDC_LG_UNITS, "nT");
    EXPECT_EQ(v.m_pLegend->m_strUnits, "nT");
    EXPECT_TRUE(run.Marked(kLegend));
    // Decimals run from 0 to 10. An empty field is not read as 0 but passed over, so the starting
    // value of 2 stays while the user is still typing.
    for (const char* text : {"11", "-1", "x", ""}) {
        page.SetDlgItemText(IDC_LG_DECIMALS, text);
        EXPECT_EQ(v.m_pLegend->m_nDecimals, 2) << text;
    }
    page.SetDlgItemText(IDC_LG_DECIMALS, "4");
    EXPECT_EQ(v.m_pLegend->m_nDecimals, 4);
    ToolsRun::Click(page, IDC_LG_EXP);
    EXPECT_TRUE(v.m_pLegend->m_bExponent);
    ToolsRun::Click(page, IDC_LG_WEIGHT);
    EXPECT_FALSE(v.m_pLegend->m_bShowWeight);
    ToolsRun::Click(page, IDC_LG_DRAW_TEXT);
    EXPECT_TRUE(v.m_legend.drawText);
    page.SetDlgItemText(IDC_LG_TEXT, "Survey 12");
    EXPECT_EQ(v.m_pText->m_strText, "Survey 12");
    ToolsRun::Click(page, IDC_LG_NORTH);
    EXPECT_TRUE(v.m_legend.drawNorthArrow);
    run.Clean();
    ToolsRun::Click(page, IDC_LG_PRINT_LAYOUT);
    EXPECT_TRUE(v.m_legend.printLayout);
    EXPECT_TRUE(run.Marked(0) && run.Marked(kData));
    // Past the decimals' limits on Enter: the range message, nothing changes.
    page.SetDlgItemText(IDC_LG_DECIMALS, "11");
    run.responder.Expect("Please enter an integer between 0 and 10.", IDOK);
    // This is the command a dialog receives when Enter is pressed. Typing 11 was passed over in
    // silence above, but Enter must report it, and the last good value of 4 must stay.
    page.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(v.m_pLegend->m_nDecimals, 4);
}

TEST(LegendFormat, OkTakesTheFiveValuesAndMarksTheLegendOnlyWhenOneChanged)
{
    ToolsRun run;
    CKVGridView& v = *run.view;
    CLegendElement& legend = *v.m_pLegend;
    legend.m_nLabelStep = 2;
    legend.m_nFirstLabel = 0;
    // Unchanged: only a repaint (the legend shown, so that its layer is drawn and clean).
    v.m_legend.show = TRUE;
    run.responder.ExpectDialog<CLegendFormatDlg>(IDD_LEGEND_FORMAT, [](CLegendFormatDlg& d) -> std::intptr_t {
        // The member counts labels from 0 and the field from 1, so a first label of 0 is shown as
        // 1.
        EXPECT_EQ(d.GetDlgItemText(IDC_LF_FIRST), "1");
        EXPECT_EQ(d.GetDlgItemText(IDC_LF_FREQUENCY), "2");
        return IDOK;
    });
    // The marks are cleared after the legend has been shown, or the layer would already be dirty
    // from that and the check after OK would prove nothing.
    run.Clean();
    ASSERT_FALSE(v.IsLayerDirty(kLegend));
    CLegendFormatDlg(&v).DoModal();
    EXPECT_FALSE(v.IsLayerDirty(kLegend));
    v.m_legend.show = FALSE;
    // Past the limits (a frequency below 1 never ends, a first label outside 1..46 reads outside the bounds).
    struct Row {
        int id;
        const char* text;
        const char* message;
    };
    const Row rows[] = {{IDC_LF_FREQUENCY, "0", "Please enter an integer between 1 and 46."},
                        {IDC_LF_FREQUENCY, "47", "Please enter an integer between 1 and 46."},
                        {IDC_LF_FIRST, "0", "Please enter an integer between 1 and 46."},
                        {IDC_LF_FIRST, "47", "Please enter an integer between 1 and 46."},
                        {IDC_LF_DECIMALS, "11", "Please enter an integer between 0 and 10."}};
    for (const Row& r : rows) {
        run.responder.ExpectDialog<CLegendFormatDlg>(IDD_LEGEND_FORMAT, [&](CLegendFormatDlg& d) -> std::intptr_t {
            d.SetDlgItemText(r.id, r.text);
            // OK is sent from inside the callback while the dialog is still running. A refused
            // value must keep it open, and the callback then returns IDCANCEL to end it without
            // taking anything.
            d.SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_FALSE(d.KVEnded()) << r.text << ": the dialog stays open";
            return IDCANCEL;
        });
        // The message belongs to the dialog queued just before it and appears while that dialog is
        // open, so it is queued second.
        run.responder.Expect(r.message, IDOK);
        EXPECT_EQ(CLegendFormatDlg(&v).DoModal(), IDCANCEL);
        EXPECT_EQ(legend.m_nLabelStep, 2);
        EXPECT_EQ(legend.m_nFirstLabel, 0);
    }
    // A change: all five taken (the first label one-based), the legend shown and marked.
    run.responder.ExpectDialog<CLegendFormatDlg>(IDD_LEGEND_FORMAT, [](CLegendFormatDlg& d) -> std::intptr_t {
        d.SetDlgItemText(IDC_LF_FIRST, "46");
        d.SetDlgItemText(IDC_LF_FREQUENCY, "5");
        d.SetDlgItemText(IDC_LF_DECIMALS, "3");
        d.CheckRadioButton(IDC_LF_FIXED, IDC_LF_EXPONENTIAL, IDC_LF_EXPONENTIAL);
        return IDOK;
    });
    run.Clean();
    EXPECT_EQ(CLegendFormatDlg(&v).DoModal(), IDOK);
    // The field's 46 becomes 45, the index of the last class bound. One more would be past the
    // end, which is why the field stops at 46.
    EXPECT_EQ(legend.m_nFirstLabel, 45);
    EXPECT_EQ(legend.m_nLabelStep, 5);
    EXPECT_EQ(legend.m_nDecimals, 3);
    EXPECT_TRUE(legend.m_bExponent);
    // The legend was hidden again before the refusals, so being visible now can only come from
    // this OK.
    EXPECT_TRUE(v.m_legend.show);
    EXPECT_TRUE(v.IsLayerDirty(kLegend));
}

// ------------------------------------------------------------------------------------------- shared page rules

TEST(ToolsPages, SwatchesRunTheColourDialogPinnedAndTheInterpolationGivesThePinBack)
{
    ToolsRun run;
    CGridToolsDlg& t = *run.tools;
    const auto clickSwatch = [](CWnd& page, int id) {
        // A swatch is a static control, so its click reaches the page as a command with the
        // static's own notification code rather than a button's.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(id)->GetSafeHwnd()));
    };
    struct Row {
        const char* what;
        CWnd* page;
        int swatch;
        COLORREF* colour;
        int layer;
    };
    // Each row points at the very member its swatch must change and names the one layer that draws
    // with it. This lets a single loop test swatches from different pages.
    const Row rows[] = {
        {"line colour", &t.m_pageLines, IDC_LP_COLOUR, &run.view->m_lines.colour, kData},
        {"Y axis colour", &t.m_pageAxes, IDC_AP_Y_COLOUR, &run.view->m_axes.colour[3], kAxes},
        {"X axis colour", &t.m_pageAxes, IDC_AP_X_COLOUR, &run.view->m_axes.colour[2], kAxes},
    };
    for (const Row& r : rows) {
        // The colour is saved before the first, cancelled dialog. The same swatch is then used
        // again with OK, so a swatch that did nothing at all could not pass.
        const COLORREF before = *r.colour;
        // Cancelled: nothing changes.
        run.responder.ExpectModal("color", 0, [](void*) -> std::intptr_t { return IDCANCEL; });
        clickSwatch(*r.page, r.swatch);
        EXPECT_EQ(*r.colour, before) << r.what;
        run.Clean();
        run.responder.ExpectDialog<CColorDialog>(
            0,
            [&](CColorDialog& d) -> std::intptr_t {
                EXPECT_TRUE(t.m_bPinned) << r.what;
                d.SetCurrentColor(RGB(10, 20, 30));
                return IDOK;
            },
            "color");
        clickSwatch(*r.page, r.swatch);
        EXPECT_EQ(*r.colour, RGB(10, 20, 30)) << r.what;
        EXPECT_TRUE(run.Marked(r.layer)) << r.what;
        EXPECT_FALSE(t.m_bPinned) << r.what;
    }
    // Interpolate from the Mesh page: the Grid Settings dialog runs pinned; cancelled, no grid is shown.
    run.responder.ExpectModal("dialog", static_cast<int>(IDD_GRID_SETTINGS), [&](void*) -> std::intptr_t {
        EXPECT_TRUE(t.m_bPinned);
        return IDCANCEL;
    });
    // The page's own request ends with a cancelled dialog, so there is no new grid. The mesh check
    // must stay off and the pin must come back, as after a finished interpolation.
    ToolsRun::Press(t.m_pageMesh, IDC_PAGE_INTERPOLATE);
    EXPECT_FALSE(t.m_bPinned);
    EXPECT_FALSE(t.m_pageMesh.IsDlgButtonChecked(IDC_MP_DRAW_MESH));
    EXPECT_TRUE(t.GetSafeHwnd());
}

TEST(AxesPage, HomeReloadsTheFieldsOfAnOpenPage)
{
    ToolsRun run;
    CAxesPage& page = run.tools->m_pageAxes;
    // Neither value is applied, so the document still holds its own step and end. Home must
    // overwrite the typed texts with those.
    page.SetDlgItemText(IDC_AP_X_STEP, "123");
    page.SetDlgItemText(IDC_AP_X_MAX, "9999");
    run.view->OnHomeView();
    double step = 0, end = 0;
    // The texts are read back as numbers before they are compared, so the test does not depend on
    // how the page writes them.
    ASSERT_TRUE(kvtools::ParseNumber(page.GetDlgItemText(IDC_AP_X_STEP), step));
    ASSERT_TRUE(kvtools::ParseNumber(page.GetDlgItemText(IDC_AP_X_MAX), end));
    EXPECT_EQ(step, run.doc->m_dXTickStep);
    EXPECT_EQ(end, run.doc->m_dAxisX1);
}

TEST(LinesPage, ChangeChannelsDropsTheGridAndReadiesTheSession)
{
    ToolsRun run;
    run.WithGrid();
    run.view->m_show.grid = TRUE;
    // The view's flag and the check on the Mesh page are set separately, as they are separate
    // state. Both must be off after the channels change, although the user confirmed the dialog
    // without altering anything.
    run.tools->m_pageMesh.SetDrawMesh(TRUE);
    // The preset counted for the document's first choice only: the user is asked and keeps the channels.
    run.responder.ExpectDialog<CSetChannelsDlg>(IDD_SET_CHANNELS, [](CSetChannelsDlg&) { return IDOK; });
    ToolsRun::Press(run.tools->m_pageLines, IDC_LP_CHANNELS);
    EXPECT_FALSE(run.view->m_show.grid);
    EXPECT_FALSE(run.tools->m_pageMesh.IsDlgButtonChecked(IDC_MP_DRAW_MESH));
    EXPECT_FALSE(run.tools->m_bPinned);
    EXPECT_TRUE(run.tools->GetSafeHwnd());
}

TEST(MeshPage, ApplyTakesBothEndsOrRefusesThem)
{
    ToolsRun run;
    CMeshPage& page = run.tools->m_pageMesh;
    CKVGridDoc& doc = *run.doc;
    doc.m_dValueMin = 3;
    doc.m_dValueMax = 7;
    page.ReloadRange(TRUE);
    // Each pair has one fault: no number, an empty field, ends the wrong way round, or a number
    // too large for a double. The good half repeats the present value, 3 or 7, so that typing it,
    // which applies at once, cannot change the range by itself.
    const std::pair<const char*, const char*> bad[] = {{"abc", "7"}, {"3", ""}, {"8", "7"}, {"1e400", "7"}};
    for (const auto& [lo, hi] : bad) {
        page.SetDlgItemText(IDC_MP_MIN, lo);
        page.SetDlgItemText(IDC_MP_MAX, hi);
        run.responder.Expect("Please enter numbers with the minimum not above the maximum.", IDOK);
        ToolsRun::Press(page, IDC_PAGE_APPLY);
        EXPECT_EQ(doc.m_dValueMin, 3) << lo << " " << hi;
        EXPECT_EQ(doc.m_dValueMax, 7) << lo << " " << hi;
        EXPECT_TRUE(run.tools->GetSafeHwnd());
    }
    page.SetDlgItemText(IDC_MP_MIN, "2");
    page.SetDlgItemText(IDC_MP_MAX, "8.5");
    run.Clean();
    ToolsRun::Press(page, IDC_PAGE_APPLY);
    EXPECT_EQ(doc.m_dValueMin, 2);
    EXPECT_EQ(doc.m_dValueMax, 8.5);
    // The highest class bound must follow the new maximum, which shows that Apply recomputes the
    // classes and does not just store the two ends.
    EXPECT_EQ(doc.m_pClassBounds[45], 8.5);
    EXPECT_TRUE(run.Marked(kData));
}

TEST(LegendFormat, ADoubleClickOnTheShownLegendOpensIt)
{
    ToolsRun run;
    CKVGridView& v = *run.view;
    v.m_pLegend->SetPosition(300, 20);
    // Placed at (300, 20) and 60 by 200 in size, the legend reaches to (360, 220), so the click at
    // (310, 50) falls well inside it.
    v.m_pLegend->SetBounds(0, 0, 60, 200);
    // Hidden, the legend takes no clicks.
    v.m_legend.show = FALSE;
    // No dialog is queued yet, so the first double click must open nothing. The second one, at the
    // same point, differs only in the legend being shown.
    v.OnLButtonDblClk(0, CPoint(310, 50));
    v.m_legend.show = TRUE;
    run.responder.ExpectDialog<CLegendFormatDlg>(IDD_LEGEND_FORMAT,
                                                 [](CLegendFormatDlg&) -> std::intptr_t { return IDCANCEL; });
    v.OnLButtonDblClk(0, CPoint(310, 50));
    // An answer left in the queue would mean that the dialog never opened, so an empty queue is
    // the proof that the double click worked.
    EXPECT_TRUE(run.responder.Done());
}

// A survey in UTM coordinates with no latitude or longitude channel: its zone typed in Lat/Lon Settings makes the
// latitude and longitude switches available, and switched on they draw the graticule with its labels.
TEST(AxesPage, AZoneTypedForASurveyOfMapCoordinatesOnlyBringsTheGraticule)
{
    // Set Channels said UTM.
    ToolsRun run([](ToolsRun& r) { r.doc->m_nCoordMode = 0; }, gravityLayout());
    ASSERT_NE(run.tools, nullptr);
    CAxesPage& page = run.tools->m_pageAxes;
    page.Availability();
    EXPECT_FALSE(ToolsRun::Enabled(page, IDC_AP_LONGITUDE)) << "no zone yet";
    EXPECT_TRUE(ToolsRun::Enabled(page, IDC_AP_LATLON));
    run.responder.ExpectDialog<CLatLonSettingsDlg>(IDD_LATLON_SETTINGS, [](CLatLonSettingsDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.GetDlgItemText(IDC_LL_ZONE), "0");
        EXPECT_EQ(Selected(d, IDC_LL_EAST_WEST), "W");
        typeInto(d, IDC_LL_ZONE, "32");
        // UTM zones count eastward from 180 degrees west, 6 degrees each, so zones 1 to 30 lie
        // west of Greenwich and 31 to 60 east. Typing 32 must therefore switch the choice from W
        // to E without the user touching it.
        EXPECT_EQ(Selected(d, IDC_LL_EAST_WEST), "E") << "zone 32 lies east";
        typeInto(d, IDC_LL_LON_STEP, "0.005");
        typeInto(d, IDC_LL_LAT_STEP, "0.001");
        return IDOK;
    });
    ToolsRun::Press(page, IDC_AP_LATLON);
    ASSERT_TRUE(run.responder.Done());
    EXPECT_EQ(run.doc->m_nZone, 32);
    ASSERT_TRUE(ToolsRun::Enabled(page, IDC_AP_LONGITUDE));
    ASSERT_TRUE(ToolsRun::Enabled(page, IDC_AP_LATITUDE));
    // The lines get a colour of their own so that they can be counted in the painted window
    // further down.
    run.view->m_axes.latLonLineColour = RGB(0, 160, 0);
    ToolsRun::Click(page, IDC_AP_LONGITUDE);
    ToolsRun::Click(page, IDC_AP_LATITUDE);
    // At least two lines each way are needed for a graticule, and the labels of the first ones are
    // read next, which would be undefined on an empty list.
    ASSERT_GE(run.doc->m_lonLines.size(), 2u);
    ASSERT_GE(run.doc->m_latLines.size(), 2u);
    // 8°21' east and 48°51' north: where zone 32 puts the survey.
    EXPECT_NE(run.doc->m_lonLines.front().label.find("  8\xB0"), std::string::npos)
        << run.doc->m_lonLines.front().label;
    // The degree sign is the single byte B0 in the labels. The literal ends right after it because
    // a hex escape in C++ would swallow any further hex digits.
    EXPECT_NE(run.doc->m_latLines.front().label.find(" 48\xB0"), std::string::npos)
        << run.doc->m_latLines.front().label;
    // The window shows the lines.
    run.view->SetLayerDirty(CKVGridView::LayerAll);
    // The layers were marked just before, so this paint draws them anew with the lines in them and
    // does not reuse an earlier picture.
    run.Paint();
    int green = 0;
    // (The map rectangle keeps its lower edge, the larger device y, in top.)
    for (int y = run.view->m_rcDevice.bottom; y < run.view->m_rcDevice.top; ++y)
        for (int x = run.view->m_rcDevice.left; x < run.view->m_rcDevice.right; ++x)
            green += run.At(x, y) == RGB(0, 160, 0);
    // The count asks for clearly more than a few stray pixels but does not fix the exact number,
    // which depends on the window's size and on where the lines fall.
    EXPECT_GT(green, 100);
    run.session->changed = FALSE;
}
