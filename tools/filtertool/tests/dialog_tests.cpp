// The dialogs of the filter tool offscreen: the parameter dialogs' first values and refusals, the error list,
// and the filter dialog driving real runs over a survey file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "BandFilterDlg.h"
#include "DigitalFilterDlg.h"
#include "ErrorInfoDlg.h"
#include "FilterDlg.h"
#include "FilterSettingsDlg.h"
#include "FilterToolIds.h"
#include "filter_fixture.h"
#include "kv/filters/zuduzuvado.h"
#include "kv/filtertool/FilterTool.h"
#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"

using namespace kvfilter;
using fttest::M;

namespace {

std::string text(CWnd& d, int id)
{
    std::string out;
    d.GetDlgItemText(id, out);
    return out;
}

void type(CWnd& d, int id, const std::string& value)
{
    d.SetDlgItemText(id, value);
    d.GetDlgItem(id)->KVNotifyParent(EN_KILLFOCUS);
}

bool enabled(CWnd& d, int id)
{
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

bool exists(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

std::vector<double> wave(int n)
{
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = 100.0 + 5.0 * std::sin(0.05 * i) + 0.5 * std::sin(2.5 * i);
    return v;
}

}  // namespace

TEST(FilterParameterDialogs, CutOffDialogStartsAtHalfNyquistAndRefusesInOrder)
{
    kvtest::Responder r;
    r.ExpectDialog<CFilterSettingsDlg>(IDD_FILTER_SETTINGS, [&](CFilterSettingsDlg& d) -> std::intptr_t {
        EXPECT_EQ(text(d, IDC_FS_TITLE), "Low Frequency (wave number) pass filter");
        EXPECT_DOUBLE_EQ(d.m_minPeriod, 0.5);
        EXPECT_DOUBLE_EQ(d.m_nyquist, 1.0);
        EXPECT_DOUBLE_EQ(d.m_cutOffFrequency, 0.5);
        EXPECT_DOUBLE_EQ(d.m_cutOffPeriod, 2.0);
        // A period of 0 is refused and leaves the frequency as it was; a period of 4 gives 0.25.
        r.Expect("Cut-off wave length has to be greater than 0.", IDOK);
        type(d, IDC_FS_PERIOD, "0");
        EXPECT_DOUBLE_EQ(d.m_cutOffFrequency, 0.5);
        type(d, IDC_FS_PERIOD, "4");
        EXPECT_DOUBLE_EQ(d.m_cutOffFrequency, 0.25);
        r.Expect("Cut-off wavenumber has to be greater than 0.", IDOK);
        type(d, IDC_FS_FREQUENCY, "-1");
        EXPECT_DOUBLE_EQ(d.m_cutOffPeriod, 4.0);
        struct Case {
            const char *order, *frequency, *refusal;
        };
        for (const Case& c :
             {Case{"0", "0", "Order has to be greater than 0."}, Case{"-3", "0.5", "Order has to be greater than 0."},
              Case{"4", "0", "Cut-off frequency(wave number) has to be greater than 0."},
              Case{"4", "1.0001", "Cut-off frequency(wave number) can't be greater than Nyquist frequency"},
              Case{"4", "1e300", "Cut-off frequency(wave number) can't be greater than Nyquist frequency"}}) {
            d.SetDlgItemText(IDC_FS_ORDER, c.order);
            d.SetDlgItemText(IDC_FS_FREQUENCY, c.frequency);
            r.Expect(c.refusal, IDOK);
            kvtest::ClickItem(&d, IDOK);
        }
        // The Nyquist frequency itself is taken.
        d.SetDlgItemText(IDC_FS_ORDER, "8");
        d.SetDlgItemText(IDC_FS_FREQUENCY, "1");
        kvtest::ClickItem(&d, IDOK);
        return IDOK;
    });
    CFilterSettingsDlg dlg;
    dlg.m_highPass = 0;
    dlg.m_minPeriod = 0.5;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(dlg.m_order, 8);
    EXPECT_DOUBLE_EQ(dlg.m_cutOffFrequency, 1.0);
}

TEST(FilterParameterDialogs, BandDialogStartsInsideNyquistAndRefusesInOrder)
{
    struct Start {
        int bandPass;
        const char* title;
        double start, end;
    };
    for (const Start& s : {Start{1, "Band Pass Filter", 0.05, 0.45}, Start{0, "Band Remove Filter", 0.2, 0.3}}) {
        kvtest::Responder r;
        r.ExpectDialog<CBandFilterDlg>(IDD_BAND_FILTER, [&](CBandFilterDlg& d) -> std::intptr_t {
            EXPECT_EQ(text(d, IDC_BF_TITLE), s.title);
            EXPECT_DOUBLE_EQ(d.m_nyquist, 0.5);
            EXPECT_NEAR(d.m_start, s.start, 1e-15);
            EXPECT_NEAR(d.m_end, s.end, 1e-15);
            return IDCANCEL;
        });
        CBandFilterDlg dlg;
        dlg.m_bandPass = s.bandPass;
        dlg.m_interval = 1.0;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(r.Done());
    }
    kvtest::Responder r;
    r.ExpectDialog<CBandFilterDlg>(IDD_BAND_FILTER, [&](CBandFilterDlg& d) -> std::intptr_t {
        struct Case {
            const char *order, *start, *end, *refusal;
        };
        for (const Case& c : {Case{"0", "0", "0", "Order has to be greater than 0."},
                              Case{"2", "0", "0", "Start frequency must be greater than 0."},
                              Case{"2", "0.1", "-1", "End frequency must be greater than 0."},
                              Case{"2", "1e300", "0.2", "Start frequency can't be greater than Nyquist frequency."},
                              Case{"2", "0.2", "0.6", "End frequency can't be greater than Nyquist frequency."},
                              Case{"2", "0.2", "0.2", "Start frequency and end frequency can't be the same."}}) {
            d.SetDlgItemText(IDC_BF_ORDER, c.order);
            d.SetDlgItemText(IDC_BF_START, c.start);
            d.SetDlgItemText(IDC_BF_END, c.end);
            r.Expect(c.refusal, IDOK);
            kvtest::ClickItem(&d, IDOK);
        }
        // Ends in either order, the Nyquist frequency included.
        d.SetDlgItemText(IDC_BF_START, "0.5");
        d.SetDlgItemText(IDC_BF_END, "0.1");
        kvtest::ClickItem(&d, IDOK);
        return IDOK;
    });
    CBandFilterDlg dlg;
    dlg.m_interval = 1.0;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    EXPECT_DOUBLE_EQ(dlg.m_start, 0.5);
    EXPECT_DOUBLE_EQ(dlg.m_end, 0.1);
}

TEST(FilterParameterDialogs, WidthsAndGaussianDeviation)
{
    {
        kvtest::Responder r;
        r.ExpectDialog<CDigitalFilterDlg>(IDD_DIGITAL_FILTER, [&](CDigitalFilterDlg& d) -> std::intptr_t {
            EXPECT_EQ(d.m_width.GetCount(), 4);
            EXPECT_EQ(d.m_width.GetLBText(d.m_width.GetCurSel()), "5");
            EXPECT_EQ(d.m_halfWidth, 2);
            EXPECT_FALSE(enabled(d, IDC_DF_DEVIATION));
            EXPECT_EQ(text(d, IDC_DF_TYPE), "Median filter");
            d.m_width.SetCurSel(0);
            d.GetDlgItem(IDC_DF_WIDTH)->KVNotifyParent(CBN_SELCHANGE);
            return IDOK;
        });
        CDigitalFilterDlg dlg;
        dlg.m_kind = 1;
        dlg.m_type = "Median filter";
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(dlg.m_halfWidth, 1);
    }
    kvtest::Responder r;
    r.ExpectDialog<CDigitalFilterDlg>(IDD_DIGITAL_FILTER, [&](CDigitalFilterDlg& d) -> std::intptr_t {
        EXPECT_TRUE(enabled(d, IDC_DF_DEVIATION));
        EXPECT_DOUBLE_EQ(d.m_deviation, 0.3333333333333333);
        // Width "3" proposes a deviation of 0, which would leave the data unchanged: refused; so is a negative one.
        d.m_width.SetCurSel(0);
        d.GetDlgItem(IDC_DF_WIDTH)->KVNotifyParent(CBN_SELCHANGE);
        EXPECT_EQ(d.m_deviation, 0.0);
        r.Expect("Deviation value for Gaussian filter must be greater than 0.", IDOK);
        kvtest::ClickItem(&d, IDOK);
        d.SetDlgItemText(IDC_DF_DEVIATION, "-0.5");
        r.Expect("Deviation value for Gaussian filter can't be negative.", IDOK);
        kvtest::ClickItem(&d, IDOK);
        // Width "9": half width 4, deviation 1.
        d.m_width.SetCurSel(3);
        d.GetDlgItem(IDC_DF_WIDTH)->KVNotifyParent(CBN_SELCHANGE);
        EXPECT_EQ(d.m_halfWidth, 4);
        EXPECT_DOUBLE_EQ(d.m_deviation, 1.0);
        kvtest::ClickItem(&d, IDOK);
        return IDOK;
    });
    CDigitalFilterDlg dlg;
    dlg.m_kind = 2;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(dlg.m_halfWidth, 4);
    EXPECT_DOUBLE_EQ(dlg.m_deviation, 1.0);
}

TEST(FilterParameterDialogs, ErrorListIsOneBased)
{
    kvtest::Responder r;
    r.ExpectDialog<CErrorInfoDlg>(IDD_ERROR_INFO, [&](CErrorInfoDlg& d) -> std::intptr_t {
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowVisible());
        EXPECT_EQ(d.m_list.GetItemCount(), 2);
        const std::vector<std::string> first = {"1", "L1", "1", "1", "16"}, second = {"2", "L7", "4", "9", "24"};
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(d.m_list.GetItemText(0, c), first[c]);
            EXPECT_EQ(d.m_list.GetItemText(1, c), second[c]);
        }
        return IDCANCEL;
    });
    CErrorInfoDlg dlg;
    dlg.m_lineNames = {"L1", "L7"};
    dlg.m_segments = {0, 3};
    dlg.m_firstRows = {0, 8};
    dlg.m_lastRows = {15, 23};
    dlg.DoModal();
    EXPECT_TRUE(r.Done());
}

