// The colour distribution dialog driven as a user drives it: offscreen, with a scripted responder for its
// file dialogs and messages and a recording window for its notification.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "color_fixture.h"
#include "color_scale_dlg.h"
#include "dialog_geometry.h"
#include "kv/imaging/color_scale.h"
#include "kv/testing/file_limit.h"
#include "kv/testing/recording_target.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/messages.h"

namespace {

using Colors = std::vector<COLORREF>;
using kvtest::TestPath;
namespace fs = std::filesystem;

using cstest::Table;

using cstest::Gray;

// The expected default scale, taken from the public function and not from the dialog. With order 0
// it runs down the spectrum, so entry 0, the minimum's colour, has the highest index; with order 1
// it runs up.
Colors Spread(int n, int order)
{
    Colors c;
    GetDefaultColorScale(&c, n, order);
    return c;
}

// A user's move of a slider: its new position and the scroll message it sends while dragging.
void Slide(CColorScaleDlg& d, CSliderCtrl& slider, int pos)
{
    // Setting the position alone does not tell the dialog anything; the scroll message does, and
    // its lParam says which of the four sliders moved. The position must be set first, so that a
    // handler reading the slider finds the new value.
    slider.SetPos(pos);
    d.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(slider.GetSafeHwnd()));
}

bool Enabled(CColorScaleDlg& d, int id)
{
    // The id must belong to a control of the dialog, because the pointer is used without a test.
    return d.GetDlgItem(id)->IsWindowEnabled();
}

// Writes the colours with the dialog's own formatter and returns the path. A second call with the
// same name in one test replaces the first file, so files needed together must have different
// names.
std::string ColorFile(const Colors& colors, const std::string& name)
{
    const std::string path = TestPath(name);
    kvtest::WriteBytes(path, FormatColorFile(colors));
    return path;
}

// Runs the dialog as the grid view opens it (or with other arguments), with body acting in it; then Close.
struct DialogRun {
    kvtest::RecordingTarget notify;
    kvtest::Responder responder;
    Colors target;
    // Starts at a value other than IDCANCEL, so a check for IDCANCEL shows that the modal call
    // really returned it.
    int result = 0;
    // The notification carries a number in wParam and a text in lParam; the tests read them back
    // as wParam and lText.
    DialogRun() { notify.TextParams(WM_USER, false, true); }
    void operator()(int count, int fixed, int mode, int order, std::function<void(CColorScaleDlg&)> body)
    {
        // The script has to be registered before the modal call, which does not return until the
        // dialog has closed. Returning IDCANCEL ends each run as Close does, so target changes
        // only through what the dialog does on opening or what body applies.
        responder.ExpectDialog<CColorScaleDlg>(IDD_COLOR_SCALE, [&, body](CColorScaleDlg& d) {
            body(d);
            return IDCANCEL;
        });
        result = GetColorScaleDlgModal(&notify, &target, count, fixed, mode, order);
    }
    std::vector<kvtest::RecordingTarget::Message> Applied() const { return notify.Messages(WM_USER); }
};

