// The half-sine flip on real sessions: the half periods of a run, the run's conversion of every channel type read
// back from the written copy and matched by the numpy reference, lines apart or as one run, its steps and its stop,
// the dialog's fields as the run's settings, a session whose display order, deleted channels, lines and records
// differ from its file, the default names, and the refusals.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <functional>

#include "HalfSineFlip.h"
#include "HalfSineFlipDlg.h"
#include "kv/lineops/LineOps.h"
#include "kv/sys/folders.h"
#include "survey_result.h"
#include "tool_fixture.h"

using lotest::M;
using lotest::Numeric;

namespace {

// What the user types and picks in the dialog.
struct FlipChoice {
    std::vector<std::string> channels;  // chosen by name
    std::string fiducial;  // by name; "-" for none
    std::string start = "0";
    std::string frequency;
    bool apart = false;
};

void apply(CHalfSineFlipDlg& d, const FlipChoice& c)
{
    lotest::ChooseItems(d.m_channels, c.channels);
    d.m_fiducial.SetCurSel(c.fiducial == "-" ? -1 : d.m_fiducial.FindStringExact(-1, c.fiducial));
    d.SetDlgItemText(IDC_HS_START, c.start);
    d.SetDlgItemText(IDC_HS_FREQUENCY, c.frequency);
    if ((d.IsDlgButtonChecked(IDC_HS_LINES_APART) != 0) != c.apart) d.CheckDlgButton(IDC_HS_LINES_APART, c.apart);
}

// One run of the dialog: the choice, OK with script answering what comes, then (when OK did not end it) Cancel.
// Returns what the entry returned; ended tells whether OK ended the dialog.
int runFlip(CFileSession& s, const FlipChoice& c, const std::function<void(kvtest::Responder&)>& script,
            bool* ended = nullptr, const std::function<void(CHalfSineFlipDlg&)>& look = {})
{
    kvtest::Responder r;
    r.ExpectDialog<CHalfSineFlipDlg>(IDD_HALF_SINE_FLIP, [&](CHalfSineFlipDlg& d) -> std::intptr_t {
        if (look) look(d);
        apply(d, c);
        {
            kvtest::Responder inner;
            script(inner);
            kvtest::ClickItem(&d, IDOK);
        }
        if (ended) *ended = d.KVEnded();
        return IDCANCEL;
    });
    return HalfSineFlip(&s, 0, 0, nullptr);
}

// The flip written to path without any other prompt.
int flipTo(CFileSession& s, const FlipChoice& c, const std::string& path,
           const std::function<void(CHalfSineFlipDlg&)>& look = {})
{
    bool ended = false;
    const int result = runFlip(
        s, c, [&](kvtest::Responder& r) { r.ExpectSaveFile(path); }, &ended, look);
    EXPECT_TRUE(ended);
    return result;
}

// The run's settings over the channels of the session named, written to target.
kvlineops::HalfSineFlipSettings settingsOf(CFileSession& s, const std::string& fiducial,
                                           const std::vector<std::string>& channels, int start, float frequency,
                                           const std::string& target, bool apart = false)
{
    kvlineops::HalfSineFlipSettings h;
    h.fiducial = kvtest::SessionChannel(s, fiducial);
    for (const std::string& name : channels) h.channels.push_back(kvtest::SessionChannel(s, name));
    h.start = start;
    h.frequency = frequency;
    h.linesApart = apart;
    h.target = target;
    return h;
}

// The reference's answer for the values of the run as the copy holds them.
std::string reference(const std::vector<double>& t, const std::vector<long>& lines, bool apart, int start,
                      const std::string& frequency,
                      const std::vector<std::pair<std::string, std::vector<double>>>& values,
                      const std::vector<std::pair<std::string, int>>& types)
{
    const std::string job = "{\"tool\":\"flip\",\"t\":" + lotest::JsonNumbers(t) +
                            ",\"lines\":" + lotest::JsonCounts(lines) + ",\"apart\":" + (apart ? "true" : "false") +
                            ",\"s\":" + std::to_string(start) + ",\"f\":" + frequency +
                            ",\"values\":" + lotest::JsonTable(values) + ",\"types\":" + lotest::JsonTypes(types) + "}";
    return lotest::RunOracle(job);
}

// Twelve samples one second apart: at 0.25 Hz k = 2 whole periods, e = 7 and N = 2 samples per half period.
kvtest::SurveyFixture twelveSamples()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 12}};
    f.channels = {Numeric("FID", 1, lotest::Ramp(12, 0, 1), "s"),
                  Numeric("D", 1, {3, 1, 8, 2, M, 5, 1, 9, 4, 4, 4, 4}),
                  Numeric("F", 0, {0.1, 0.7, 0.3, 0.2, 1, 2, 3, 4, 5, 6, 7, 8}),
                  Numeric("I", 2, {7, 0, 2, 5, 9, 9, 1, 1, 1, 1, 1, 1}),
                  Numeric("L", 3, {2e9, 1, -2e9, 2, 5, 6, 7, 8, 9, 10, 11, 12}),
                  Numeric("S", 5, {30000, -5, -30000, 4, 1, 2, 3, 4, 5, 6, 7, 8}),
                  Numeric("Empty", 1, std::vector<double>(12, M)),
                  Numeric("Keep", 1, lotest::Ramp(12, 100, 1)),
                  lotest::Text("Name", 3, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})};
    return f;
}

}  // namespace

