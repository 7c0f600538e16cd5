// Data binning on real sessions: the period and window walk, the run's result file read back through the core and
// matched by the numpy reference, lines apart or as one, its steps and its stop, the dialog's fields as the run's
// settings, the lists and the plot of the first period, Save Result and the refusals; the scratch file never
// outlives a Bin.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "DataBinning.h"
#include "DataBinningDlg.h"
#include "StackDataView.h"
#include "kv/lineops/LineOps.h"
#include "survey_result.h"
#include "tool_fixture.h"

using lotest::M;
using lotest::Numeric;

namespace {

// What the user types and picks in the dialog.
struct BinChoice {
    std::vector<std::string> channels;  // chosen by name
    std::string fiducial;  // by name; "-" for none
    std::string start = "1";
    std::string frequency;
    std::string windows;
    bool apart = false;
};

void apply(CDataBinningDlg& d, const BinChoice& c)
{
    lotest::ChooseItems(d.m_channels, c.channels);
    d.m_fiducial.SetCurSel(c.fiducial == "-" ? -1 : d.m_fiducial.FindStringExact(-1, c.fiducial));
    d.SetDlgItemText(IDC_DB_START, c.start);
    d.SetDlgItemText(IDC_DB_FREQUENCY, c.frequency);
    d.SetDlgItemText(IDC_DB_WINDOWS, c.windows);
    if ((d.IsDlgButtonChecked(IDC_DB_LINES_APART) != 0) != c.apart) d.CheckDlgButton(IDC_DB_LINES_APART, c.apart);
}

void press(CDialog& d, int id, const std::function<void(kvtest::Responder&)>& script)
{
    kvtest::Responder inner;
    script(inner);
    kvtest::ClickItem(&d, id);
}

// One run of the dialog: body works on it while it is up; then Exit.
int runBinning(CFileSession& s, const std::function<void(CDataBinningDlg&)>& body)
{
    kvtest::Responder r;
    r.ExpectDialog<CDataBinningDlg>(IDD_DATA_BINNING, [&](CDataBinningDlg& d) -> std::intptr_t {
        body(d);
        EXPECT_FALSE(d.KVEnded());
        return IDCANCEL;
    });
    return BinData(&s, 0, 0, nullptr);
}

// Binned with the choice and saved to path.
void binTo(CFileSession& s, const BinChoice& c, const std::string& path)
{
    EXPECT_EQ(runBinning(s,
                         [&](CDataBinningDlg& d) {
                             apply(d, c);
                             press(d, IDC_DB_BIN, [](kvtest::Responder& r) { r.Expect("Done!", IDOK); });
                             press(d, IDC_DB_SAVE, [&](kvtest::Responder& r) { r.ExpectSaveFile(path); });
                             EXPECT_EQ(d.m_resultPath, path);
                         }),
              0);
}

// The run's settings over the channels of the session named.
kvlineops::DataBinningSettings settingsOf(CFileSession& s, const std::string& fiducial,
                                          const std::vector<std::string>& channels, int start, float frequency,
                                          int windows, bool apart = false)
{
    kvlineops::DataBinningSettings b;
    b.fiducial = kvtest::SessionChannel(s, fiducial);
    for (const std::string& name : channels) b.channels.push_back(kvtest::SessionChannel(s, name));
    b.start = start;
    b.frequency = frequency;
    b.windows = windows;
    b.linesApart = apart;
    return b;
}

std::string reference(const std::vector<double>& t, const std::vector<long>& lines,
                      const kvlineops::DataBinningSettings& b, int fidType,
                      const std::vector<std::pair<std::string, std::vector<double>>>& values,
                      const std::vector<std::pair<std::string, int>>& types)
{
    char frequency[32];
    std::snprintf(frequency, sizeof frequency, "%.9g", static_cast<double>(b.frequency));
    return lotest::RunOracle(
        "{\"tool\":\"bin\",\"t\":" + lotest::JsonNumbers(t) + ",\"lines\":" + lotest::JsonCounts(lines) +
        ",\"apart\":" + (b.linesApart ? "true" : "false") + ",\"start\":" + std::to_string(b.start) + ",\"f\":" +
        frequency + ",\"windows\":" + std::to_string(b.windows) + ",\"values\":" + lotest::JsonTable(values) +
        ",\"types\":" + lotest::JsonTypes(types) + ",\"fidType\":" + std::to_string(fidType) + "}");
}

// 101 seconds of samples one second apart: at 0.1 Hz and two windows, nine periods of two windows of five seconds.
kvtest::SurveyFixture hundredSeconds()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 101}};
    std::vector<double> a(101), b(101), s(101), n = lotest::Ramp(101, -50, 3);
    for (int i = 0; i < 101; ++i) {
        a[i] = std::sin(i * 0.7) * 50 + i;
        b[i] = 0.1 * i + 0.05;
        s[i] = i % 2 ? 32000 : 32766 - i;
    }
    // The first window of the period that starts at 22 holds samples 22 to 26: all missing in each type.
    for (int i = 22; i <= 26; ++i) a[i] = b[i] = s[i] = n[i] = M;
    a[40] = M;
    f.channels = {Numeric("Time_fid", 1, lotest::Ramp(101, 0, 1), "s"),
                  Numeric("A", 1, a, "nT"),
                  Numeric("B", 0, b),
                  Numeric("I", 2, n),
                  Numeric("S", 5, s),
                  lotest::Text("Name", 2, std::vector<std::string>(101, "x"))};
    return f;
}

}  // namespace