TEST(ColorScaleDialog, ControlsWhereTheTableSaysAndTheirTips)
{
    DialogRun run;
    run.target = Spread(46, 0);
    run(46, 1, 0, 0, [](CColorScaleDlg& d) {
        std::string caption;
        d.GetWindowText(caption);
        EXPECT_EQ(caption, "Color Scale");
        // Each row is a control id followed by its placement. The last row, id 2, is IDCANCEL, the
        // Close button.
        imagingtest::ExpectPlacements(d, {{16000, 9, 7, 32, 10},
                                          {16001, 65, 7, 31, 10},
                                          {16010, 120, 5, 56, 14},
                                          {16011, 187, 5, 56, 14},
                                          {16005, 48, 27, 265, 16},
                                          {16002, 56, 45, 248, 20},
                                          {16006, 48, 67, 265, 16},
                                          {16007, 48, 97, 265, 16},
                                          {16004, 56, 114, 248, 20},
                                          {16008, 48, 137, 265, 16},
                                          {16009, 67, 171, 243, 20},
                                          {16012, 175, 196, 60, 17},
                                          {16013, 251, 196, 60, 17},
                                          {16014, 52, 214, 87, 23},
                                          {2, 217, 225, 50, 14}});
        // The OK button exists but stays hidden: a scale leaves the dialog through Apply, and the
        // dialog ends through Close.
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowVisible());
        const std::pair<CWnd*, const char*> tips[] = {{&d.m_sliderColorMax, "Color for max data"},
                                                      {&d.m_sliderColorMin, "Color for min data"},
                                                      {&d.m_sliderGrayMax, "Gray for max data"},
                                                      {&d.m_sliderGrayMin, "Color for min data"},
                                                      {d.GetDlgItem(IDC_CS_APPLY), ""}};
        for (const auto& [control, text] : tips) EXPECT_EQ(d.m_tips.GetText(control), text);
    });
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_TRUE(run.Applied().empty()) << "Close sends nothing";
}

TEST(ColorScaleDialog, TheGridViewsCall)
{
    DialogRun run;
    run.target = Spread(46, 1);  // ascending: the user's last choice
    const Colors before = run.target;
    // The order argument is 0 while the caller's colours ascend, so the two disagree on purpose:
    // the colours must win.
    run(46, 1, 0, 0, [&](CColorScaleDlg& d) {
        EXPECT_EQ(d.m_colorScale, before);
        EXPECT_EQ(d.m_nOrder, 1) << "taken from the caller's colours";
        for (int id : {IDC_CS_GRAY, IDC_CS_GRAY_MAX, IDC_CS_GRAY_MIN, IDC_CS_DEFAULT_GRAY})
            EXPECT_FALSE(Enabled(d, id)) << id;
        for (int id : {IDC_CS_COLOR, IDC_CS_COLOR_MAX, IDC_CS_COLOR_MIN, IDC_CS_DEFAULT_COLOR})
            EXPECT_TRUE(Enabled(d, id)) << id;
        kvtest::ClickItem(&d, IDC_CS_DEFAULT_COLOR);
        EXPECT_EQ(d.m_sliderColorMax.GetPos(), 0);
        EXPECT_EQ(d.m_sliderColorMin.GetPos(), 99);
        EXPECT_EQ(d.m_clrColorMax, RGB(121, 0, 0));
        // The last step of a 46-colour spread is 45 * (1540 / 45) with a step rounded down to
        // single precision, which truncates to 1539. The default therefore ends one entry before
        // the end of the table.
        EXPECT_EQ(d.m_clrColorMin, Table().m_colors[1539]);
        EXPECT_EQ(run.target, before) << "nothing is applied before Apply";
        kvtest::ClickItem(&d, IDC_CS_APPLY);
    });
    ASSERT_EQ(run.Applied().size(), 1u);
    // A wParam of 0 means a colour scale whose maximum has the lower spectrum index, here 0
    // against 1539.
    EXPECT_EQ(run.Applied()[0].wParam, 0u);
    EXPECT_EQ(run.Applied()[0].lText, "ColorScale Apply");
    // The array was ascending on entry and is descending now, so the comparison proves that Apply
    // wrote it.
    EXPECT_EQ(run.target, Spread(46, 0));
}