// Without a channel or a line the dialog ends at once, with no message.
TEST(FilterDialog, NothingToFilterEndsSilently)
{
    fttest::Opened noLines(fttest::Survey({}, {fttest::Numeric("V", {})}));
    kvtest::Responder r;
    EXPECT_EQ(DoFilterTool(&noLines.s), IDCANCEL);
    EXPECT_TRUE(r.SeenPrompts().empty() || r.SeenPrompts().front().kind != "message");
    EXPECT_TRUE(r.Done());
}

namespace {

struct DialogRun {
    explicit DialogRun(int rows = 300)
        : o(fttest::Survey({{"L1", rows}, {"GONE", 5}, {"L3", rows}}, [&] {
              std::vector<double> v = wave(rows);
              std::vector<double> all = v;
              all.insert(all.end(), 5, 1.0);
              all.insert(all.end(), v.begin(), v.end());
              kvtest::FixtureChannel t;
              t.name = "NOTE";
              t.dataType = 4;
              t.width = 2;
              t.texts.assign(all.size(), "ab");
              return std::vector<kvtest::FixtureChannel>{fttest::Numeric("Mag", all), t};
          }()))
    {
        o.s.MarkProfileRealIndex(1, 1);
        o.s.SetCurrentChannel(0);
    }
    ~DialogRun() { o.s.changed = FALSE; }
    // Runs the dialog; body works inside it and returns how it ends.
    int Run(std::function<std::intptr_t(CFilterDlg&)> body)
    {
        r.ExpectDialog<CFilterDlg>(IDD_FILTER, std::move(body));
        CFilterDlg dlg;
        dlg.m_session = &o.s;
        return dlg.DoModal();
    }
    static void Wait(CFilterDlg& d)
    {
        EXPECT_TRUE(KVPumpUntil([&] { return d.m_ended != FALSE; }, 30000));
    }
    fttest::Opened o;
    kvtest::Responder r;
};

void lowPassOk(kvtest::Responder& r)
{
    r.ExpectDialog<CFilterSettingsDlg>(IDD_FILTER_SETTINGS, [](CFilterSettingsDlg& d) -> std::intptr_t {
        d.SetDlgItemText(IDC_FS_FREQUENCY, "0.1");
        return IDOK;
    });
}

}  // namespace