TEST(DataBinning, PeriodsAndWindowsOfARun)
{
    const double ten = static_cast<float>(1.0 / 0.1f);
    const std::vector<double> t = lotest::Ramp(101, 0, 1);
    // Sample 5 opens the second window; sample 10 ends the period and falls into none; 11 starts the next.
    std::vector<double> marks(101, 0.0);
    marks[5] = 100;
    marks[10] = 1000;
    std::vector<double> starts, means;
    const kvlineops::BinWalk walk = kvlineops::BinRun(t, &marks, 0, ten, 2, &starts, &means);
    EXPECT_EQ(walk.periods, 9);
    EXPECT_EQ(starts, (std::vector<double>{0, 11, 22, 33, 44, 55, 66, 77, 88}));
    ASSERT_EQ(means.size(), 18u);
    EXPECT_EQ(means[0], 0);
    EXPECT_EQ(means[1], 20);
    EXPECT_EQ(means[2], 0);
    EXPECT_EQ(walk.width, 5);
    EXPECT_EQ(walk.taken, 90);

    std::vector<double> gaps = lotest::Ramp(101, 0, 1);
    for (double& v : gaps) v = v < 5 ? M : v;
    std::vector<double> zigzag = lotest::Ramp(40, 0, 1);
    for (std::size_t i = 0; i < zigzag.size(); ++i) zigzag[i] = static_cast<double>((i * 7) % 13);
    zigzag.back() = 100;
    const struct {
        const char* what;
        std::vector<double> t, v;
        long first;
        double period;
        int windows;
        long periods;  // -1: any number up to the samples'
        std::vector<double> firstMeans;  // of the first period
    } cases[] = {
        // Every missing value of the first window: it is missing, not 0/0 nor a sum of 1e30.
        {"a window of missing values", t, gaps, 0, ten, 2, 9, {M, 7}},
        // Ten windows of one second hold one sample each until 10, which falls into none.
        {"windows of one sample", t, t, 0, ten, 10, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // Twenty windows of half a second: every other window stays empty.
        {"empty windows", t, t, 0, ten, 20, 9, {0, M, 1, M, 2, M, 3, M, 4, M, 5, M, 6, M, 7, M, 8, M, 9, M}},
        {"a later start", t, t, 50, ten, 2, 4, {52, 57}},
        {"a start past the run", t, t, 101, ten, 2, 0, {}},
        {"a period as long as the run", t, t, 0, 100, 2, 0, {}},
        {"a falling fiducial", lotest::Ramp(50, 100, -1), lotest::Ramp(50, 0, 1), 0, 3, 2, 0, {}},
        {"a constant fiducial", std::vector<double>(50, 4.0), lotest::Ramp(50, 0, 1), 0, 3, 2, 0, {}},
        {"an all-missing fiducial", std::vector<double>(50, M), lotest::Ramp(50, 0, 1), 0, 3, 2, 0, {}},
        // Values out of order end the walk too, each period taking at least its first sample.
        {"a zigzag fiducial", zigzag, lotest::Ramp(40, 0, 1), 0, 3, 2, -1, {0, M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> m;
        const kvlineops::BinWalk w = kvlineops::BinRun(c.t, &c.v, c.first, c.period, c.windows, nullptr, &m);
        if (c.periods < 0)
            EXPECT_LE(w.periods, static_cast<long>(c.t.size()));
        else
            EXPECT_EQ(w.periods, c.periods);
        ASSERT_EQ(m.size(), static_cast<std::size_t>(w.periods * c.windows));
        if (!c.firstMeans.empty()) EXPECT_EQ(std::vector<double>(m.begin(), m.begin() + c.windows), c.firstMeans);
    }
}

TEST(DataBinning, TheResultFileAsTheReferenceHasIt)
{
    const kvtest::SurveyFixture f = hundredSeconds();
    lotest::Opened o(f);
    const std::set<std::string> scratch = lotest::ScratchFiles();
    const kvlineops::DataBinningSettings c = settingsOf(o.s, "Time_fid", {"A", "B", "I", "S"}, 1, 0.1f, 2);
    const kvlineops::DataBinningResult done = kvlineops::RunDataBinning(o.s, c);
    ASSERT_EQ(done.status, KVToolStatus::Done);
    EXPECT_EQ(done.path, o.path + "~");
    EXPECT_FALSE(done.removed);
    EXPECT_EQ(done.periodCounts, std::vector<long>{9});
    EXPECT_EQ(done.windowWidth, 5);

    kvtest::SurveyReadBack r(done.path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"Time_fid", "Window_Width", "A_W1", "A_W2", "B_W1", "B_W2", "I_W1",
                                                   "I_W2", "S_W1", "S_W2"}));
    EXPECT_EQ(r.Lines(), (std::vector<std::pair<std::string, long>>{{"LINE1", 9}}));
    EXPECT_EQ(r.Numbers("Time_fid"), (std::vector<double>{0, 11, 22, 33, 44, 55, 66, 77, 88}));
    EXPECT_EQ(r.Numbers("Window_Width"), std::vector<double>(9, 5.0));
    // The fiducial is copied with its units; the window width is in seconds; each window channel has its
    // source's type and units.
    const struct {
        const char* name;
        int type;
        const char* units;
    } headers[] = {{"Time_fid", DT_DOUBLE, "s"}, {"Window_Width", DT_DOUBLE, "sec"},
                   {"A_W2", DT_DOUBLE, "nT"},    {"B_W1", DT_FLOAT, ""},
                   {"I_W1", DT_INT, ""},         {"S_W2", DT_SHORT, ""}};
    for (const auto& h : headers) {
        SCOPED_TRACE(h.name);
        const int chan = r.Channel(h.name);
        EXPECT_EQ(r.f.GetChannelDataType(chan), h.type);
        EXPECT_EQ(r.f.GetChannelUnits(chan), h.units);
        EXPECT_EQ(r.f.GetChannelRecordType(chan), RT_NUMERIC);
    }
    EXPECT_EQ(r.f.GetChannelDisplayFormat(r.Channel("A_W1")), DF_NOT_GIVEN);

    std::vector<std::pair<std::string, std::vector<double>>> values;
    std::vector<std::pair<std::string, int>> types;
    for (int k = 1; k <= 4; ++k) {
        values.emplace_back(f.channels[k].name, f.channels[k].values);
        types.emplace_back(f.channels[k].name, f.channels[k].dataType);
    }
    const std::string answer = reference(f.channels[0].values, {101}, c, DT_DOUBLE, values, types);
    EXPECT_EQ(lotest::JsonArray(answer, "starts"), r.Numbers("Time_fid"));
    for (const char* name : {"A_W1", "A_W2", "B_W1", "B_W2", "I_W1", "I_W2", "S_W1", "S_W2"}) {
        SCOPED_TRACE(name);
        const std::vector<double> want = lotest::JsonArray(answer, name), got = r.Numbers(name);
        ASSERT_EQ(got.size(), want.size());
        // Sums run in another order in the reference: doubles agree to their last digits.
        for (std::size_t p = 0; p < got.size(); ++p) EXPECT_NEAR(got[p], want[p], std::fabs(want[p]) * 1e-12);
    }
    // The window of missing values only is missing, in every type.
    for (const char* name : {"A_W1", "B_W1", "I_W1", "S_W1"}) EXPECT_EQ(r.Numbers(name)[2], M) << name;
    // No scratch file is left.
    EXPECT_EQ(lotest::ScratchFiles(), scratch);
    EXPECT_FALSE(o.s.IsFileChanged());
}

TEST(DataBinning, LinesApartGiveEachLineItsPeriods)
{
    // Lines of 111, 221, 0 and 331 samples one second apart, in one rising time: 10, 20, none and 30 periods
    // of ten seconds (each period takes eleven samples).
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 111}, {"L2", 221}, {"L0", 0}, {"L3", 331}};
    const std::vector<double> t = lotest::Ramp(663, 0, 1);
    std::vector<double> v(663);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::cos(static_cast<double>(i) * 0.3) * 10 + (i % 5);
    f.channels = {Numeric("FID", 1, t), Numeric("Mag", 0, v)};
    const std::vector<long> counts = {111, 221, 0, 331};
    const struct {
        bool apart;
        std::vector<std::pair<std::string, long>> lines;
    } cases[] = {
        {true, {{"L1", 10}, {"L2", 20}, {"L0", 0}, {"L3", 30}}},
        {false, {{"LINE1", 60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apart ? "lines apart" : "one run");
        lotest::Opened o(f);
        const kvlineops::DataBinningSettings choice = settingsOf(o.s, "FID", {"Mag"}, 1, 0.1f, 3, c.apart);
        const kvlineops::DataBinningResult done = kvlineops::RunDataBinning(o.s, choice);
        ASSERT_EQ(done.status, KVToolStatus::Done);
        std::vector<long> periods;
        for (const auto& line : c.lines) periods.push_back(line.second);
        EXPECT_EQ(done.periodCounts, periods);
        kvtest::SurveyReadBack r(done.path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.Lines(), c.lines);
        const std::string answer = reference(t, counts, choice, DT_DOUBLE, {{"Mag", v}}, {{"Mag", DT_FLOAT}});
        EXPECT_EQ(r.Numbers("FID"), lotest::JsonArray(answer, "starts"));
        for (const char* name : {"Mag_W1", "Mag_W2", "Mag_W3"}) {
            SCOPED_TRACE(name);
            const std::vector<double> want = lotest::JsonArray(answer, name), got = r.Numbers(name);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t p = 0; p < got.size(); ++p) EXPECT_NEAR(got[p], want[p], std::fabs(want[p]) * 1e-6);
        }
        EXPECT_EQ(r.Numbers("Window_Width"), std::vector<double>(60, static_cast<float>(1 / 0.1f) / 3.0));
    }
}