TEST(ColorScaleDialog, SlidersPickSpectrumIndices)
{
    DialogRun run;
    run(46, 1, 0, 0, [](CColorScaleDlg& d) {
        Slide(d, d.m_sliderColorMin, 5);
        // One hundredth of the spectrum is 1540 / 100 = 15.4, which lies slightly lower in single
        // precision. Five such steps truncate to 76 and a hundred to 1539, where exact arithmetic
        // would give 77 and 1540.
        EXPECT_EQ(d.m_nColorMinIndex, 76);
        Slide(d, d.m_sliderColorMax, 100);
        EXPECT_EQ(d.m_nColorMaxIndex, 1539);
        // The order is not set by the user but follows from the two ends: the maximum at 1539 is
        // above the minimum at 76, so the scale ascends.
        EXPECT_EQ(d.m_nOrder, 1);
        EXPECT_EQ(d.m_colorScale.front(), Table().m_colors[76]);
        EXPECT_EQ(d.m_colorScale.back(), Table().m_colors[1539]);
        kvtest::ClickItem(&d, IDC_CS_APPLY);
        // A key on the slider moves it as a drag does: the maximum drops to the first colour.
        d.m_sliderColorMax.SetFocus();
        kvtest::PressKey(&d.m_sliderColorMax, VK_HOME);
        EXPECT_EQ(d.m_nColorMaxIndex, 0);
        // Moving the maximum below the minimum turns the order round. The minimum's colour still
        // stands at the front, since entry 0 belongs to the data minimum in either order.
        EXPECT_EQ(d.m_nOrder, 0);
        EXPECT_EQ(d.m_colorScale.front(), Table().m_colors[76]);
        EXPECT_EQ(d.m_colorScale.back(), Table().m_colors[0]);
        kvtest::ClickItem(&d, IDC_CS_APPLY);
    });
    const auto applied = run.Applied();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].wParam, 10u) << "the maximum's index is above the minimum's";
    EXPECT_EQ(applied[1].wParam, 0u);
    EXPECT_EQ(run.target.size(), 46u);
    // Both applications wrote to the same array, so it holds the second scale, whose last entry is
    // the maximum's colour at index 0.
    EXPECT_EQ(run.target.back(), Table().m_colors[0]);
}

TEST(ColorScaleDialog, GreyScales)
{
    DialogRun run;
    Colors greys;
    GetDefaultGrayDistribution(&greys, 20, 0);
    run.target = greys;
    // Mode 2 allows both kinds, so only the caller's colours can decide that the dialog opens on
    // greys.
    run(20, 0, 2, 1, [&](CColorScaleDlg& d) {
        EXPECT_EQ(d.m_nKind, 1) << "grey colours select Gray";
        EXPECT_EQ(d.m_grayScale, greys);
        EXPECT_FALSE(Enabled(d, IDC_CS_COLOR_MAX));
        EXPECT_TRUE(Enabled(d, IDC_CS_GRAY_MAX));
        // Grey slider positions are table indices without scaling: 183 is level 54 + 183 = 237 and
        // 0 is level 54.
        Slide(d, d.m_sliderGrayMax, 183);
        Slide(d, d.m_sliderGrayMin, 0);
        EXPECT_EQ(d.m_grayScale.front(), Gray(54));
        EXPECT_EQ(d.m_grayScale.back(), Gray(237));
        kvtest::ClickItem(&d, IDC_CS_APPLY);
        kvtest::ClickItem(&d, IDC_CS_COLOR);
        EXPECT_EQ(d.m_nKind, 0);
        EXPECT_TRUE(Enabled(d, IDC_CS_COLOR_MAX));
        EXPECT_FALSE(Enabled(d, IDC_CS_GRAY_MAX));
        kvtest::ClickItem(&d, IDC_CS_DEFAULT_COLOR);
        kvtest::ClickItem(&d, IDC_CS_APPLY);
    });
    const auto applied = run.Applied();
    ASSERT_EQ(applied.size(), 2u);
    // The 10 in 11 says that the maximum's index is above the minimum's, and the 1 that the scale
    // is grey. The second notification is 0 because the default colour scale descends.
    EXPECT_EQ(applied[0].wParam, 11u);
    EXPECT_EQ(applied[1].wParam, 0u);
    EXPECT_EQ(run.target, Spread(20, 0));
}