TEST(HalfSineFlip, HalfPeriodsOfARun)
{
    using kvlineops::HalfPeriodFault;
    const std::vector<double> thousandth = lotest::Ramp(1001, 0, 0.001);
    std::vector<double> lateEnd = lotest::Ramp(10, 0, 1);
    lateEnd.back() = M;
    const struct {
        const char* what;
        std::vector<double> t;
        long s;
        double period;
        HalfPeriodFault fault;
        long k, e, n;
    } cases[] = {
        // 1001 samples over one second at 50 Hz: 50 periods end at 1.0, the last sample before it is 999.
        {"fifty periods", thousandth, 0, 1.0 / 50.0f, HalfPeriodFault::None, 50, 999, 10},
        {"twelve samples", lotest::Ramp(12, 0, 1), 0, 4, HalfPeriodFault::None, 2, 7, 2},
        // From sample 3 on: 8 seconds left, 2 periods end at 11, e = 10, (10 - 3 + 1) / 4.
        {"a later start", lotest::Ramp(12, 0, 1), 3, 4, HalfPeriodFault::None, 2, 10, 2},
        {"the start before the run", lotest::Ramp(12, 0, 1), -1, 4, HalfPeriodFault::StartOutside, 0, -1, 0},
        {"the start past the run", lotest::Ramp(12, 0, 1), 12, 4, HalfPeriodFault::StartOutside, 0, -1, 0},
        {"an empty run", {}, 0, 4, HalfPeriodFault::StartOutside, 0, -1, 0},
        {"a period longer than the run", lotest::Ramp(12, 0, 1), 0, 12, HalfPeriodFault::NoWholePeriod, 0, -1, 0},
        {"a fiducial that falls", lotest::Ramp(12, 11, -1), 0, 4, HalfPeriodFault::NoWholePeriod, 0, -1, 0},
        {"more periods than samples", lotest::Ramp(12, 0, 1), 0, 0.01, HalfPeriodFault::NoHalfSample, 0, -1, 0},
        {"a period shorter than two samples", lotest::Ramp(12, 0, 1), 0, 1.5, HalfPeriodFault::NoHalfSample, 0, -1, 0},
        {"no fiducial at the end", lateEnd, 0, 4, HalfPeriodFault::NoFiducial, 0, -1, 0},
        {"no fiducial at all", std::vector<double>(12, M), 0, 4, HalfPeriodFault::NoFiducial, 0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvlineops::HalfPeriods h;
        EXPECT_EQ(kvlineops::FindHalfPeriods(c.t, c.s, c.period, h), c.fault);
        EXPECT_EQ(h.k, c.k);
        EXPECT_EQ(h.e, c.e);
        EXPECT_EQ(h.n, c.n);
    }
}

TEST(HalfSineFlip, EveryTypeIsConvertedInTheCopyAsTheReferenceHasIt)
{
    const kvtest::SurveyFixture f = twelveSamples();
    lotest::Opened o(f);
    const std::string out = kvtest::TestPath("out.kvt");
    const std::vector<std::string> chosen = {"D", "F", "I", "L", "S", "Empty"};
    EXPECT_EQ(kvlineops::RunHalfSineFlip(o.s, settingsOf(o.s, "FID", chosen, 0, 0.25f, out)), KVToolStatus::Done);

    kvtest::SurveyReadBack r(out);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"FID", "D", "F", "I", "L", "S", "Empty", "Keep", "Name"}));
    EXPECT_EQ(r.Lines(), (std::vector<std::pair<std::string, long>>{{"L1", 12}}));
    // Samples 0, 1 and 4, 5 hold half the difference to the sample two on; the second halves, the samples after
    // the last whole period and a term that is missing give the missing value.
    EXPECT_EQ(r.Numbers("D"), (std::vector<double>{-2.5, -0.5, M, M, M, -2, M, M, M, M, M, M}));
    EXPECT_EQ(r.Numbers("I"), (std::vector<double>{2, -2, M, M, 4, 4, M, M, M, M, M, M}));
    EXPECT_EQ(r.Numbers("Empty"), std::vector<double>(12, M));
    // What was not chosen is copied as it is.
    EXPECT_EQ(r.Numbers("FID"), lotest::Ramp(12, 0, 1));
    EXPECT_EQ(r.Numbers("Keep"), lotest::Ramp(12, 100, 1));

    std::vector<std::pair<std::string, std::vector<double>>> values;
    std::vector<std::pair<std::string, int>> types;
    for (const auto& ch : f.channels) {
        if (std::find(chosen.begin(), chosen.end(), ch.name) == chosen.end()) continue;
        values.emplace_back(ch.name, ch.values);
        types.emplace_back(ch.name, ch.dataType);
    }
    const std::string answer = reference(f.channels[0].values, {12}, false, 0, "0.25", values, types);
    for (const std::string& name : chosen) {
        SCOPED_TRACE(name);
        // Each type as stored: floats rounded to single precision, integers truncated toward zero.
        EXPECT_EQ(r.Numbers(name), lotest::JsonArray(answer, name));
    }
    // The session is as it was.
    EXPECT_FALSE(o.s.IsFileChanged());
    EXPECT_EQ(lotest::Values(o.s, 1), f.channels[1].values);
}