TEST(DataBinning, TheDialogBinsWhatItsFieldsSay)
{
    // The file the dialog's Bin leaves, saved, is the one the run writes from the same settings.
    kvtest::SurveyFixture f = hundredSeconds();
    f.lines = {{"L1", 60}, {"L2", 41}};
    const struct {
        BinChoice typed;
        int start;
        float frequency;
        int windows;
    } cases[] = {
        {{{"A", "S"}, "Time_fid", "1", "0.1", "2"}, 1, 0.1f, 2},
        {{{"B", "I"}, "Time_fid", "3", "0.2", "4", true}, 3, 0.2f, 4},
        {{{"A"}, "Time_fid", "2", "0.125", "7"}, 2, 0.125f, 7},
    };
    lotest::Opened o(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.frequency);
        const std::string saved = kvtest::TestPath("from-dialog-" + c.typed.windows + ".kvt");
        binTo(o.s, c.typed, saved);
        EXPECT_TRUE(kvtest::ReadBytes(o.path + "~").empty());
        const kvlineops::DataBinningResult done = kvlineops::RunDataBinning(
            o.s, settingsOf(o.s, c.typed.fiducial, c.typed.channels, c.start, c.frequency, c.windows, c.typed.apart));
        ASSERT_EQ(done.status, KVToolStatus::Done);
        const std::string bytes = kvtest::ReadBytes(saved);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(kvtest::ReadBytes(done.path), bytes);
    }
}