TEST(ColorScaleDialog, StartFromTheCallersColours)
{
    // One opening of the dialog: the caller's array and arguments, what must hold inside, and the
    // array after Close. No case applies anything, so callerAfter shows what opening alone does to
    // the array.
    struct Case {
        std::string name;
        Colors caller;
        int count, mode;
        std::function<void(CColorScaleDlg&)> check;
        Colors callerAfter;
    };
    Colors ten;
    // These ten ascend from red, index 134, to yellow, index 389. The dialog is opened with order
    // 0, so its own scale between the same ends must start with yellow.
    GetColorScale(RGB(255, 0, 0), RGB(255, 255, 0), &ten, 10, 1);
    Colors greyTen;
    GetGrayDistribution(Gray(60), Gray(200), &greyTen, 10, 1);
    const Case cases[] = {
        {"10 entries with a count of 46: emptied, scale between its last and first",
         ten,
         46,
         0,
         [](CColorScaleDlg& d) {
             EXPECT_EQ(d.m_colorScale.size(), 46u);
             EXPECT_EQ(d.m_colorScale.front(), RGB(255, 255, 0));
             EXPECT_EQ(d.m_colorScale.back(), RGB(255, 0, 0));
             // The array is already empty while the dialog is still open, because its 10 entries
             // do not match the count of 46. The scale's ends must therefore have been read
             // beforehand.
             EXPECT_TRUE(d.m_pTarget->empty());
         },
         {}},
        {"10 greys with a count of 46",
         greyTen,
         46,
         2,
         [](CColorScaleDlg& d) {
             EXPECT_EQ(d.m_nKind, 1);
             EXPECT_EQ(d.m_grayScale.size(), 46u);
             EXPECT_EQ(d.m_grayScale.front(), Gray(200));
             EXPECT_EQ(d.m_grayScale.back(), Gray(60));
         },
         {}},
        {"colours outside the spectrum get the spread scale",
         Colors(10, RGB(1, 2, 3)),
         46,
         0,
         [](CColorScaleDlg& d) { EXPECT_EQ(d.m_colorScale, Spread(46, 0)); },
         {}},
        {"an empty array spreads both kinds",
         {},
         46,
         2,
         [](CColorScaleDlg& d) {
             EXPECT_EQ(d.m_colorScale, Spread(46, 0));
             EXPECT_EQ(d.m_grayScale.size(), 46u);
             // With no colours to judge by, mode 2 starts on the colour kind.
             EXPECT_EQ(d.m_nKind, 0);
         },
         {}},
        {"200 colours: no greys whatever the mode", Spread(200, 1), 200, 2,
         [](CColorScaleDlg& d) {
             // 200 is more than the 184 greys of the table. The requested mode 2 becomes 0, and
             // the caller's 200 colours survive because their number matches the count.
             EXPECT_EQ(d.m_nMode, 0);
             for (int id : {IDC_CS_GRAY, IDC_CS_GRAY_MAX, IDC_CS_GRAY_MIN, IDC_CS_DEFAULT_GRAY})
                 EXPECT_FALSE(Enabled(d, id)) << id;
         },
         Spread(200, 1)},
        {"mode 1 selects Gray and leaves Color off", Spread(46, 0), 46, 1,
         [](CColorScaleDlg& d) {
             // The caller's colours are not greys, yet the mode forces the grey kind. The array
             // still stays as it was, since its size fits.
             EXPECT_EQ(d.m_nKind, 1);
             EXPECT_FALSE(Enabled(d, IDC_CS_COLOR));
             EXPECT_TRUE(Enabled(d, IDC_CS_GRAY));
         },
         Spread(46, 0)},
        {"count 0",
         Spread(46, 0),
         0,
         0,
         [](CColorScaleDlg& d) {
             // Every way of rebuilding the scale has to cope with a count of 0; the spread routine
             // then clears the array and stops before it divides by n - 1.
             Slide(d, d.m_sliderColorMax, 50);
             kvtest::ClickItem(&d, IDC_CS_DEFAULT_COLOR);
             EXPECT_TRUE(d.m_colorScale.empty());
         },
         {}},
        {"count 1",
         {},
         1,
         0,
         [](CColorScaleDlg& d) {
             Slide(d, d.m_sliderColorMax, 50);
             // A count of 1 would make n - 1 zero, so both the spread and the between routines
             // handle it as a case of its own.
             EXPECT_EQ(d.m_colorScale.size(), 1u);
         },
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DialogRun run;
        run.target = k.caller;
        run(k.count, 1, k.mode, 0, k.check);
        EXPECT_EQ(run.target, k.callerAfter);
        EXPECT_TRUE(run.Applied().empty());
    }
    // Applying with a count of 0 empties the array and still notifies; a colour file gives it no colour.
    DialogRun run;
    run.target = Spread(46, 0);
    const std::string file = ColorFile(Spread(5, 1), "five.ppl");
    run(0, 1, 0, 0, [&](CColorScaleDlg& d) {
        run.responder.ExpectOpenFile({file});
        // Five colours exceed a fixed count of 0, so the warning about surplus colours appears and
        // none is kept. The text is matched only in part here; the loading test checks it in full.
        run.responder.ExpectContaining("more than required", IDOK);
        kvtest::ClickItem(&d, IDC_CS_LOAD);
        EXPECT_TRUE(d.m_colorScale.empty());
        kvtest::ClickItem(&d, IDC_CS_APPLY);
    });
    // Opening has already emptied the array because 46 is not 0, so the count of notifications is
    // what shows that Apply ran.
    EXPECT_TRUE(run.target.empty());
    EXPECT_EQ(run.Applied().size(), 1u);
}

TEST(ColorScaleDialog, LoadingColourFiles)
{
    Colors fifty;
    // Fifty distinct colours, 30 entries apart. The last index is 49 * 30 = 1470, inside the
    // table's 1541.
    for (int i = 0; i < 50; ++i) fifty.push_back(Table().m_colors[i * 30]);
    Colors kept;
    // The 46 indices are trunc(i * 49 / 45) for i from 0 to 45. They leave out 12, 24, 36 and 48:
    // i = 11 gives 11.98, hence 11, while i = 12 gives 13.07, hence 13.
    for (int i : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                  25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49})
        kept.push_back(fifty[static_cast<std::size_t>(i)]);
    ASSERT_EQ(kept.size(), 46u);
    Colors twenty(fifty.begin(), fifty.begin() + 20);
    Colors greys;
    GetDefaultGrayDistribution(&greys, 46, 1);
    const std::string more = "The number of colors in the selected file is more than required.\nSome of the colors "
                             "will not be used.";
    const std::string noColors = "No proper colors in the selected file.";
    struct Case {
        std::string name, file;
        // When fixed, the count of 46 must be met: a longer file is thinned out with a warning and
        // a shorter one refused. When not fixed, the file's own count takes over.
        int fixed;
        std::vector<std::string> messages;
        Colors applied;  // after Apply; empty: the original default scale
        int kind;
    };
    const Case cases[] = {
        {"50 colours for a fixed 46", ColorFile(fifty, "50.ppl"), 1, {more}, kept, 0},
        {"30 colours for a fixed 46",
         ColorFile(Colors(fifty.begin(), fifty.begin() + 30), "30.ppl"),
         1,
         {"The number of colors in the selected file is not proper."},
         {},
         0},
        {"20 colours, count not fixed", ColorFile(twenty, "20.ppl"), 0, {}, twenty, 0},
        {"greys", ColorFile(greys, "greys.ppl"), 1, {}, greys, 1},
        {"count 0",
         [] {
             // Written by hand because this file must declare a count without any colours after
             // it.
             kvtest::WriteBytes(TestPath("zero.ppl"), "nColors 0\n");
             return TestPath("zero.ppl");
         }(),
         0,
         {noColors},
         {},
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DialogRun run;
        // The file dialog and the messages are queued inside the running dialog, in the order in
        // which one click on Load brings them up.
        run.responder.ExpectDialog<CColorScaleDlg>(IDD_COLOR_SCALE, [&](CColorScaleDlg& d) {
            run.responder.ExpectFileDialog(true, [&](KVFileDialogRequest& r) {
                EXPECT_EQ(r.title, "Color file");
                EXPECT_EQ(r.filter, "Color File (*.ppl)|*.ppl||");
                EXPECT_EQ(r.fileName, "*.ppl");
                r.paths = {k.file};
                return true;
            });
            for (const std::string& m : k.messages) run.responder.Expect(m, IDOK);
            kvtest::ClickItem(&d, IDC_CS_LOAD);
            EXPECT_EQ(d.m_nKind, k.kind);
            // The radio button has to follow the kind found in the file, not just the member
            // variable.
            EXPECT_EQ(d.IsDlgButtonChecked(k.kind ? IDC_CS_GRAY : IDC_CS_COLOR), 1u);
            kvtest::ClickItem(&d, IDC_CS_APPLY);
            return IDCANCEL;
        });
        run.result = GetColorScaleDlgModal(&run.notify, &run.target, 46, k.fixed, 2, 0);
        // An expected message that never appeared would leave the responder with something still
        // to do.
        EXPECT_TRUE(run.responder.Done());
        // The caller's array starts empty, so even after a refused file Apply must deliver the
        // default scale that the dialog opened with.
        EXPECT_EQ(run.target, k.applied.empty() ? Spread(46, 0) : k.applied);
    }
}

TEST(ColorScaleDialog, ColourFilesItRefuses)
{
    const std::string noColors = "No proper colors in the selected file.";
    struct Case {
        std::string name, text, message;
    };
    std::string tooFew = "nColors 46\n";
    // Declares 46 colours and supplies 45, so only the last one is lacking.
    for (int i = 0; i < 45; ++i) tooFew += "255\n";
    std::string hugeWord(10 << 20, 'w');
    const Case cases[] = {
        {"fewer colours than the count", tooFew, noColors},
        {"an item that is no number", "nColors 2\n255\nred\n", noColors},
        {"a colour beyond 0xFFFFFF", "nColors 2\n255\n16777216\n", noColors},
        {"a negative colour", "nColors 2\n255\n-1\n", noColors},
        {"a negative count", "nColors -3\n255\n", noColors},
        {"a count beyond 64 bits", "nColors 99999999999999999999999\n255\n", noColors},
        {"a huge count", "nColors 2000000000\n255\n65280\n", noColors},
        {"empty", "", noColors},
        {"a 10 MB first word", hugeWord + " 1\n255\n", ""},
        {"binary", std::string("\x00\x01\x02 \xff\xfe", 6), noColors},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = TestPath("bad.ppl");
        kvtest::WriteBytes(path, k.text);
        DialogRun run;
        // The count is not fixed, so an accepted file would change it; finding 46 afterwards shows
        // that the refusal came before anything was taken over.
        run(46, 0, 0, 0, [&](CColorScaleDlg& d) {
            const Colors before = d.m_colorScale;
            run.responder.ExpectOpenFile({path});
            if (!k.message.empty()) run.responder.Expect(k.message, IDOK);
            kvtest::ClickItem(&d, IDC_CS_LOAD);
            // An empty message marks the one case that must load: the first word is skipped
            // whatever it says, and the count of 1 after it is taken.
            if (!k.message.empty()) {
                EXPECT_EQ(d.m_colorScale, before);
                EXPECT_EQ(d.m_nCount, 46);
            } else {
                EXPECT_EQ(d.m_nCount, 1) << "the word before the count may be of any length";
            }
        });
        EXPECT_TRUE(run.responder.Done());
    }
    DialogRun run;
    run(46, 0, 0, 0, [&](CColorScaleDlg& d) {
        run.responder.ExpectOpenFile({TestPath("missing.ppl")});
        run.responder.Expect("Can't open selected file.", IDOK);
        kvtest::ClickItem(&d, IDC_CS_LOAD);
        // Cancelling the file dialog must end the load quietly, so no message is queued for it.
        run.responder.ExpectFileDialogCancel(true);
        kvtest::ClickItem(&d, IDC_CS_LOAD);
    });
    EXPECT_TRUE(run.responder.Done());
}

TEST(ColorScaleDialog, SavedColourFilesLoadBack)
{
    const std::string path = TestPath("scale.ppl");
    // The path already holds other content, so the test also covers replacing a file.
    kvtest::WriteBytes(path, "an earlier file");
    Colors saved;
    DialogRun first;
    first(12, 0, 2, 0, [&](CColorScaleDlg& d) {
        Slide(d, d.m_sliderColorMax, 40);
        // The maximum at 40 lies below the minimum at 90, so the saved scale descends. The load
        // below has to recover order 0 from the colours, as the file stores no order.
        Slide(d, d.m_sliderColorMin, 90);
        saved = d.m_colorScale;
        first.responder.ExpectFileDialog(false, [&](KVFileDialogRequest& r) {
            EXPECT_EQ(r.title, "Color file");
            EXPECT_EQ(r.defaultExt, "ppl");
            EXPECT_FALSE(r.flags & OFN_OVERWRITEPROMPT) << "saving asks nothing";
            r.paths = {path};
            return true;
        });
        kvtest::ClickItem(&d, IDC_CS_SAVE);
    });
    // The format is a word and the count, then one COLORREF per line in decimal, entry 0 first.
    // Pure red is 255, because red is the low byte.
    std::string want = "nColors 12\n";
    for (COLORREF c : saved) want += std::to_string(c) + "\n";
    EXPECT_EQ(kvtest::ReadBytes(path), want);

    DialogRun second;
    // Opens with 46 and not 12, so a count of 12 afterwards can only come from the file.
    second(46, 0, 2, 0, [&](CColorScaleDlg& d) {
        second.responder.ExpectOpenFile({path});
        kvtest::ClickItem(&d, IDC_CS_LOAD);
        EXPECT_EQ(d.m_colorScale, saved);
        EXPECT_EQ(d.m_nCount, 12);
        EXPECT_EQ(d.m_nOrder, 0);
        EXPECT_EQ(d.m_grayScale.size(), 12u) << "the other kind follows the new count";
        kvtest::ClickItem(&d, IDC_CS_APPLY);
    });
    EXPECT_EQ(second.target, saved);
}

TEST(ColorScaleDialog, ASaveThatFailsSaysSoAndKeepsTheOldFile)
{
    const std::string old = TestPath("old.ppl");
    kvtest::WriteBytes(old, "nColors 1\n255\n");
    DialogRun run;
    run(46, 1, 0, 0, [&](CColorScaleDlg& d) {
        // Two different failures share one message: the first path lies in a folder that does not
        // exist, and the second can be created but not written whole.
        for (const std::string& path : {TestPath("no folder/x.ppl"), old}) {
            run.responder.ExpectSaveFile(path);
            run.responder.Expect("Can't open selected file.", IDOK);
            // The limit covers a single save. The first line alone, "nColors 46" with its line
            // break, takes 11 of the 16 bytes, and 46 more lines follow.
            kvtest::FileSizeLimit limit(16);  // 46 colours do not fit
            kvtest::ClickItem(&d, IDC_CS_SAVE);
        }
    });
    EXPECT_TRUE(run.responder.Done());
    // The old content must be complete, since the new bytes may take its place only once all of
    // them are written.
    EXPECT_EQ(kvtest::ReadBytes(old), "nColors 1\n255\n");
    EXPECT_FALSE(fs::exists(TestPath("no folder")));
    std::vector<std::string> names;
    // Searches for "ppl" anywhere in the name and not just at the end, so a leftover temporary
    // named after the target with a suffix would be found too.
    for (const auto& e : fs::directory_iterator(kvtest::TestDir()))
        if (e.path().filename().string().find("ppl") != std::string::npos) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"old.ppl"}) << "no temporary file is left";
}

