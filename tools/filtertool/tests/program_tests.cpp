// The filter tool in the real program, offscreen: Processing > Filters and the spreadsheet's Filters command
// load the library from the program folder and open the "Filter" dialog over the example survey; a low pass and
// a median of its current channel "Mag" fill the temporary files with what numpy and scipy give, and closing the
// dialog removes them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FilterToolIds.h"
#include "app_test_util.h"
#include "filter_fixture.h"
#include "kv/spreadsheet/KVSpreadSheetView.h"
#include "kv/sys/folders.h"
#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "kv/ui/dialog.h"
#include "kv/ui/doc.h"
#include "kv/ui/grid.h"
#include "kv/ui/view.h"

namespace {

namespace fs = std::filesystem;

// The temporary files of a stem in the user's Kavrel tmp folder.
std::vector<std::string> tempFiles(const std::string& stem)
{
    std::vector<std::string> out;
    const std::string folder = KVUserKavrelTempFolder(false);
    if (folder.empty() || !fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(stem, 0) == 0) out.push_back(e.path().string());
    return out;
}

// A channel of one line of a temporary file, read from a copy (the run keeps the file open for writing).
std::vector<double> tempValues(const std::string& path, int channel, int line)
{
    const std::string copy = kvtest::TestPath("copy.kvt");
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    CKVFileUtil f;
    if (!f.SetFileName(copy, SVY_READ_ONLY, nullptr)) return {};
    return fttest::FileValues(&f, channel, line);
}

void type(CDialog& d, int id, const std::string& value)
{
    d.SetDlgItemText(id, value);
    d.GetDlgItem(id)->KVNotifyParent(EN_KILLFOCUS);
}

void runAndWait(CDialog& d)
{
    kvtest::ClickItem(&d, IDC_FT_RUN);
    EXPECT_TRUE(KVPumpUntil([&] { return d.GetDlgItem(IDC_FT_SAVE)->IsWindowEnabled() != FALSE; }, 30000));
}

}  // namespace