TEST(DataBinning, TheRunReportsItsStepsAndStopsWhenAsked)
{
    lotest::Opened o(hundredSeconds());
    const std::set<std::string> scratch = lotest::ScratchFiles();
    const std::string result = o.path + "~";
    const kvlineops::DataBinningSettings settings = settingsOf(o.s, "Time_fid", {"A", "B"}, 1, 0.1f, 2);
    // A step per channel binned and per channel written, from 0 to 100.
    std::vector<int> steps;
    KVToolProgress progress;
    progress.step = [&](int percent) {
        steps.push_back(percent);
    };
    ASSERT_EQ(kvlineops::RunDataBinning(o.s, settings, progress).status, KVToolStatus::Done);
    EXPECT_EQ(steps, (std::vector<int>{0, 25, 50, 75, 100}));
    const std::string earlier = kvtest::ReadBytes(result);
    ASSERT_FALSE(earlier.empty());

    // Stopped while binning, the earlier result stays; stopped while writing, the result begun is removed. No
    // message either way, no scratch file left.
    const struct {
        int at;  // the question that answers yes: 1 and 2 come before each channel is binned, 3 and 4 before each
                 // is written
        bool removed;
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        kvtest::WriteBytes(result, earlier);
        int asked = 0;
        progress.cancel = [&] {
            return ++asked == c.at;
        };
        kvtest::Responder silent;
        const kvlineops::DataBinningResult stopped = kvlineops::RunDataBinning(o.s, settings, progress);
        EXPECT_EQ(stopped.status, KVToolStatus::Cancelled);
        EXPECT_EQ(stopped.removed, c.removed);
        EXPECT_EQ(stopped.path, "");
        EXPECT_EQ(kvtest::ReadBytes(result), c.removed ? "" : earlier);
        EXPECT_EQ(lotest::ScratchFiles(), scratch);
    }

    // A refusal writes nothing and says why.
    kvlineops::DataBinningSettings none = settings;
    none.channels.clear();
    std::remove(result.c_str());
    kvtest::Responder r;
    r.Expect("Select Channel(s) to bin", IDOK);
    EXPECT_EQ(kvlineops::RunDataBinning(o.s, none).status, KVToolStatus::Refused);
    EXPECT_TRUE(r.Done());
    EXPECT_TRUE(kvtest::ReadBytes(result).empty());
    EXPECT_FALSE(o.s.IsFileChanged());
}