// ------------------------------------------------------------------------------------------- views

struct Canvas {
    CDC dc;
    CBitmap bitmap;
    // The bitmap that the device context held before; it has to go back before the canvas is
    // destroyed.
    CBitmap* old = nullptr;
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        // RGB(1, 1, 1) occurs in neither table, the darkest grey being 54, so a pixel that nothing
        // painted can be told from a stripe.
        dc.FillSolidRect(0, 0, w, h, RGB(1, 1, 1));
    }
    // Members are destroyed in reverse order, the bitmap before the device context, and a bitmap
    // should not be deleted while it is selected.
    ~Canvas() { dc.SelectObject(old); }
};

TEST(ColorScaleViews, StripesAtAKnownWidth)
{
    const int h = 20;
    {
        const int w = 400;  // step 7.705: stripe k shows spectrum[trunc(k * step)]
        Canvas canvas(w, h);
        CColorView view;
        view.SetData(1541, Table().m_colors);
        view.Paint(&canvas.dc, CRect(0, 0, w, h));
        const float step = static_cast<float>(2.0 * 1541 / w);
        for (int k : {0, 1, 57, 100, 199}) {
            // Stripe 57, for example, covers pixels 114 and 115 and shows entry trunc(57 * 7.705)
            // = 439. Checking both pixels proves the stripe's full width.
            const COLORREF want = Table().m_colors[static_cast<int>(k * static_cast<double>(step))];
            EXPECT_EQ(canvas.dc.GetPixel(2 * k, h / 2), want) << k;
            EXPECT_EQ(canvas.dc.GetPixel(2 * k + 1, h / 2), want) << k;
        }
    }
    {
        const int w = 600;  // stripes of trunc(600 / 184) = 3 pixels, 48 pixels left over
        Canvas canvas(w, h);
        CGrayView view;
        view.SetData(184, Table().m_grays);
        view.Paint(&canvas.dc, CRect(0, 0, w, h));
        for (int i : {0, 1, 100, 183}) {
            // Grey i covers pixels 3i to 3i + 2, so its first and last are tested; the last stripe
            // ends at pixel 551.
            EXPECT_EQ(canvas.dc.GetPixel(3 * i, h / 2), Gray(54 + i)) << i;
            EXPECT_EQ(canvas.dc.GetPixel(3 * i + 2, h / 2), Gray(54 + i)) << i;
        }
        // The 184 stripes take 552 of the 600 pixels and the rest keeps the background, so pixel
        // 584 must still have the fill colour.
        EXPECT_EQ(canvas.dc.GetPixel(584, h / 2), RGB(1, 1, 1)) << "past the last stripe";
    }
    // The preview of a scale on 243 pixels.
    const auto preview = [h](const Colors& scale, Canvas& canvas) {
        CSelectedColorView view;
        // The view keeps only a pointer to the scale, so the scale must live until Paint has
        // returned.
        view.SetScale(&scale);
        view.Paint(&canvas.dc, CRect(0, 0, 243, h));
    };
    {
        const Colors scale = Spread(46, 0);
        Canvas canvas(243, h);
        preview(scale, canvas);
        EXPECT_EQ(canvas.dc.GetPixel(0, h / 2), scale.back()) << "the maximum's colour at the left";
        // The right edge shows entry 0, the minimum's colour: the preview runs opposite to the
        // array.
        EXPECT_EQ(canvas.dc.GetPixel(242, h / 2), scale.front());
    }
    {
        // 200 colours: every second entry, from the last down.
        const Colors scale = Spread(200, 1);
        Canvas canvas(243, h);
        preview(scale, canvas);
        // 200 colours on 243 pixels would get about 1.2 pixels each, so 100 stripes of 2.43 pixels
        // are drawn instead. The step is rounded to single precision first, like the spectrum's
        // above.
        const double c = static_cast<float>(2.0 * 243 / 200);
        for (int m : {0, 1, 50, 99}) {
            // One pixel past the truncated start is sure to lie inside the stripe. For m = 50 the
            // stripe starts at 121.5, so pixel 122 is read and must show entry 199 - 100 = 99.
            const int x = static_cast<int>(m * c) + 1;
            EXPECT_EQ(canvas.dc.GetPixel(x, h / 2), scale[static_cast<std::size_t>(199 - 2 * m)]) << m;
        }
    }
}

}  // namespace