TEST(FilterDialog, StartsOnTheFirstListedLineWithTheLowPassFilter)
{
    DialogRun run;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        EXPECT_EQ(d.m_lines.GetCount(), 2);
        EXPECT_EQ(d.m_lines.GetLBText(1), "3   L3");
        EXPECT_EQ(d.m_filters.GetLBText(0), "Low pass filter");
        EXPECT_EQ(d.m_filters.GetLBText(6), "Gaussian filter");
        EXPECT_EQ(d.m_filters.GetCurSel(), 0);
        EXPECT_EQ(d.m_timeChannels.GetLBText(0), "");
        EXPECT_EQ(d.m_timeChannels.GetCount(), 3);
        EXPECT_EQ(text(d, IDC_FT_TOTAL_ROWS), "300");
        EXPECT_EQ(text(d, IDC_FT_TO), "300");
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_FT_SELECT_ALL));
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_FT_ALL_LINES));
        EXPECT_FALSE(enabled(d, IDC_FT_SAVE));
        EXPECT_FALSE(enabled(d, IDC_FT_FREQ_DOMAIN));
        EXPECT_NE(d.m_resultZoomButton.GetIcon(), nullptr);
        EXPECT_NE(d.m_logAmplitudeButton.GetIcon(), nullptr);
        // Space filters: the frequency controls go grey.
        d.m_filters.SetCurSel(5);
        d.GetDlgItem(IDC_FT_FILTERS)->KVNotifyParent(CBN_SELCHANGE);
        EXPECT_FALSE(enabled(d, IDC_FT_FFT_LENGTH));
        EXPECT_FALSE(enabled(d, IDC_FT_INTERVAL));
        // The line list's second entry is line record 2.
        d.m_lines.SetCurSel(1);
        d.GetDlgItem(IDC_FT_LINES)->KVNotifyParent(CBN_SELCHANGE);
        EXPECT_EQ(d.m_model.currentLine, 2);
        EXPECT_EQ(d.m_lineGrid->m_state.line, 2);
        EXPECT_EQ(d.m_lineGrid->m_state.channel, 0);
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// The edits refuse what cannot be: a sample interval or rate of 0 or below, an FFT length below 4 (the
// previous one comes back), a replace count below 1.
TEST(FilterDialog, EditsRefuseBadValues)
{
    DialogRun run;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        for (const char* bad : {"0", "-2"}) {
            run.r.Expect("Sample interval must be greater than 0.", IDOK);
            type(d, IDC_FT_INTERVAL, bad);
            d.SetDlgItemText(IDC_FT_INTERVAL, "1");
            d.UpdateData(TRUE);
            run.r.Expect("Sample rate must be greater than 0.", IDOK);
            type(d, IDC_FT_RATE, bad);
            d.SetDlgItemText(IDC_FT_RATE, "1");
            d.UpdateData(TRUE);
        }
        // No number at all: the layer's own refusal, nothing changed.
        run.r.ExpectContaining("number", IDOK);
        type(d, IDC_FT_INTERVAL, "nan");
        EXPECT_EQ(d.m_model.interval, 1.0);
        d.SetDlgItemText(IDC_FT_INTERVAL, "1");
        type(d, IDC_FT_INTERVAL, "0.25");
        EXPECT_EQ(text(d, IDC_FT_RATE), "4");
        type(d, IDC_FT_FFT_LENGTH, "64");
        EXPECT_EQ(text(d, IDC_FT_REPLACE), "32");
        EXPECT_EQ(text(d, IDC_FT_SEGMENTS), "10");
        run.r.Expect("Number of data used for Fast FT can't be less than 4.", IDOK);
        type(d, IDC_FT_FFT_LENGTH, "3");
        EXPECT_EQ(text(d, IDC_FT_FFT_LENGTH), "64");
        run.r.Expect("Number of replace data must be greater than 0.", IDOK);
        type(d, IDC_FT_REPLACE, "-1");
        // The largest FFT length asked for fits the line.
        type(d, IDC_FT_FFT_LENGTH, "2147483647");
        EXPECT_EQ(text(d, IDC_FT_FFT_LENGTH), "256");
        // Run with an interval of 0 from the time channel refuses.
        d.SetDlgItemText(IDC_FT_INTERVAL, "0");
        run.r.Expect("Sample interval must be greater than 0.", IDOK);
        kvtest::ClickItem(&d, IDC_FT_RUN);
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// A low pass through the dialog: the temporary files hold the run's values, the plots are handed them, the
// dialog does not close during the run, and the files go when it closes. A second Run whose parameter dialog is
// cancelled leaves nothing ready.
TEST(FilterDialog, RunFillsTheFilesAndClosingRemovesThem)
{
    DialogRun run;
    std::string spectrum, filtered;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        type(d, IDC_FT_FFT_LENGTH, "64");
        lowPassOk(run.r);
        std::vector<std::string> steps;
        d.m_progressWatch = [&](const std::string& t) {
            steps.push_back(t);
        };
        kvtest::ClickItem(&d, IDC_FT_RUN);
        // The dialog stays while the run goes on.
        d.OnCancel();
        EXPECT_TRUE(d.m_hWnd != nullptr);
        DialogRun::Wait(d);
        EXPECT_TRUE(d.m_filteredReady);
        EXPECT_TRUE(d.m_spectraReady);
        EXPECT_TRUE(enabled(d, IDC_FT_SAVE));
        EXPECT_TRUE(enabled(d, IDC_FT_RUN));
        EXPECT_FALSE(d.m_progress.IsOpen());
        EXPECT_FLOAT_EQ(d.m_parameters.lowCut, 0.1f);
        for (const char* step :
             {"Create temporary files for filtered data .", "Create temporary files for spectral data.",
              "Transform data to frequency domain and filter data", "0 %", "100 %"})
            EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
        d.m_progressWatch = nullptr;
        spectrum = d.m_chain->SpectrumPath();
        filtered = d.m_chain->FilteredPath();
        EXPECT_TRUE(exists(spectrum));
        EXPECT_TRUE(exists(filtered));
        // Both listed lines are filtered; the deleted one is not.
        for (int line : {0, 2}) {
            const std::vector<double> f = fttest::FileValues(d.m_chain->FilteredFile(), 0, line);
            EXPECT_EQ(f.size(), 300u);
            for (double v : f) EXPECT_LT(std::fabs(v - 100.0), 10.0);
        }
        for (double v : fttest::FileValues(d.m_chain->FilteredFile(), 0, 1)) EXPECT_EQ(v, M);
        EXPECT_TRUE(d.m_resultPlot->m_state.filteredReady);
        EXPECT_EQ(d.m_resultPlot->m_state.filteredPath, filtered);
        EXPECT_EQ(d.m_spectrumPlot->m_state.spectrumPath, spectrum);

        // Run again and cancel the parameters: the old results and their files are gone.
        run.r.ExpectDialog<CFilterSettingsDlg>(IDD_FILTER_SETTINGS,
                                               [](CFilterSettingsDlg&) -> std::intptr_t { return IDCANCEL; });
        kvtest::ClickItem(&d, IDC_FT_RUN);
        EXPECT_FALSE(d.m_filteredReady);
        EXPECT_FALSE(d.m_spectraReady);
        EXPECT_FALSE(enabled(d, IDC_FT_SAVE));
        EXPECT_FALSE(exists(spectrum));
        EXPECT_FALSE(exists(filtered));
        lowPassOk(run.r);
        kvtest::ClickItem(&d, IDC_FT_RUN);
        DialogRun::Wait(d);
        spectrum = d.m_chain->SpectrumPath();
        filtered = d.m_chain->FilteredPath();
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
    EXPECT_FALSE(exists(spectrum));
    EXPECT_FALSE(exists(filtered));
}

// Cancel from the progress dialog: the run stops after the segment in work and nothing is ready.
TEST(FilterDialog, CancelledRunLeavesNothingReady)
{
    DialogRun run(4000);
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        type(d, IDC_FT_FFT_LENGTH, "8");
        lowPassOk(run.r);
        kvtest::ClickItem(&d, IDC_FT_RUN);
        EXPECT_TRUE(d.m_progress.IsOpen());
        EXPECT_FALSE(d.IsWindowEnabled());
        EXPECT_TRUE(enabled(d.m_progress, IDCANCEL));
        kvtest::ClickItem(&d.m_progress, IDCANCEL);
        DialogRun::Wait(d);
        EXPECT_LT(d.m_chain->Processed(), d.m_chain->Total());
        EXPECT_FALSE(d.m_filteredReady);
        EXPECT_FALSE(d.m_spectraReady);
        EXPECT_FALSE(enabled(d, IDC_FT_SAVE));
        EXPECT_TRUE(d.IsWindowEnabled());
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// A deleted location: the segments whose windows hold it are listed in "Error Information".
TEST(FilterDialog, SegmentsWithDeletedLocationsAreListed)
{
    DialogRun run;
    run.o.s.MarkLocation(0, 5, 1);
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        type(d, IDC_FT_FFT_LENGTH, "16");
        lowPassOk(run.r);
        run.r.ExpectDialog<CErrorInfoDlg>(IDD_ERROR_INFO, [](CErrorInfoDlg& e) -> std::intptr_t {
            // Row 6 lies in the windows of segment 1 (rows 1 to 16) and segment 2 (rows 5 to 20).
            EXPECT_EQ(e.m_list.GetItemCount(), 2);
            const std::vector<std::vector<std::string>> rows = {{"1", "L1", "1", "1", "16"},
                                                                {"2", "L1", "2", "5", "20"}};
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < 5; ++c) EXPECT_EQ(e.m_list.GetItemText(k, c), rows[k][c]) << k << " " << c;
            return IDCANCEL;
        });
        kvtest::ClickItem(&d, IDC_FT_RUN);
        DialogRun::Wait(d);
        EXPECT_TRUE(d.m_filteredReady);
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// A median run in the space domain: the page size becomes the block size, shown a page at a time.
TEST(FilterDialog, SpaceRunShowsItsBlocksAsPages)
{
    DialogRun run;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        d.m_filters.SetCurSel(5);
        d.GetDlgItem(IDC_FT_FILTERS)->KVNotifyParent(CBN_SELCHANGE);
        run.r.ExpectDialog<CDigitalFilterDlg>(IDD_DIGITAL_FILTER,
                                              [](CDigitalFilterDlg&) -> std::intptr_t { return IDOK; });
        kvtest::ClickItem(&d, IDC_FT_RUN);
        EXPECT_FALSE(enabled(d.m_progress, IDCANCEL));
        DialogRun::Wait(d);
        EXPECT_TRUE(d.m_filteredReady);
        EXPECT_FALSE(d.m_spectraReady);
        EXPECT_TRUE(d.m_chain->SpectrumPath().empty());
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_FT_PLOT_PAGE));
        EXPECT_EQ(text(d, IDC_FT_PAGE_SIZE), "10");
        EXPECT_EQ(d.m_pages.GetCount(), 30);
        std::vector<double> in = wave(300), expected(300);
        Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version(in.data(), expected.data(), 300, 2);
        EXPECT_EQ(fttest::FileValues(d.m_chain->FilteredFile(), 0, 2), expected);
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// A text channel or none: the text channel's segments are all listed; no channel is refused.
TEST(FilterDialog, TextOrMissingChannel)
{
    DialogRun run(32);
    run.o.s.SetCurrentChannel(1);
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        type(d, IDC_FT_FFT_LENGTH, "16");
        lowPassOk(run.r);
        run.r.ExpectDialog<CErrorInfoDlg>(IDD_ERROR_INFO, [](CErrorInfoDlg& e) -> std::intptr_t {
            // Four segments on each listed line.
            EXPECT_EQ(e.m_list.GetItemCount(), 8);
            return IDCANCEL;
        });
        kvtest::ClickItem(&d, IDC_FT_RUN);
        DialogRun::Wait(d);
        for (double v : fttest::FileValues(d.m_chain->FilteredFile(), 0, 0)) EXPECT_EQ(v, M);
        d.m_model.channel = -1;
        run.r.Expect("Please select data first.", IDOK);
        kvtest::ClickItem(&d, IDC_FT_RUN);
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// Resized, the two plots share the height between them and keep their gap; the spectrum plot's icons and the
// status text stay on its top edge.
TEST(FilterDialog, PlotsShareTheHeightOnResize)
{
    DialogRun run;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        auto place = [&](int id) {
            CRect r;
            d.GetDlgItem(id)->GetWindowRect(&r);
            d.ScreenToClient(&r);
            return r;
        };
        const CRect result0 = place(IDC_FT_RESULT_PLACE), spectral0 = place(IDC_FT_SPECTRAL_PLACE);
        const int gap = spectral0.top - result0.bottom;
        CRect window;
        d.GetWindowRect(&window);
        for (int grow : {120, 301}) {
            d.SetWindowPos(nullptr, 0, 0, window.Width() + grow, window.Height() + grow,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            KVPumpMessages();
            const CRect result = place(IDC_FT_RESULT_PLACE), spectral = place(IDC_FT_SPECTRAL_PLACE);
            EXPECT_EQ(result.top, result0.top) << grow;
            EXPECT_EQ(result.Height(), spectral.Height()) << grow;
            EXPECT_NEAR(spectral.top - result.bottom, gap, 1) << grow;
            EXPECT_GT(spectral.bottom, spectral0.bottom) << grow;
            for (int id : {IDC_FT_SPECTRAL_ZOOM, IDC_FT_LOG_FREQ, IDC_FT_LOG_AMP, IDC_FT_STATUS})
                EXPECT_EQ(place(id).bottom, spectral.top - 2) << id;
            EXPECT_EQ(place(IDC_FT_STATUS).right, spectral.right);
        }
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// The band dialog takes its ends in either order; the filter dialog keeps the smaller as the band's low end.
TEST(FilterDialog, BandEndsAreOrdered)
{
    DialogRun run;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        type(d, IDC_FT_FFT_LENGTH, "64");
        d.m_filters.SetCurSel(2);
        d.GetDlgItem(IDC_FT_FILTERS)->KVNotifyParent(CBN_SELCHANGE);
        run.r.ExpectDialog<CBandFilterDlg>(IDD_BAND_FILTER, [](CBandFilterDlg& b) -> std::intptr_t {
            b.SetDlgItemText(IDC_BF_START, "0.3");
            b.SetDlgItemText(IDC_BF_END, "0.1");
            return IDOK;
        });
        kvtest::ClickItem(&d, IDC_FT_RUN);
        DialogRun::Wait(d);
        EXPECT_DOUBLE_EQ(d.m_parameters.bandLow, 0.1);
        EXPECT_DOUBLE_EQ(d.m_parameters.bandHigh, 0.3);
        EXPECT_TRUE(d.m_filteredReady);
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}

// The page controls of the profile plot in space mode: the page size's refusals, "Plot N data each time " and
// "Plot All Selected Data " clearing each other, and the spin moving the page (-1 to the next one).
TEST(FilterDialog, PageControlsDriveTheProfilePlot)
{
    DialogRun run;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        d.m_filters.SetCurSel(4);
        d.GetDlgItem(IDC_FT_FILTERS)->KVNotifyParent(CBN_SELCHANGE);
        auto check = [&](int id, bool on) {
            d.CheckDlgButton(id, on ? 1 : 0);
            d.GetDlgItem(id)->KVNotifyParent(BN_CLICKED);
        };
        type(d, IDC_FT_PAGE_SIZE, "-5");
        EXPECT_EQ(text(d, IDC_FT_PAGE_SIZE), "0");
        // A page size of 0: the check is refused and the plot is not touched.
        check(IDC_FT_PLOT_PAGE, true);
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_FT_PLOT_PAGE));
        EXPECT_FALSE(d.m_resultPlot->m_state.plotPage);
        type(d, IDC_FT_PAGE_SIZE, "70");
        EXPECT_EQ(d.m_pages.GetCount(), 5);  // 300 rows
        check(IDC_FT_PLOT_ALL, true);
        EXPECT_TRUE(d.m_resultPlot->m_state.plotAll);
        check(IDC_FT_PLOT_PAGE, true);
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_FT_PLOT_PAGE));
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_FT_PLOT_ALL));
        EXPECT_TRUE(d.m_resultPlot->m_state.plotPage);
        EXPECT_EQ(d.m_resultPlot->m_state.pageSize, 70);
        EXPECT_EQ(d.m_resultPlot->m_shown.first, 0);
        EXPECT_EQ(d.m_resultPlot->m_shown.last, 69);
        auto spin = [&](int delta) {
            NMUPDOWN nm;
            nm.hdr.hwndFrom = d.GetDlgItem(IDC_FT_SPIN)->m_hWnd;
            nm.hdr.idFrom = IDC_FT_SPIN;
            nm.hdr.code = UDN_DELTAPOS;
            nm.iDelta = delta;
            d.SendMessage(WM_NOTIFY, IDC_FT_SPIN, reinterpret_cast<LPARAM>(&nm));
        };
        for (auto [delta, page] : {std::pair{-1, 1}, {-1, 2}, {1, 1}, {1, 0}, {1, 0}, {-9, 4}, {-1, 4}}) {
            spin(delta);
            EXPECT_EQ(d.m_pages.GetCurSel(), page) << delta;
            EXPECT_EQ(d.m_resultPlot->m_state.page, page) << delta;
        }
        // The last page: rows 281 .. 300 of the line.
        EXPECT_EQ(d.m_resultPlot->m_shown.first, 280);
        EXPECT_EQ(d.m_resultPlot->m_shown.last, 299);
        check(IDC_FT_PLOT_ALL, true);
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_FT_PLOT_PAGE));
        EXPECT_EQ(d.m_resultPlot->m_shown.last, 299);
        EXPECT_EQ(d.m_resultPlot->m_shown.first, 0);
        // The zoom checks set the plots' zoom mode.
        check(IDC_FT_RESULT_ZOOM, true);
        EXPECT_TRUE(d.m_resultPlot->m_zoomMode);
        check(IDC_FT_RESULT_ZOOM, false);
        EXPECT_FALSE(d.m_resultPlot->m_zoomMode);
        return IDCANCEL;
    });
    EXPECT_TRUE(run.r.Done());
}