TEST(DataBinning, ListsThePlotAndItsFirstPeriod)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 60}, {"L2", 41}};
    f.channels = {Numeric("Time", 1, lotest::Ramp(101, 0, 1)), Numeric("fid", 1, lotest::Ramp(101, 0, 1)),
                  Numeric("X", 0, lotest::Ramp(101, 5, 2)),
                  lotest::Text("Name", 2, std::vector<std::string>(101, "n"))};
    lotest::Opened o(f);
    runBinning(o.s, [](CDataBinningDlg& d) {
        // A channel with "fid" in its name is the fiducial and is not offered for binning; text channels are in no
        // list; the display channel starts unchosen.
        EXPECT_EQ(d.m_fiducial.GetLBText(d.m_fiducial.GetCurSel()), "fid");
        EXPECT_EQ(d.m_fiducial.GetCount(), 3);
        EXPECT_EQ(d.m_channels.GetCount(), 2);
        EXPECT_EQ(lotest::ItemOf(d.m_channels, "fid"), -1);
        EXPECT_EQ(lotest::ItemOf(d.m_channels, "Name"), -1);
        EXPECT_EQ(d.m_channels.GetSelCount(), 0);
        EXPECT_EQ(d.m_display.GetCurSel(), -1);
        EXPECT_TRUE(d.GetDlgItem(IDC_DB_LINES_APART)->IsWindowEnabled());
        EXPECT_EQ(d.GetDlgItemText(IDC_DB_START), "1");
        EXPECT_EQ(d.GetDlgItemText(IDC_DB_FREQUENCY), "45");
        EXPECT_EQ(d.GetDlgItemText(IDC_DB_PERIOD), "0.0222222");
        EXPECT_EQ(d.GetDlgItemText(IDC_DB_WINDOWS), "64");

        // The plot: the fiducial as pane 0's X, the first period marked, the windows as divisions.
        ASSERT_NE(d.m_view, nullptr);
        EXPECT_EQ(d.m_view->GetPaneCount(), 2);
        CStackPlotPane* pane = d.m_view->GetPane(0);
        EXPECT_EQ(pane->GetCurveColour(), 0x0000FFu);
        EXPECT_EQ(d.m_view->GetPane(1)->GetCurveColour(), 0xFF0000u);
        EXPECT_EQ(pane->GetCount(), 101);
        EXPECT_EQ(pane->GetDivisions(), 64);
        const struct {
            int field;
            const char* text;
            double low, high;
            int divisions;
            const char* points;
        } steps[] = {
            // T = 10: samples 0 to 10 lie in the period, 11 / 64 rounds to 0 points per window.
            {IDC_DB_FREQUENCY, "0.1", 0, 10, 64, "0"},
            // 11 / 2 = 5.5 rounds up.
            {IDC_DB_WINDOWS, "2", 0, 10, 2, "6"},
            {IDC_DB_START, "3", 2, 12, 2, "6"},
            // A start below 1 is taken as 1; the field keeps what was typed.
            {IDC_DB_START, "0", 0, 10, 2, "6"},
            // Text that is no number yet changes nothing.
            {IDC_DB_START, "-", 0, 10, 2, "6"},
            {IDC_DB_WINDOWS, "4", 0, 10, 4, "3"},
            {IDC_DB_FREQUENCY, "0.05", 0, 20, 4, "5"},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string("field ") + std::to_string(s.field) + " = " + s.text);
            d.SetDlgItemText(s.field, s.text);
            double low = 0, high = 0;
            pane->GetMarkedRange(low, high);
            EXPECT_EQ(low, s.low);
            EXPECT_EQ(high, s.high);
            EXPECT_EQ(pane->GetDivisions(), s.divisions);
            EXPECT_EQ(d.GetDlgItemText(IDC_DB_POINTS), s.points);
        }
        EXPECT_EQ(d.GetDlgItemText(IDC_DB_PERIOD), "20");
        // Another display channel becomes pane 0's Y; another fiducial its X.
        d.m_display.SetCurSel(2);
        d.m_display.KVNotifyParent(CBN_SELCHANGE);
        ASSERT_NE(pane->GetYValues(), nullptr);
        EXPECT_EQ(pane->GetYValues()[100], 205);
        d.m_fiducial.SetCurSel(2);
        d.m_fiducial.KVNotifyParent(CBN_SELCHANGE);
        double low = 0, high = 0;
        pane->GetMarkedRange(low, high);
        EXPECT_EQ(low, 5);
        EXPECT_EQ(high, 25);
    });

    // One line: the lines cannot be taken apart.
    f.lines = {{"L1", 101}};
    lotest::Opened one(f, false, "one.kvt");
    runBinning(one.s, [](CDataBinningDlg& d) { EXPECT_FALSE(d.GetDlgItem(IDC_DB_LINES_APART)->IsWindowEnabled()); });
}