TEST(HalfSineFlip, LinesApartOrAsOneRunThroughTheFile)
{
    // Four lines sampled at 100, 50, none and 200 per second, one after another in time: at 5 Hz each line apart
    // has 10, 5 and 20 samples per half period.
    std::vector<double> t = lotest::Ramp(100, 0, 0.01), b = lotest::Ramp(61, 1.0, 0.02),
                        c = lotest::Ramp(45, 2.3, 0.005);
    t.insert(t.end(), b.begin(), b.end());
    t.insert(t.end(), c.begin(), c.end());
    std::vector<double> v(t.size());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(31.4159 * t[i]) * 100 + static_cast<double>(i % 7);
    v[17] = M;
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 100}, {"L2", 61}, {"L3", 0}, {"L4", 45}};
    f.channels = {Numeric("Time_fid", 1, t), Numeric("Mag", 1, v), Numeric("Flt", 0, v)};
    const std::vector<long> counts = {100, 61, 0, 45};

    for (bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "lines apart" : "one run");
        lotest::Opened o(f);
        const std::string out = kvtest::TestPath(apart ? "apart.kvt" : "through.kvt");
        EXPECT_EQ(kvlineops::RunHalfSineFlip(o.s, settingsOf(o.s, "Time_fid", {"Mag", "Flt"}, 3, 5, out, apart)),
                  KVToolStatus::Done);
        const std::string answer = reference(t, counts, apart, 3, "5", {{"Mag", v}, {"Flt", v}},
                                             {{"Mag", 1}, {"Flt", 0}});
        if (apart)
            EXPECT_EQ(lotest::JsonArray(answer, "n"), (std::vector<double>{10, 5, 20}));
        else
            EXPECT_EQ(lotest::JsonArray(answer, "n").size(), 1u);
        kvtest::SurveyReadBack r(out);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.Numbers("Mag"), lotest::JsonArray(answer, "Mag"));
        EXPECT_EQ(r.Numbers("Flt"), lotest::JsonArray(answer, "Flt"));
        // Every line is converted: each holds converted samples.
        const std::vector<double> mag = r.Numbers("Mag");
        long first = 0;
        for (long n : counts) {
            int converted = 0;
            for (long i = first; i < first + n; ++i) converted += mag[i] < 1e29;
            if (n > 0) EXPECT_GT(converted, 0) << "line from record " << first;
            first += n;
        }
    }
}