TEST(FilterToolProgram, FiltersOfTheExampleFillTheTemporaryFiles)
{
    kvapptest::AppRun run{{}, false};
    run.StartWithoutPrompt();
    ASSERT_TRUE(run.started);
    const std::string path = kvtest::TestPath("magnetic-lines.kvt");
    fs::copy_file(KV_EXAMPLE_MAGNETIC, path, fs::copy_options::overwrite_existing);
    CFileSession* s = run.Open(path);
    ASSERT_NE(s, nullptr);
    int mag = -1;
    for (int c = 0; c < s->GetChannelNumber(); ++c)
        if (s->GetChannelName(c) == "Mag") mag = c;
    ASSERT_GE(mag, 0);
    s->SetCurrentChannel(mag);
    const std::vector<double> line = kvtest::SessionValues(*s, mag, 0);
    ASSERT_EQ(line.size(), 201u);

    // Processing > Filters: a low pass of cut-off 0.1 over segments of 64, replacing 32.
    kvtest::Responder r;
    r.ExpectModal("dialog", IDD_FILTER, [&](void* object) -> std::intptr_t {
        auto& d = *static_cast<CDialog*>(object);
        type(d, IDC_FT_FFT_LENGTH, "64");
        r.ExpectModal("dialog", IDD_FILTER_SETTINGS, [](void* o) -> std::intptr_t {
            static_cast<CDialog*>(o)->SetDlgItemText(IDC_FS_FREQUENCY, "0.1");
            return IDOK;
        });
        // The drop-out of line M4 stops the segments whose windows hold it.
        r.ExpectModal("dialog", IDD_ERROR_INFO, [](void*) -> std::intptr_t { return IDCANCEL; });
        runAndWait(d);
        const std::vector<std::string> filtered = tempFiles("TempFiltered"), spectra = tempFiles("TempSpectrum");
        EXPECT_EQ(filtered.size(), 1u);
        EXPECT_EQ(spectra.size(), 1u);
        if (filtered.size() != 1 || spectra.size() != 1) return IDCANCEL;
        const std::vector<double> ref =
            fttest::Oracle("scheme",
                           R"({"kind": "low", "cut": 0.1, "order": 4, "N": 64, "r": 32, "a": 0, "b": 200, "dt": 1.0})",
                           line);
        const std::size_t points = 7 * 64;
        EXPECT_EQ(ref.size(), 3 * points + 201);
        const std::vector<double> ours = tempValues(filtered[0], 0, 0);
        const std::vector<double> re = tempValues(spectra[0], 1, 0);
        EXPECT_EQ(ours.size(), 201u);
        EXPECT_EQ(re.size(), points);
        if (ours.size() != 201u || re.size() != points || ref.size() != 3 * points + 201) return IDCANCEL;
        double amplitude = 0;
        for (double v : line) amplitude = std::max(amplitude, std::fabs(v - line[0]));
        for (int i = 0; i < 201; ++i) EXPECT_NEAR(ours[i], ref[3 * points + i], 1e-6 * amplitude) << i;
        double scale = 0;
        for (std::size_t i = 0; i < points; ++i) scale = std::max(scale, std::fabs(ref[points + i]));
        for (std::size_t i = 0; i < points; ++i) EXPECT_NEAR(re[i], ref[points + i], 1e-10 * scale) << i;
        return IDCANCEL;
    });
    run.Frame()->SendMessage(WM_COMMAND, 2799, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(tempFiles("TempFiltered").empty());
    EXPECT_TRUE(tempFiles("TempSpectrum").empty());

    // The spreadsheet's Filters: a median of width 5.
    r.ExpectModal("dialog", IDD_FILTER, [&](void* object) -> std::intptr_t {
        auto& d = *static_cast<CDialog*>(object);
        static_cast<CComboBox*>(d.GetDlgItem(IDC_FT_FILTERS))->SetCurSel(5);
        d.GetDlgItem(IDC_FT_FILTERS)->KVNotifyParent(CBN_SELCHANGE);
        r.ExpectModal("dialog", IDD_DIGITAL_FILTER, [](void*) -> std::intptr_t { return IDOK; });
        runAndWait(d);
        const std::vector<std::string> filtered = tempFiles("TempFiltered");
        EXPECT_EQ(filtered.size(), 1u);
        EXPECT_TRUE(tempFiles("TempSpectrum").empty());
        if (filtered.size() != 1) return IDCANCEL;
        const std::vector<double> ref = fttest::Oracle("running", R"({"kind": "median", "w": 2})", line);
        const std::vector<double> ours = tempValues(filtered[0], 0, 0);
        EXPECT_EQ(ours.size(), 201u);
        if (ours.size() != 201u) return IDCANCEL;
        for (int i = 2; i < 199; ++i) EXPECT_EQ(ours[i], ref[i]) << i;
        return IDCANCEL;
    });
    CDocument* sheet = s->GetSSDocument();
    ASSERT_NE(sheet, nullptr);
    POSITION at = sheet->GetFirstViewPosition();
    CView* view = sheet->GetNextView(at);
    ASSERT_NE(view, nullptr);
    view->SendMessage(WM_COMMAND, 8801, 0);
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(tempFiles("TempFiltered").empty());
    s->changed = FALSE;
}

namespace {

// The heading column of a grid whose text ends in ": name" (-1 when none does).
int headingColumn(CGridCtrl& grid, const std::string& name)
{
    const std::string tail = ": " + name;
    for (int c = 1; c < grid.GetColumnCount(); ++c) {
        const std::string t = grid.GetItemText(0, c);
        if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0) return c;
    }
    return -1;
}

}  // namespace