TEST(DataBinning, SaveResultReplacesTheChosenFileOnlyWhenItCan)
{
    const kvtest::SurveyFixture f = hundredSeconds();
    ASSERT_TRUE(KVMakeFolders(kvtest::TestPath("a.b")));
    const std::string path = f.Write(kvtest::TestPath("a.b/survey.kvt"));
    CFileSession s;
    std::string opened = path;
    ASSERT_EQ(s.Open(OSM_OPEN, nullptr, opened, 0), 1);
    const std::string bytes = kvtest::ReadBytes(path);
    const std::string existing = kvtest::TestPath("existing.kvt");
    kvtest::WriteBytes(existing, "old");
    const std::string result = path + "~";
    runBinning(s, [&](CDataBinningDlg& d) {
        // Before any Bin there is nothing to save.
        press(d, IDC_DB_SAVE, [&](kvtest::Responder& r) {
            r.ExpectFileDialog(false, [&](KVFileDialogRequest& q) {
                EXPECT_EQ(q.fileName, kvtest::TestPath("a.b/survey_bin.kvt"));
                EXPECT_EQ(q.filter, "KVT files (*.kvt)|*.kvt|");
                EXPECT_TRUE(q.flags & OFN_OVERWRITEPROMPT);
                q.paths = {kvtest::TestPath("first.kvt")};
                return true;
            });
            r.Expect("File could not be saved", IDOK);
        });
        apply(d, {{"A"}, "Time_fid", "1", "0.1", "2"});
        press(d, IDC_DB_BIN, [](kvtest::Responder& r) { r.Expect("Done!", IDOK); });
        EXPECT_EQ(d.m_resultPath, result);
        const std::string binned = kvtest::ReadBytes(result);
        EXPECT_FALSE(binned.empty());
        // The survey file itself, by any spelling, is refused.
        for (const std::string& own : {path, kvtest::TestPath("a.b/../a.b/survey.kvt")}) {
            press(d, IDC_DB_SAVE, [&](kvtest::Responder& r) {
                r.ExpectSaveFile(own);
                r.ExpectContaining("already exists", IDYES);
                r.Expect("The result cannot replace the open survey file: choose another name", IDOK);
            });
        }
        // A move that cannot be made leaves the result where it is.
        press(d, IDC_DB_SAVE, [&](kvtest::Responder& r) {
            r.ExpectSaveFile(kvtest::TestPath("missing/out.kvt"));
            r.Expect("File could not be saved", IDOK);
        });
        EXPECT_EQ(kvtest::ReadBytes(result), binned);
        // An existing file is replaced when the user agrees.
        press(d, IDC_DB_SAVE, [&](kvtest::Responder& r) {
            r.ExpectSaveFile(existing);
            r.ExpectContaining("already exists", IDYES);
        });
        EXPECT_EQ(d.m_resultPath, existing);
        EXPECT_EQ(kvtest::ReadBytes(existing), binned);
        EXPECT_TRUE(kvtest::ReadBytes(result).empty());
    });
    EXPECT_EQ(kvtest::ReadBytes(path), bytes);
    kvtest::SurveyReadBack r(existing);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Lines(), (std::vector<std::pair<std::string, long>>{{"LINE1", 9}}));

    // A name without an extension proposes no name.
    const std::string bare = f.Write(kvtest::TestPath("a.b/bare"));
    CFileSession b;
    std::string bareOpened = bare;
    ASSERT_EQ(b.Open(OSM_OPEN, nullptr, bareOpened, 0), 1);
    runBinning(b, [&](CDataBinningDlg& d) {
        press(d, IDC_DB_SAVE, [&](kvtest::Responder& r) {
            r.ExpectFileDialog(false, [&](KVFileDialogRequest& q) {
                EXPECT_EQ(q.fileName, "");
                return false;
            });
        });
    });
}