TEST(HalfSineFlip, TheDialogConvertsWhatItsFieldsSay)
{
    // The copy the dialog's OK writes is the one the run writes from the same settings.
    kvtest::SurveyFixture f = twelveSamples();
    f.lines = {{"L1", 8}, {"L2", 4}};
    const struct {
        FlipChoice typed;
        int start;
        float frequency;
    } cases[] = {
        {{{"D", "S"}, "FID", "0", "0.25"}, 0, 0.25f},
        {{{"F", "I", "L"}, "Keep", "1", "0.5", true}, 1, 0.5f},
        {{{"Keep"}, "FID", "2", "0.2"}, 2, 0.2f},
    };
    lotest::Opened o(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.frequency);
        const std::string fromDialog = kvtest::TestPath("dialog-" + c.typed.start + ".kvt");
        const std::string fromRun = kvtest::TestPath("run-" + c.typed.start + ".kvt");
        EXPECT_EQ(flipTo(o.s, c.typed, fromDialog), 1);
        EXPECT_EQ(kvlineops::RunHalfSineFlip(o.s, settingsOf(o.s, c.typed.fiducial, c.typed.channels, c.start,
                                                             c.frequency, fromRun, c.typed.apart)),
                  KVToolStatus::Done);
        const std::string bytes = kvtest::ReadBytes(fromDialog);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(kvtest::ReadBytes(fromRun), bytes);
    }
}

TEST(HalfSineFlip, TheRunReportsItsStepsAndStopsWhenAsked)
{
    lotest::Opened o(twelveSamples());
    const std::set<std::string> scratch = lotest::ScratchFiles();
    const std::string target = kvtest::TestPath("target.kvt");
    const kvlineops::HalfSineFlipSettings settings = settingsOf(o.s, "FID", {"D", "F", "I", "L"}, 0, 0.25f, target);
    // A step per channel converted.
    std::vector<int> steps;
    KVToolProgress progress;
    progress.step = [&](int percent) {
        steps.push_back(percent);
    };
    ASSERT_EQ(kvlineops::RunHalfSineFlip(o.s, settings, progress), KVToolStatus::Done);
    EXPECT_EQ(steps, (std::vector<int>{25, 50, 75, 100}));

    // Stopped before any channel or before the last: the target is as it was, no scratch copy is left, nothing is
    // shown.
    for (int at : {1, 4}) {
        SCOPED_TRACE(at);
        kvtest::WriteBytes(target, "kept");
        int asked = 0;
        progress.cancel = [&] {
            return ++asked == at;
        };
        kvtest::Responder silent;
        EXPECT_EQ(kvlineops::RunHalfSineFlip(o.s, settings, progress), KVToolStatus::Cancelled);
        EXPECT_EQ(kvtest::ReadBytes(target), "kept");
        EXPECT_EQ(lotest::ScratchFiles(), scratch);
    }

    // The session's own file and its work copy are refused as the target, whoever calls.
    for (const std::string& own : {o.path, o.s.fileAccess.GetKVFileName()}) {
        SCOPED_TRACE(own);
        const std::string bytes = kvtest::ReadBytes(own);
        kvlineops::HalfSineFlipSettings over = settings;
        over.target = own;
        kvtest::Responder r;
        r.Expect("The result cannot replace the open survey file: choose another name", IDOK);
        EXPECT_EQ(kvlineops::RunHalfSineFlip(o.s, over), KVToolStatus::Refused);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(kvtest::ReadBytes(own), bytes);
    }
    EXPECT_FALSE(o.s.IsFileChanged());
}