// Processing > Filters with another channel current: a click on the "Mag" heading of the line grid picks it, a
// low pass runs, both plots draw, and the values saved into a new channel show in the spreadsheet.
TEST(FilterToolProgram, ChannelPickedInTheGridIsFilteredAndSavedIntoTheSpreadsheet)
{
    kvapptest::AppRun run{{}, false};
    run.StartWithoutPrompt();
    ASSERT_TRUE(run.started);
    const std::string path = kvtest::TestPath("magnetic-lines.kvt");
    fs::copy_file(KV_EXAMPLE_MAGNETIC, path, fs::copy_options::overwrite_existing);
    CFileSession* s = run.Open(path);
    ASSERT_NE(s, nullptr);
    int mag = -1;
    for (int c = 0; c < s->GetChannelNumber(); ++c)
        if (s->GetChannelName(c) == "Mag") mag = c;
    ASSERT_GE(mag, 0);
    s->SetCurrentChannel(mag == 0 ? 1 : 0);
    const int channels = s->GetChannelNumber();
    const std::vector<double> line = kvtest::SessionValues(*s, mag, 0);

    kvtest::Responder r;
    r.ExpectModal("dialog", IDD_FILTER, [&](void* object) -> std::intptr_t {
        auto& d = *static_cast<CDialog*>(object);
        CWnd* view = d.GetDlgItem(IDC_FT_GRID_VIEW);
        auto* grid = view ? dynamic_cast<CGridCtrl*>(view->GetDlgItem(16526)) : nullptr;
        EXPECT_NE(grid, nullptr);
        if (!grid) return IDCANCEL;
        const int column = headingColumn(*grid, s->GetChannelFullName(mag));
        EXPECT_GE(column, 1);
        RECT cell{};
        grid->GetCellRect(0, column, &cell);
        kvtest::ClickAt(grid, CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        // The heading of the picked channel is grey.
        GV_ITEM item;
        grid->GetCell(0, column, item);
        EXPECT_EQ(item.crBkClr, RGB(128, 128, 128));
        type(d, IDC_FT_FFT_LENGTH, "64");
        d.CheckDlgButton(IDC_FT_PLOT_ALL, 1);
        d.GetDlgItem(IDC_FT_PLOT_ALL)->KVNotifyParent(BN_CLICKED);
        r.ExpectModal("dialog", IDD_FILTER_SETTINGS, [](void* o) -> std::intptr_t {
            static_cast<CDialog*>(o)->SetDlgItemText(IDC_FS_FREQUENCY, "0.1");
            return IDOK;
        });
        r.ExpectModal("dialog", IDD_ERROR_INFO, [](void*) -> std::intptr_t { return IDCANCEL; });
        runAndWait(d);
        // The filtered file holds Mag's low pass, not the other channel's.
        const std::vector<std::string> filtered = tempFiles("TempFiltered");
        EXPECT_EQ(filtered.size(), 1u);
        if (filtered.size() == 1) {
            const std::vector<double> ours = tempValues(filtered[0], 0, 0);
            const std::vector<double> ref = fttest::Oracle(
                "scheme", R"({"kind": "low", "cut": 0.1, "order": 4, "N": 64, "r": 32, "a": 0, "b": 200, "dt": 1.0})",
                line);
            EXPECT_EQ(ours.size(), line.size());
            for (std::size_t i = 0; i < ours.size() && ref.size() > 7 * 64 * 3 + i; ++i)
                EXPECT_NEAR(ours[i], ref[7 * 64 * 3 + i], 1e-4) << i;
        }
        // Both plots drawn: the first page's spectrum and the whole selection's profile.
        static_cast<CComboBox*>(d.GetDlgItem(IDC_FT_PAGES))->SetCurSel(0);
        d.GetDlgItem(IDC_FT_PAGES)->KVNotifyParent(CBN_SELCHANGE);
        KVPumpMessages();
        EXPECT_TRUE(kvtest::RenderToPng(d.GetDlgItem(IDC_FT_RESULT_VIEW), kvtest::ArtefactPath("filter-profile.png")));
        EXPECT_TRUE(
            kvtest::RenderToPng(d.GetDlgItem(IDC_FT_SPECTRAL_VIEW), kvtest::ArtefactPath("filter-spectrum.png")));
        EXPECT_TRUE(kvtest::RenderToPng(&d, kvtest::ArtefactPath("filter-dialog.png")));
        r.ExpectModal("dialog", IDD_SAVE_FILTERED, [](void*) -> std::intptr_t { return IDOK; });
        kvtest::ClickItem(&d, IDC_FT_SAVE);
        return IDCANCEL;
    });
    run.Frame()->SendMessage(WM_COMMAND, 2799, 0);
    EXPECT_TRUE(r.Done());
    ASSERT_EQ(s->GetChannelNumber(), channels + 1);
    EXPECT_EQ(s->GetChannelName(channels), "Filtered_Data");
    KVPumpMessages();
    // The spreadsheet shows the new channel's column.
    CDocument* sheet = s->GetSSDocument();
    ASSERT_NE(sheet, nullptr);
    POSITION at = sheet->GetFirstViewPosition();
    CView* view = sheet->GetNextView(at);
    ASSERT_NE(view, nullptr);
    auto* grid = dynamic_cast<CGridCtrl*>(view->GetDlgItem(IDC_SPREADSHEET_GRID));
    ASSERT_NE(grid, nullptr);
    const int column = headingColumn(*grid, s->GetChannelFullName(channels));
    ASSERT_GE(column, 1);
    const std::vector<double> saved = kvtest::SessionValues(*s, channels, 0);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(grid->GetItemText(1, column), "");
    EXPECT_NE(saved[100], 1e30);
    s->changed = FALSE;
}