TEST(DataBinning, RefusalsWriteNothingAndChangeNothing)
{
    kvtest::SurveyFixture f = hundredSeconds();
    f.lines = {{"L1", 60}, {"L2", 0}, {"L3", 41}};
    std::vector<double> falling = lotest::Ramp(101, 100, -1), missing(101, M);
    f.channels.push_back(Numeric("Falling", 1, falling));
    f.channels.push_back(Numeric("Gone", 1, missing));
    const struct {
        const char* what;
        BinChoice choice;
        std::string message;
    } cases[] = {
        {"no channel", {{}, "Time_fid", "1", "0.1", "2"}, "Select Channel(s) to bin"},
        {"no fiducial", {{"A"}, "-", "1", "0.1", "2"}, "Set Fiducial channel"},
        {"no frequency", {{"A"}, "Time_fid", "1", "0", "2"}, "Set Base Frequency"},
        {"a negative frequency", {{"A"}, "Time_fid", "1", "-0.1", "2"}, "Set Base Frequency"},
        {"an endless frequency", {{"A"}, "Time_fid", "1", "1e39", "2"}, "Set Base Frequency"},
        {"a huge frequency",
         {{"A"}, "Time_fid", "1", "1e30", "2"},
         "The Base Time Period is too short for the fiducial values: check the Base Frequency"},
        {"a tiny frequency",
         {{"A"}, "Time_fid", "1", "1e-30", "2"},
         "No whole period was found: check the Start point and the Base Frequency"},
        {"not a number", {{"A"}, "Time_fid", "1", "slow", "2"}, "Please enter a number."},
        {"no windows", {{"A"}, "Time_fid", "1", "0.1", "0"}, "Set the Number of Binned Time Windows (1 or more)"},
        {"negative windows",
         {{"A"}, "Time_fid", "1", "0.1", "-3"},
         "Set the Number of Binned Time Windows (1 or more)"},
        {"huge windows",
         {{"A"}, "Time_fid", "1", "0.1", "2147483647"},
         "The result would be too large: lower the Number of Binned Time Windows"},
        {"windows beyond any integer", {{"A"}, "Time_fid", "1", "0.1", "99999999999"}, "Please enter an integer."},
        {"a start at 0", {{"A"}, "Time_fid", "0", "0.1", "2"}, "Set the Start point (1 or more)"},
        {"a negative start", {{"A"}, "Time_fid", "-4", "0.1", "2"}, "Set the Start point (1 or more)"},
        {"a huge start",
         {{"A"}, "Time_fid", "2147483647", "0.1", "2"},
         "No whole period was found: check the Start point and the Base Frequency"},
        {"a start past every line",
         {{"A"}, "Time_fid", "61", "0.1", "2", true},
         "No whole period was found: check the Start point and the Base Frequency"},
        {"a falling fiducial",
         {{"A"}, "Falling", "1", "0.1", "2"},
         "No whole period was found: check the Start point and the Base Frequency"},
        {"a fiducial all missing",
         {{"A"}, "Gone", "1", "0.1", "2"},
         "No whole period was found: check the Start point and the Base Frequency"},
    };
    lotest::Opened o(f);
    const std::string bytes = kvtest::ReadBytes(o.path);
    const std::set<std::string> scratch = lotest::ScratchFiles(), files = lotest::FilesIn(kvtest::TestDir());
    runBinning(o.s, [&](CDataBinningDlg& d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            apply(d, c.choice);
            press(d, IDC_DB_BIN, [&](kvtest::Responder& r) { r.Expect(c.message, IDOK); });
            EXPECT_EQ(d.m_resultPath, "");
            EXPECT_EQ(lotest::ScratchFiles(), scratch);
            EXPECT_EQ(lotest::FilesIn(kvtest::TestDir()), files);
        }
    });
    EXPECT_EQ(kvtest::ReadBytes(o.path), bytes);
    EXPECT_FALSE(o.s.IsFileChanged());
}

TEST(DataBinning, TheEntryResolvesAndKeepsTheUnsavedResult)
{
    void* lib = dlopen(KV_LIB_LineOps, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto bin = reinterpret_cast<BinDataProc>(dlsym(lib, "BinData"));
    ASSERT_NE(bin, nullptr);
    // A read-only session is read, not written: it may be binned.
    lotest::Opened o(hundredSeconds(), true);
    {
        kvtest::Responder r;
        r.ExpectDialog<CDataBinningDlg>(IDD_DATA_BINNING, [&](CDataBinningDlg& d) -> std::intptr_t {
            apply(d, {{"A"}, "Time_fid", "1", "0.1", "2"});
            press(d, IDC_DB_BIN, [](kvtest::Responder& r) { r.Expect("Done!", IDOK); });
            return IDCANCEL;
        });
        EXPECT_EQ(bin(&o.s, 0, 1, nullptr), 0);
    }
    // Exit keeps the "~" result beside the survey file.
    kvtest::SurveyReadBack r(o.path + "~");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Lines(), (std::vector<std::pair<std::string, long>>{{"LINE1", 9}}));
    dlclose(lib);
}