TEST(HalfSineFlip, TheCopyIsConvertedByItsOwnChannelsLinesAndRecords)
{
    // File order A, FID, B, C; a new channel shown first, B deleted, a record and a line deleted: the copy holds
    // New, A, FID, C over the eleven records of L1 that are left.
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 12}, {"L2", 4}};
    std::vector<double> t = lotest::Ramp(12, 0, 1), gone = lotest::Ramp(4, 50, 1);
    t.insert(t.end(), gone.begin(), gone.end());
    std::vector<double> a = lotest::Ramp(16, 1, 1.5), b(16, 7.0), c = lotest::Ramp(16, 40, -2);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] *= static_cast<double>((i % 3) + 1);
    f.channels = {Numeric("A", 1, a), Numeric("FID", 1, t), Numeric("B", 1, b), Numeric("C", 1, c)};
    lotest::Opened o(f);
    o.s.InsertColumn(0, DT_DOUBLE, "New", "");
    const std::vector<double> fresh = lotest::Ramp(16, 200, 3);
    o.s.WriteProfChanDataToFile(fresh.data(), 16, 4, -1, 0);
    o.s.DeleteFileChannel(2, 1);
    o.s.MarkLocation(0, 3, 1);
    o.s.MarkProfileRealIndex(1, 1);

    const std::string out = kvtest::TestPath("copy.kvt");
    EXPECT_EQ(flipTo(o.s, {{"A"}, "FID", "0", "0.25"}, out,
                     [](CHalfSineFlipDlg& d) {
                         // A deleted channel is in no list: the copy does not hold it.
                         EXPECT_EQ(lotest::ItemOf(d.m_channels, "B"), -1);
                         EXPECT_EQ(d.m_fiducial.FindStringExact(-1, "B"), -1);
                         EXPECT_EQ(d.m_channels.GetText(0), "New");
                     }),
              1);
    kvtest::SurveyReadBack r(out);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"New", "A", "FID", "C"}));
    EXPECT_EQ(r.Lines(), (std::vector<std::pair<std::string, long>>{{"L1", 11}}));
    auto kept = [](const std::vector<double>& v) {
        std::vector<double> out(v.begin(), v.begin() + 12);
        out.erase(out.begin() + 3);
        return out;
    };
    const std::string answer = reference(kept(t), {11}, false, 0, "0.25", {{"A", kept(a)}}, {{"A", 1}});
    EXPECT_EQ(r.Numbers("A"), lotest::JsonArray(answer, "A"));
    EXPECT_EQ(r.Numbers("New"), kept(fresh));
    EXPECT_EQ(r.Numbers("C"), kept(c));
    EXPECT_EQ(r.Numbers("FID"), kept(t));
}

TEST(HalfSineFlip, ListsAndDefaultNames)
{
    kvtest::SurveyFixture f = twelveSamples();
    f.channels.push_back(Numeric("fid_2", 1, lotest::Ramp(12, 0, 1)));
    const struct {
        const char* what;
        std::string folder, file, proposed;
    } cases[] = {
        {"an extension", "a.b", "line7.kvt", "line7_fliped.kvt"},
        {"no extension", "c.d.e", "line7", "line7_fliped.kvt"},
        {"two dots", "plain", "line.7.svy", "line.7_fliped.kvt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = kvtest::TestPath(c.folder);
        ASSERT_TRUE(KVMakeFolders(folder));
        const std::string path = f.Write(folder + "/" + c.file);
        CFileSession s;
        std::string opened = path;
        ASSERT_EQ(s.Open(OSM_OPEN, nullptr, opened, 0), 1);
        bool ended = true;
        runFlip(
            s, {{"D"}, "FID", "0", "0.25"},
            [&](kvtest::Responder& r) {
                r.ExpectFileDialog(false, [&](KVFileDialogRequest& q) {
                    EXPECT_EQ(q.fileName, folder + "/" + c.proposed);
                    EXPECT_EQ(q.filter, "KVT files (*.kvt)|*.kvt|");
                    EXPECT_EQ(q.defaultExt, "");
                    EXPECT_TRUE(q.flags & OFN_OVERWRITEPROMPT);
                    return false;
                });
            },
            &ended,
            [](CHalfSineFlipDlg& d) {
                // Every numeric channel but the fiducial ones starts selected; the last FID channel is the fiducial;
                // with one line the lines cannot be taken apart.
                std::vector<std::string> offered, selected;
                for (int k = 0; k < d.m_channels.GetCount(); ++k) offered.push_back(d.m_channels.GetText(k));
                for (int k : d.m_channels.GetSelItems()) selected.push_back(d.m_channels.GetText(k));
                const std::vector<std::string> numeric = {"D", "F", "I", "L", "S", "Empty", "Keep"};
                EXPECT_EQ(offered, numeric);
                EXPECT_EQ(selected, numeric);
                EXPECT_EQ(d.m_fiducial.GetLBText(d.m_fiducial.GetCurSel()), "fid_2");
                EXPECT_EQ(d.m_fiducial.GetCount(), 9);
                EXPECT_FALSE(d.GetDlgItem(IDC_HS_LINES_APART)->IsWindowEnabled());
            });
        // A cancelled file dialog leaves the dialog open and writes nothing.
        EXPECT_FALSE(ended);
        EXPECT_EQ(lotest::FilesIn(folder), std::set<std::string>{c.file});
    }
}

TEST(HalfSineFlip, RefusalsWriteNothingAndChangeNothing)
{
    kvtest::SurveyFixture f = twelveSamples();
    f.lines = {{"L1", 9}, {"L2", 3}};
    const std::string target = kvtest::TestPath("target.kvt");
    kvtest::WriteBytes(target, "kept");
    const struct {
        const char* what;
        FlipChoice choice;
        std::string message;
        std::string chosen;  // the file dialog's answer, when one comes
    } cases[] = {
        {"no channel", {{}, "FID", "0", "0.25"}, "Select Data Channel(s) to interpolate", ""},
        {"no frequency", {{"D"}, "FID", "0", "0"}, "Set Base Frequency", ""},
        {"a tiny frequency", {{"D"}, "FID", "0", "1e-7"}, "Set Base Frequency", ""},
        {"not a number", {{"D"}, "FID", "0", "fast"}, "Please enter a number.", ""},
        {"no fiducial", {{"D"}, "-", "0", "0.25"}, "Set Fiducial channel", ""},
        {"a negative frequency", {{"D"}, "FID", "0", "-0.25"}, "Set a positive Base Frequency", ""},
        {"an endless frequency", {{"D"}, "FID", "0", "1e39"}, "Set a positive Base Frequency", ""},
        {"a huge frequency", {{"D"}, "FID", "0", "1e30"}, "Less than one sample per half period in the file", ""},
        {"a period longer than the file",
         {{"D"}, "FID", "0", "0.01"},
         "Less than one whole period follows the Start Point in the file",
         ""},
        {"a negative start", {{"D"}, "FID", "-1", "0.25"}, "The Start Point lies outside the records of the file", ""},
        {"a start past the file",
         {{"D"}, "FID", "12", "0.25"},
         "The Start Point lies outside the records of the file",
         ""},
        {"a huge start",
         {{"D"}, "FID", "2147483647", "0.25"},
         "The Start Point lies outside the records of the file",
         ""},
        {"a start beyond any integer", {{"D"}, "FID", "99999999999", "0.25"}, "Please enter an integer.", ""},
        {"a start past a line",
         {{"D"}, "FID", "4", "0.25", true},
         "The Start Point lies outside the records of line L2",
         ""},
        {"a fiducial all missing",
         {{"D"}, "Empty", "0", "0.25"},
         "The fiducial channel has no value at the Start Point or at the last record of the file",
         ""},
        {"the open survey file",
         {{"D"}, "FID", "0", "0.25"},
         "The result cannot replace the open survey file: choose another name",
         "own"},
        {"the open survey file spelt another way",
         {{"D"}, "FID", "0", "0.25"},
         "The result cannot replace the open survey file: choose another name",
         "dotted"},
        {"a folder that does not exist",
         {{"D"}, "FID", "0", "0.25"},
         "Result file could not be created",
         kvtest::TestPath("missing/out.kvt")},
    };
    for (bool readOnly : {false, true}) {
        lotest::Opened o(f, readOnly, readOnly ? "ro.kvt" : "rw.kvt");
        const std::string bytes = kvtest::ReadBytes(o.path);
        const std::set<std::string> scratch = lotest::ScratchFiles(), files = lotest::FilesIn(kvtest::TestDir());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (readOnly ? " (read-only)" : ""));
            bool ended = true;
            const std::string chosen = c.chosen == "own"      ? o.path
                                       : c.chosen == "dotted" ? kvtest::TestDir() + "/./" + KVFileNameOf(o.path)
                                                              : c.chosen;
            runFlip(
                o.s, c.choice,
                [&](kvtest::Responder& r) {
                    if (!chosen.empty()) r.ExpectSaveFile(chosen);
                    if (c.chosen == "own" || c.chosen == "dotted") r.ExpectContaining("already exists", IDYES);
                    r.Expect(c.message, IDOK);
                },
                &ended);
            EXPECT_FALSE(ended);
            EXPECT_EQ(kvtest::ReadBytes(o.path), bytes);
            EXPECT_EQ(kvtest::ReadBytes(target), "kept");
            EXPECT_EQ(lotest::ScratchFiles(), scratch);
            EXPECT_EQ(lotest::FilesIn(kvtest::TestDir()), files);
            EXPECT_FALSE(o.s.IsFileChanged());
        }
    }
}

TEST(HalfSineFlip, TheEntryResolvesAndReplacesAChosenFileOnlyWhenDone)
{
    void* lib = dlopen(KV_LIB_LineOps, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto flip = reinterpret_cast<HalfSineFlipProc>(dlsym(lib, "HalfSineFlip"));
    ASSERT_NE(flip, nullptr);
    lotest::Opened o(twelveSamples(), true);
    {
        kvtest::Responder r;
        r.ExpectModal("dialog", IDD_HALF_SINE_FLIP, [](void*) -> std::intptr_t { return IDCANCEL; });
        EXPECT_EQ(flip(&o.s, 0, 1, nullptr), 0);
    }
    // A read-only session is read, not written: its copy may be made. An existing file is replaced once the
    // user agreed.
    const std::string out = kvtest::TestPath("existing.kvt");
    kvtest::WriteBytes(out, "old");
    {
        kvtest::Responder r;
        r.ExpectDialog<CHalfSineFlipDlg>(IDD_HALF_SINE_FLIP, [&](CHalfSineFlipDlg& d) -> std::intptr_t {
            apply(d, {{"D"}, "FID", "0", "0.25"});
            kvtest::Responder inner;
            inner.ExpectSaveFile(out);
            inner.ExpectContaining("already exists", IDYES);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_TRUE(d.KVEnded());
            return IDOK;
        });
        EXPECT_EQ(flip(&o.s, 0, 1, nullptr), 1);
    }
    kvtest::SurveyReadBack r(out);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Numbers("D"), (std::vector<double>{-2.5, -0.5, M, M, M, -2, M, M, M, M, M, M}));
    dlclose(lib);
}
