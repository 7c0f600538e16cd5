// Data stacking on real survey files: the run's formula per line or through the file (checked against the numpy
// script too), its steps and its stop; through the entry and the dialog the fields as the run's settings, the
// channel types, text channels, the "~" result, Save Results, the closing question, the compact and extended
// states, the plot and the refusals. Results are read back through the core.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "DataStacking.h"
#include "DataStackingDlg.h"
#include "StackDataView.h"
#include "ToolFiles.h"
#include "kv/lineops/LineOps.h"
#include "kv/testing/responder.h"
#include "kv/testing/ui_driver.h"
#include "merge_fixture.h"
#include "oracle.h"

using lotest::M;
using lotest::Num;

namespace {

bool Exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<double> Ramp(int n, double first = 1)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

// Types the parameters, sets the line mode and presses Stack; true when a result was made.
bool StackWith(CDataStackingDlg& d, const std::string& k, const std::string& p, bool separate)
{
    d.SetDlgItemText(IDC_DS_STACKS, k);
    d.SetDlgItemText(IDC_DS_SAMPLINGS, p);
    if ((d.IsDlgButtonChecked(IDC_DS_SEPARATE_LINES) != 0) != separate) kvtest::ClickItem(&d, IDC_DS_SEPARATE_LINES);
    EXPECT_EQ(d.IsDlgButtonChecked(IDC_DS_SEPARATE_LINES) != 0, separate);
    EXPECT_TRUE(d.GetDlgItem(IDC_DS_STACK)->IsWindowEnabled());
    kvtest::ClickItem(&d, IDC_DS_STACK);
    return d.m_unsavedResult != FALSE;
}

// Runs the entry on the file; body works on the dialog and returns the button that ends it.
// closing: the answer to the question on leaving with an unsaved result (0: not asked).
int RunStacking(const std::string& input, std::string& result, std::function<std::intptr_t(CDataStackingDlg&)> body,
                int closing = 0)
{
    kvtest::Responder r;
    r.ExpectDialog<CDataStackingDlg>(IDD_DATA_STACKING, std::move(body));
    if (closing) r.Expect("Would you like to save the result?", closing);
    const int answer = StackData(input, &result, nullptr);
    EXPECT_TRUE(r.Done());
    return answer;
}

// A choice in a combo box, told to the dialog as the control tells it.
void Select(CComboBox& combo, const std::string& text)
{
    combo.SetCurSel(combo.FindStringExact(-1, text));
    combo.KVNotifyParent(CBN_SELCHANGE);
}

// A survey file written from a fixture, not opened.
struct Input {
    explicit Input(const kvtest::SurveyFixture& f, const std::string& name = "stack.kvt")
        : path(f.Write(kvtest::TestPath(name)))
    {
    }
    std::string path;
};

kvtest::SurveyFixture Lines(std::vector<kvtest::FixtureLine> lines, std::vector<double> v)
{
    kvtest::SurveyFixture f;
    f.lines = std::move(lines);
    std::vector<double> fid = Ramp(static_cast<int>(v.size()), 0);
    f.channels = {Num("FID", 1, fid), Num("V", 1, std::move(v))};
    return f;
}

}  // namespace

TEST(DataStacking, MeansOfTheStacksPerLineOrThroughTheFile)
{
    const struct {
        const char* what;
        std::vector<kvtest::FixtureLine> lines;
        std::vector<double> v;
        int k, p;
        bool separate;
        std::vector<std::pair<std::string, long>> resultLines;
        std::vector<double> out;
    } cases[] = {
        {"one line of 13", {{"A", 13}}, Ramp(13), 2, 3, false, {{"LINE1", 6}}, {2.5, 3.5, 4.5, 8.5, 9.5, 10.5}},
        {"two lines through",
         {{"A", 7}, {"B", 6}},
         Ramp(13),
         2,
         3,
         false,
         {{"LINE1", 6}},
         {2.5, 3.5, 4.5, 8.5, 9.5, 10.5}},
        {"two lines separate",
         {{"A", 7}, {"B", 6}},
         Ramp(13),
         2,
         3,
         true,
         {{"A", 3}, {"B", 3}},
         {2.5, 3.5, 4.5, 9.5, 10.5, 11.5}},
        {"a line shorter than K P",
         {{"A", 8}, {"B", 2}, {"C", 6}},
         Ramp(16),
         2,
         3,
         true,
         {{"A", 3}, {"B", 0}, {"C", 3}},
         {2.5, 3.5, 4.5, 12.5, 13.5, 14.5}},
        {"a line without records",
         {{"A", 6}, {"B", 0}, {"C", 6}},
         Ramp(12),
         3,
         2,
         true,
         {{"A", 2}, {"B", 0}, {"C", 2}},
         {3, 4, 9, 10}},
        {"missing terms",
         {{"A", 12}},
         {1, M, 3, 4, 5, M, M, M, M, 10, 11, M},
         2,
         3,
         false,
         {{"LINE1", 6}},
         {2.5, 5, 3, 10, 11, M}},
        {"all missing", {{"A", 4}}, {M, M, M, M}, 2, 1, false, {{"LINE1", 2}}, {M, M}},
        {"one stack of one", {{"A", 3}}, {7, M, -2.25}, 1, 1, false, {{"LINE1", 3}}, {7, M, -2.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Input input(Lines(c.lines, c.v));
        const std::string result = kvtest::TestPath("stacked.kvt");
        CKVFileUtil file;
        ASSERT_TRUE(kvlineops::OpenWholeSurvey(file, input.path, SVY_READ_ONLY, nullptr));
        EXPECT_EQ(kvlineops::RunDataStacking(file, {c.k, c.p, c.separate}, result), KVToolStatus::Done);
        kvtest::SurveyReadBack r(result);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.Lines(), c.resultLines);
        EXPECT_EQ(r.Numbers("V"), c.out);
        // The fiducial is stacked like any channel.
        EXPECT_EQ(r.Numbers("FID").size(), c.out.size());

        // The numpy script, on the same runs.
        std::string runs = "[";
        if (c.separate) {
            std::size_t at = 0;
            for (std::size_t l = 0; l < c.lines.size(); ++l) {
                const std::vector<double> run(c.v.begin() + at, c.v.begin() + at + c.lines[l].count);
                at += c.lines[l].count;
                runs += (l ? "," : "") + lotest::JsonNumbers(run);
            }
        } else {
            runs += lotest::JsonNumbers(c.v);
        }
        runs += "]";
        const std::vector<double> expected =
            lotest::JsonArray(lotest::RunOracle("{\"tool\":\"stack\",\"runs\":" + runs + ",\"k\":" +
                                                std::to_string(c.k) + ",\"p\":" + std::to_string(c.p) + "}"),
                              "out");
        const std::vector<double> got = r.Numbers("V");
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], expected[i]) << i;
    }
}

TEST(DataStacking, TheDialogStacksWhatItsFieldsSay)
{
    // The "~" result the dialog hands back is the file the run writes from the same settings.
    Input input(Lines({{"A", 7}, {"B", 9}}, Ramp(16)));
    const struct {
        const char *k, *p;
        bool separate;
        kvlineops::DataStackingSettings settings;
    } cases[] = {
        {"2", "3", false, {2, 3, false}},
        {"2", "3", true, {2, 3, true}},
        {" 3 ", "1", true, {3, 1, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.k) + " " + c.p + (c.separate ? " apart" : ""));
        std::string result;
        EXPECT_EQ(RunStacking(input.path, result,
                              [&](CDataStackingDlg& d) -> std::intptr_t {
                                  EXPECT_TRUE(StackWith(d, c.k, c.p, c.separate));
                                  return IDOK;
                              }),
                  1);
        const std::string bytes = Slurp(result);
        EXPECT_FALSE(bytes.empty());
        const std::string direct = kvtest::TestPath("direct.kvt");
        CKVFileUtil file;
        ASSERT_TRUE(kvlineops::OpenWholeSurvey(file, input.path, SVY_READ_ONLY, nullptr));
        EXPECT_EQ(kvlineops::RunDataStacking(file, c.settings, direct), KVToolStatus::Done);
        EXPECT_EQ(Slurp(direct), bytes);
    }
}

TEST(DataStacking, TheRunReportsItsStepsAndStopsWhenAsked)
{
    kvtest::SurveyFixture f = Lines({{"A", 12}}, Ramp(12));
    f.channels.push_back(Num("W", 0, Ramp(12, 5)));
    f.channels.push_back(lotest::Text("T", 2, std::vector<std::string>(12, "ab")));
    Input input(f);
    CKVFileUtil file;
    ASSERT_TRUE(kvlineops::OpenWholeSurvey(file, input.path, SVY_READ_ONLY, nullptr));
    const std::string result = kvtest::TestPath("stacked.kvt");
    // 0 before the first channel, the share done after each, 0 at the end: as the dialog's progress bar shows it.
    std::vector<int> steps;
    KVToolProgress progress;
    progress.step = [&](int percent) {
        steps.push_back(percent);
    };
    ASSERT_EQ(kvlineops::RunDataStacking(file, {2, 3, false}, result, progress), KVToolStatus::Done);
    EXPECT_EQ(steps, (std::vector<int>{0, 25, 50, 75, 100, 0}));

    // Stopped before the first channel or the last: no result is left, nothing is shown.
    for (int at : {1, 4}) {
        SCOPED_TRACE(at);
        int asked = 0;
        progress.cancel = [&] {
            return ++asked == at;
        };
        kvtest::Responder silent;
        EXPECT_EQ(kvlineops::RunDataStacking(file, {2, 3, false}, result, progress), KVToolStatus::Cancelled);
        EXPECT_FALSE(Exists(result));
    }

    // Settings the dialog never passes are refused without a word; stacks longer than the data with their message.
    kvtest::Responder r;
    for (const kvlineops::DataStackingSettings bad :
         {kvlineops::DataStackingSettings{0, 3, false}, kvlineops::DataStackingSettings{2, -1, true}})
        EXPECT_EQ(kvlineops::RunDataStacking(file, bad, result), KVToolStatus::Refused);
    r.ExpectContaining("longer than the data", IDOK);
    EXPECT_EQ(kvlineops::RunDataStacking(file, {7, 2, false}, result), KVToolStatus::Refused);
    EXPECT_TRUE(r.Done());
    EXPECT_FALSE(Exists(result));
}

TEST(DataStacking, EveryChannelTypeKeepsItsTypeAndTextTakesTheFirstTerm)
{
    // Pairs stacked (K = 2, P = 1): the mean of each pair, stored in the channel's own type.
    kvtest::SurveyFixture f;
    f.lines = {{"A", 6}, {"B", 4}};
    f.channels = {
        lotest::Text("NAME", 3, {"a0", "a1", "a2", "a3", "a4", "a5", "b0", "b1", "b2", "b3"}),
        Num("F", 0, {0.1, 0.2, 1.5, 2, M, M, 1e6, 3, 7, M}),
        Num("D", 1, {0.1, 0.2, 1.5, 2, M, M, 1e6, 3, 7, M}),
        Num("I", 2, {-3, -2, 3, 4, M, M, 2147483646, 2147483645, 5, M}),
        Num("L", 3, {-3, -2, 3, 4, M, 8, -7, -8, 5, 6}),
        Num("S", 5, {32766, 32765, -5, -6, M, M, -32767, -32766, 1, 2}),
    };
    Input input(f);
    for (bool separate : {true, false}) {
        SCOPED_TRACE(separate);
        std::string result;
        RunStacking(input.path, result, [&](CDataStackingDlg& d) -> std::intptr_t {
            EXPECT_TRUE(StackWith(d, "2", "1", separate));
            return IDOK;
        });
        // The data section holds every record the header declares, text channels included.
        {
            CKVFileUtil whole;
            EXPECT_TRUE(kvlineops::OpenWholeSurvey(whole, result, SVY_READ_ONLY, nullptr));
        }
        kvtest::SurveyReadBack r(result);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.f.GetChannelNumber(), 6);
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(r.f.GetChannelName(c), f.channels[static_cast<std::size_t>(c)].name);
            EXPECT_EQ(r.f.GetChannelDataType(c), f.channels[static_cast<std::size_t>(c)].dataType);
        }
        // Through the file or per line gives the same pairs here (even lines).
        EXPECT_EQ(r.Lines(), separate ? (std::vector<std::pair<std::string, long>>{{"A", 3}, {"B", 2}})
                                      : (std::vector<std::pair<std::string, long>>{{"LINE1", 5}}));
        EXPECT_EQ(r.Texts("NAME"), (std::vector<std::string>{"a0 ", "a2 ", "a4 ", "b0 ", "b2 "}));
        EXPECT_EQ(r.Numbers("F"),
                  (std::vector<double>{double(float(0.15000000000000002)), 1.75, M, double(float(500001.5)), 7}));
        EXPECT_EQ(r.Numbers("D"), (std::vector<double>{0.15000000000000002, 1.75, M, 500001.5, 7}));
        EXPECT_EQ(r.Numbers("I"), (std::vector<double>{-2, 3, M, 2147483645, 5}));
        EXPECT_EQ(r.Numbers("L"), (std::vector<double>{-2, 3, 8, -7, 5}));
        EXPECT_EQ(r.Numbers("S"), (std::vector<double>{32765, -5, M, -32766, 1}));
    }
}

TEST(DataStacking, ComputedValuesMeetTheRuleOfTheirType)
{
    // What a tool's computed doubles become in a new file's data section, read back raw and through the core.
    const std::vector<double> v = {0.1, M, 70000, -40000.7, 2.5e9, -2.9, 32767.5};
    const std::string path = kvtest::TestPath("converted.kvt");
    {
        CKVFileUtil out;
        ASSERT_TRUE(out.SetFileName(path, SVY_CREATE, nullptr));
        out.AddProfileToStructure("L", static_cast<long>(v.size()));
        for (auto [name, type] :
             {std::pair{"F", DT_FLOAT}, {"D", DT_DOUBLE}, {"I", DT_INT}, {"L", DT_LONG}, {"S", DT_SHORT}})
            out.AddChannelToStructure(name, "", type, RT_NUMERIC, 1, 0, DF_FIXED, 2, 0);
        out.AddChannelToStructure("T", "", DT_TEXT, RT_TEXT, 2, 0, DF_FIXED, 0, 0);
        ASSERT_TRUE(out.SaveProfileStructure() && out.SaveChannelStructure() && out.StartWriteData());
        for (int type : {DT_FLOAT, DT_DOUBLE, DT_INT, DT_LONG, DT_SHORT, DT_TEXT})
            ASSERT_TRUE(kvlineops::AppendConverted(out, type, v.data(), v.size()));
        // A text channel takes nothing from computed values: its records are written by the caller.
        ASSERT_TRUE(out.WriteHuge("ababababababab", 14));
        ASSERT_TRUE(out.EndWriteData());
        ASSERT_TRUE(out.CloseCurFile());
    }
    kvtest::SurveyReadBack r(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Numbers("F"),
              (std::vector<double>{double(0.1f), M, 70000, double(-40000.7f), 2.5e9, double(-2.9f), 32767.5}));
    EXPECT_EQ(r.Numbers("D"), v);
    for (const char* c : {"I", "L"})
        EXPECT_EQ(r.Numbers(c), (std::vector<double>{0, M, 70000, -40000, M, -2, 32767})) << c;
    EXPECT_EQ(r.Numbers("S"), (std::vector<double>{0, M, M, M, M, -2, M}));
    // The stored markers themselves: the int and long missing value, and 32767 for the short above its range.
    std::vector<short> shorts(v.size());
    ASSERT_EQ(r.f.ReadHuge(shorts.data(), shorts.size() * sizeof(short), 4, 0, 0), shorts.size() * sizeof(short));
    EXPECT_EQ(shorts, (std::vector<short>{0, 32767, 32767, 32767, 32767, -2, 32767}));
    for (int c : {2, 3}) {
        std::vector<std::int32_t> ints(v.size());
        ASSERT_EQ(r.f.ReadHuge(ints.data(), ints.size() * 4, c, 0, 0), ints.size() * 4);
        EXPECT_EQ(ints, (std::vector<std::int32_t>{0, 2147483647, 70000, -40000, 2147483647, -2, 32767})) << c;
    }
    EXPECT_EQ(r.Texts("T"), (std::vector<std::string>(7, "ab")));
}

TEST(DataStacking, StackNeedsWholePositiveNumbersAndAnInput)
{
    Input input(Lines({{"A", 13}}, Ramp(13)));
    const struct {
        const char *k, *p;
        bool enabled;
    } cases[] = {
        {"2", "3", true},           {"1", "1", true},
        {"0", "3", false},          {"3", "0", false},
        {"-2", "3", false},         {"2", "-3", false},
        {"", "3", false},           {"2.5", "3", false},
        {"x", "3", false},          {"99999999999", "3", false},
        {"2", "2147483648", false}, {" 4 ", "3", true},
    };
    std::string result = "untouched";
    EXPECT_EQ(RunStacking(input.path, result,
                          [&](CDataStackingDlg& d) -> std::intptr_t {
                              // Before anything is typed, and the buttons that need a result.
                              EXPECT_FALSE(d.GetDlgItem(IDC_DS_STACK)->IsWindowEnabled());
                              EXPECT_FALSE(d.GetDlgItem(IDC_DS_SAVE)->IsWindowEnabled());
                              EXPECT_FALSE(d.m_displayChannel.IsWindowEnabled());
                              // One line: the line mode is fixed.
                              EXPECT_FALSE(d.GetDlgItem(IDC_DS_SEPARATE_LINES)->IsWindowEnabled());
                              EXPECT_EQ(d.GetDlgItemText(IDC_DS_TOTAL_POINTS), "13");
                              EXPECT_EQ(d.GetDlgItemText(IDC_DS_LINES), "1");
                              EXPECT_EQ(d.GetDlgItemText(IDC_DS_START_POINT), "0");
                              EXPECT_EQ(d.m_startFiducial, 0);
                              for (const auto& c : cases) {
                                  SCOPED_TRACE(std::string(c.k) + " " + c.p);
                                  d.SetDlgItemText(IDC_DS_STACKS, c.k);
                                  d.SetDlgItemText(IDC_DS_SAMPLINGS, c.p);
                                  EXPECT_EQ(d.GetDlgItem(IDC_DS_STACK)->IsWindowEnabled() != FALSE, c.enabled);
                              }
                              return IDCANCEL;
                          }),
              0);
    EXPECT_EQ(result, "untouched");
    EXPECT_FALSE(Exists(input.path + "~"));
}

// The start fiducial is the fiducial channel's first value; a text channel or a missing first reading has none:
// the field stays empty, and a text channel leaves the plot without positions (none of the last numeric one's).
TEST(DataStacking, TheStartFiducialIsTheFirstValueOfTheFiducialChannel)
{
    kvtest::SurveyFixture f;
    f.lines = {{"A", 4}};
    f.channels = {kvtest::Text("Station", 4, {"S1", "S2", "S3", "S4"}), Num("FID", 1, {1000.5, 1001, 1001.5, 1002}),
                  Num("Late", 0, {M, 7, 8, 9}), Num("V", 1, {3, 4, 5, 6})};
    Input input(f);
    const struct {
        const char* fiducial;
        const char* shown;
        double firstX;
    } cases[] = {
        {"FID", "1000.5", 1000.5},
        {"Station", "", M},
        {"Late", "", M},
        {"FID", "1000.5", 1000.5},
    };
    std::string result;
    RunStacking(
        input.path, result,
        [&](CDataStackingDlg& d) -> std::intptr_t {
            // The first channel, a text channel, is the fiducial when the dialog opens.
            EXPECT_EQ(d.m_fiducial.GetLBText(d.m_fiducial.GetCurSel()), "Station");
            EXPECT_EQ(d.GetDlgItemText(IDC_DS_START_FIDUCIAL), "");
            EXPECT_EQ(d.m_view->GetPane(0)->GetX(0), M);
            for (const auto& c : cases) {
                SCOPED_TRACE(c.fiducial);
                Select(d.m_fiducial, c.fiducial);
                EXPECT_EQ(d.GetDlgItemText(IDC_DS_START_FIDUCIAL), c.shown);
                EXPECT_EQ(d.m_view->GetPane(0)->GetX(0), c.firstX);
                EXPECT_EQ(d.GetDlgItemText(IDC_DS_START_POINT), "0");
            }
            // Reading the fields back (the Stack button does) takes no number from the empty field.
            Select(d.m_fiducial, "Station");
            EXPECT_TRUE(StackWith(d, "2", "2", false));
            EXPECT_EQ(d.GetDlgItemText(IDC_DS_START_FIDUCIAL), "");
            return IDCANCEL;
        },
        IDNO);
}

TEST(DataStacking, BadInputIsRefusedAndNothingIsWritten)
{
    kvtest::SurveyFixture cut = Lines({{"A", 13}}, Ramp(13));
    cut.cutData = 20;
    const std::string garbage = kvtest::TestPath("notes.kvt");
    std::ofstream(garbage) << "just some text\nnot a survey\n";
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"not a survey file", garbage},
        {"a data section cut short", cut.Write(kvtest::TestPath("cut.kvt"))},
        {"no such file", kvtest::TestPath("absent.kvt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Slurp(c.path);
        std::string result = "untouched";
        kvtest::Responder r;
        r.Expect("File could not be open", IDOK);
        r.ExpectDialog<CDataStackingDlg>(IDD_DATA_STACKING, [&](CDataStackingDlg& d) -> std::intptr_t {
            EXPECT_EQ(d.m_fiducial.GetCount(), 0);
            d.SetDlgItemText(IDC_DS_STACKS, "2");
            d.SetDlgItemText(IDC_DS_SAMPLINGS, "3");
            EXPECT_FALSE(d.GetDlgItem(IDC_DS_STACK)->IsWindowEnabled());
            EXPECT_FALSE(d.Stack());
            return IDCANCEL;
        });
        EXPECT_EQ(StackData(c.path, &result, nullptr), 0);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(result, "untouched");
        EXPECT_FALSE(Exists(c.path + "~"));
        EXPECT_EQ(Slurp(c.path), before);
    }

    // Stacks longer than all of the data: no file without records.
    Input input(Lines({{"A", 6}, {"B", 7}}, Ramp(13)));
    for (auto [k, p, separate] : {std::tuple{"2000000000", "2", false}, {"8", "1", true}, {"14", "1", false}}) {
        SCOPED_TRACE(k);
        std::string result;
        RunStacking(input.path, result, [&](CDataStackingDlg& d) -> std::intptr_t {
            d.SetDlgItemText(IDC_DS_STACKS, k);
            d.SetDlgItemText(IDC_DS_SAMPLINGS, p);
            if (separate) kvtest::ClickItem(&d, IDC_DS_SEPARATE_LINES);
            kvtest::Responder says;
            says.ExpectContaining("longer than the data", IDOK);
            kvtest::ClickItem(&d, IDC_DS_STACK);
            EXPECT_TRUE(says.Done());
            EXPECT_FALSE(d.m_unsavedResult);
            return IDCANCEL;
        });
        EXPECT_FALSE(Exists(input.path + "~"));
    }
}

TEST(DataStacking, ClosingAsksToSaveAndDropsTheTildeFile)
{
    Input input(Lines({{"A", 13}}, Ramp(13)));
    const std::string inputBytes = Slurp(input.path);
    const std::string tilde = input.path + "~";
    const std::string saved = kvtest::TestPath("kept.kvt");
    const struct {
        const char* what;
        int answer;  // to "Would you like to save the result?"; 0: not asked
        bool closeBox;
        bool stack;
        std::intptr_t ending;  // IDCANCEL (Exit) or IDOK (Enter)
        int result;
        bool tildeStays, savedMade;
    } cases[] = {
        {"exit, no", IDNO, false, true, IDCANCEL, 0, false, false},
        {"close box, no", IDNO, true, true, IDCANCEL, 0, false, false},
        {"exit, yes", IDYES, false, true, IDCANCEL, 0, false, true},
        {"exit without a result", 0, false, false, IDCANCEL, 0, false, false},
        {"enter hands the tilde file back", 0, false, true, IDOK, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(saved.c_str());
        std::remove(tilde.c_str());
        std::string result = "untouched";
        kvtest::Responder r;
        r.ExpectDialog<CDataStackingDlg>(IDD_DATA_STACKING, [&](CDataStackingDlg& d) -> std::intptr_t {
            if (c.stack) {
                EXPECT_TRUE(StackWith(d, "2", "3", false));
            }
            EXPECT_EQ(Exists(tilde), c.stack);
            if (c.ending == IDOK) {
                d.GetDlgItem(IDC_DS_STACKS)->SetFocus();
                kvtest::PressKey(&d, VK_RETURN);
                EXPECT_TRUE(d.KVEnded());
                return IDOK;
            }
            if (c.closeBox) {
                d.SendMessage(WM_CLOSE);
                EXPECT_TRUE(d.KVEnded());
            }
            return IDCANCEL;
        });
        if (c.answer) r.Expect("Would you like to save the result?", c.answer);
        if (c.answer == IDYES) r.ExpectSaveFile(saved);
        EXPECT_EQ(StackData(input.path, &result, nullptr), c.result);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(result, c.result ? tilde : "untouched");
        EXPECT_EQ(Exists(tilde), c.tildeStays);
        EXPECT_EQ(Exists(saved), c.savedMade);
        if (c.savedMade) {
            kvtest::SurveyReadBack back(saved);
            EXPECT_EQ(back.Numbers("V"), (std::vector<double>{2.5, 3.5, 4.5, 8.5, 9.5, 10.5}));
        }
        EXPECT_EQ(Slurp(input.path), inputBytes);
    }
}

TEST(DataStacking, SaveResultsReplacesTheChosenFileInOneStep)
{
    Input input(Lines({{"A", 13}}, Ramp(13)));
    const std::string inputBytes = Slurp(input.path);
    const std::string tilde = input.path + "~";
    const std::string target = kvtest::TestPath("target.kvt");
    const std::string folder = kvtest::TestPath("a-folder.kvt");
    ::mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/inside.txt") << "x";

    std::string result;
    std::ofstream(target) << "an older file";
    const int answer = RunStacking(input.path, result, [&](CDataStackingDlg& d) -> std::intptr_t {
        // Save before a result: nothing happens.
        {
            kvtest::Responder says;
            says.ExpectSaveFile(target);
            says.ExpectContaining("already exists", IDYES);
            kvtest::ClickItem(&d, IDC_DS_SAVE);  // disabled: no dialog comes
            d.SaveResults();  // reached anyway: the save dialog, then nothing
            EXPECT_TRUE(says.Done());
            EXPECT_EQ(Slurp(target), "an older file");
        }
        EXPECT_TRUE(StackWith(d, "2", "3", false));
        EXPECT_TRUE(d.GetDlgItem(IDC_DS_SAVE)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_DS_STACK)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_DS_SEPARATE_LINES)->IsWindowEnabled());
        // The input itself is refused as the target.
        {
            kvtest::Responder says;
            says.ExpectSaveFile(input.path);
            says.ExpectContaining("already exists", IDYES);
            says.ExpectContaining("cannot be saved over the file being stacked", IDOK);
            kvtest::ClickItem(&d, IDC_DS_SAVE);
            EXPECT_TRUE(says.Done());
            EXPECT_EQ(Slurp(input.path), inputBytes);
            EXPECT_TRUE(Exists(tilde));
            EXPECT_TRUE(d.m_unsavedResult);
        }
        // A move that cannot be made: the chosen place and the result stay as they were.
        {
            kvtest::Responder says;
            says.ExpectSaveFile(folder);
            says.ExpectContaining("already exists", IDYES);
            says.Expect("File could not be saved", IDOK);
            kvtest::ClickItem(&d, IDC_DS_SAVE);
            EXPECT_TRUE(says.Done());
            EXPECT_TRUE(Exists(folder + "/inside.txt"));
            EXPECT_TRUE(Exists(tilde));
            EXPECT_EQ(d.m_resultPath, tilde);
            EXPECT_TRUE(d.m_unsavedResult);
            EXPECT_TRUE(d.m_result.IsFileOpen());
        }
        // Over an existing file: replaced by the result, which is open again under its new name.
        {
            kvtest::Responder says;
            says.ExpectSaveFile(target);
            says.ExpectContaining("already exists", IDYES);
            kvtest::ClickItem(&d, IDC_DS_SAVE);
            EXPECT_TRUE(says.Done());
            EXPECT_FALSE(Exists(tilde));
            EXPECT_EQ(d.m_resultPath, target);
            EXPECT_FALSE(d.m_unsavedResult);
            EXPECT_TRUE(d.m_result.IsFileOpen());
            EXPECT_EQ(d.m_result.GetKVFileName(), target);
        }
        return IDCANCEL;  // saved: no question, and the saved file stays
    });
    EXPECT_EQ(answer, 0);
    kvtest::SurveyReadBack back(target);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.Numbers("V"), (std::vector<double>{2.5, 3.5, 4.5, 8.5, 9.5, 10.5}));
    EXPECT_EQ(Slurp(input.path), inputBytes);
}

TEST(DataStacking, CompactAndExtendedStates)
{
    Input input(Lines({{"A", 6}, {"B", 7}}, Ramp(13)));
    std::string result;
    RunStacking(input.path, result, [&](CDataStackingDlg& d) -> std::intptr_t {
        CRect marker, window, full, client;
        d.GetDlgItem(IDC_DS_MARKER)->GetWindowRect(&marker);
        d.ScreenToClient(&marker);
        d.GetWindowRect(&window);
        d.GetClientRect(&client);
        // Opened compact: the dialog reaches the marker's right and bottom edges; the lower part is disabled.
        EXPECT_FALSE(d.IsExtended());
        EXPECT_EQ(client.right, marker.right);
        EXPECT_EQ(client.bottom, marker.bottom);
        EXPECT_FALSE(d.GetDlgItem(IDC_DS_MARKER)->IsWindowVisible());
        EXPECT_EQ(d.GetStyle() & WS_THICKFRAME, 0u);
        EXPECT_FALSE(d.IsGripShown());
        EXPECT_FALSE(d.GetDlgItem(IDC_DS_CURSOR)->IsWindowVisible());
        for (int id : {IDC_DS_LINE, IDC_DS_LINE_SPIN, IDC_DS_SEGMENT, IDC_DS_SEGMENT_SPIN, IDC_DS_SEGMENTS})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(d.m_view->IsWindowEnabled());
        for (int id :
             {IDC_DS_STACKS, IDC_DS_SAMPLINGS, IDC_DS_FIDUCIAL, IDC_DS_DISPLAY_DATA, IDC_DS_SEPARATE_LINES, IDCANCEL})
            EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;

        // Display Data: the whole dialog at its first size, resizable, the channel combo and the cursor text.
        kvtest::ClickItem(&d, IDC_DS_DISPLAY_DATA);
        EXPECT_TRUE(d.IsExtended());
        d.GetWindowRect(&full);
        d.GetClientRect(&client);
        CRect opened(0, 0, 330, 290);
        d.MapDialogRect(&opened);
        EXPECT_EQ(client.Width(), opened.Width());
        EXPECT_EQ(client.Height(), opened.Height());
        EXPECT_GT(full.Height(), window.Height());
        EXPECT_NE(d.GetStyle() & WS_THICKFRAME, 0u);
        EXPECT_TRUE(d.IsGripShown());
        EXPECT_TRUE(d.GetDlgItem(IDC_DS_CURSOR)->IsWindowVisible());
        EXPECT_TRUE(d.m_displayChannel.IsWindowEnabled());
        EXPECT_TRUE(d.m_view->IsWindowEnabled());
        // Lines through the file: no line to choose; one segment: no segment to choose.
        EXPECT_FALSE(d.m_line.IsWindowEnabled());
        EXPECT_FALSE(d.m_segment.IsWindowEnabled());
        kvtest::ClickItem(&d, IDC_DS_SEPARATE_LINES);
        EXPECT_TRUE(d.m_line.IsWindowEnabled());
        EXPECT_TRUE(d.m_lineSpin.IsWindowEnabled());

        // And back: the same compact size as before, the saved size kept for the next switch.
        kvtest::ClickItem(&d, IDC_DS_DISPLAY_DATA);
        CRect again;
        d.GetWindowRect(&again);
        EXPECT_EQ(again, window);
        EXPECT_FALSE(d.m_line.IsWindowEnabled());
        EXPECT_FALSE(d.m_displayChannel.IsWindowEnabled());
        kvtest::ClickItem(&d, IDC_DS_DISPLAY_DATA);
        d.GetWindowRect(&again);
        EXPECT_EQ(again, full);
        // Asking for the state it is in changes nothing.
        EXPECT_TRUE(d.Expand(TRUE));
        d.GetWindowRect(&again);
        EXPECT_EQ(again, full);
        return IDCANCEL;
    });
}

TEST(DataStacking, PlotShowsInputAndResultBySegmentAndLine)
{
    // 25 000 records: three display segments; three lines of their own fiducials.
    const int n = 25000;
    kvtest::SurveyFixture f;
    f.lines = {{"A", 20000}, {"B", 3000}, {"C", 2000}};
    std::vector<double> fid = Ramp(n, 0), v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i % 4;
    f.channels = {Num("X", 1, v), Num("Time_FID", 1, fid), Num("V", 0, v), lotest::Text("T", 2, {})};
    f.channels[3].texts.assign(static_cast<std::size_t>(n), "ab");
    Input input(f);
    std::string result;
    RunStacking(
        input.path, result,
        [&](CDataStackingDlg& d) -> std::intptr_t {
            // Channels in file order, the first one the fiducial.
            EXPECT_EQ(d.m_fiducial.GetCount(), 4);
            if (d.m_fiducial.GetCount() != 4) return IDCANCEL;
            EXPECT_EQ(d.m_fiducial.GetLBText(1), "Time_FID");
            EXPECT_EQ(d.m_fiducial.GetCurSel(), 0);
            // A change of fiducial shows its first value and keeps what was typed.
            d.SetDlgItemText(IDC_DS_STACKS, "5");
            d.SetDlgItemText(IDC_DS_SAMPLINGS, "6");
            Select(d.m_fiducial, "Time_FID");
            EXPECT_EQ(d.GetDlgItemText(IDC_DS_STACKS), "5");
            EXPECT_EQ(d.GetDlgItemText(IDC_DS_SAMPLINGS), "6");
            CStackDataView& view = *d.m_view;
            EXPECT_EQ(view.GetPane(0)->GetCount(), n);
            EXPECT_EQ(view.GetSegmentCount(), 3);
            kvtest::ClickItem(&d, IDC_DS_DISPLAY_DATA);
            // The segment list follows the view when the plot is loaded again.
            kvtest::ClickItem(&d, IDC_DS_SEPARATE_LINES);
            kvtest::ClickItem(&d, IDC_DS_SEPARATE_LINES);
            EXPECT_EQ(d.GetDlgItemText(IDC_DS_SEGMENTS), "3");
            EXPECT_EQ(d.m_segment.GetCount(), 3);
            EXPECT_TRUE(d.m_segment.IsWindowEnabled());
            double low, high;
            view.GetPane(0)->GetMarkedRange(low, high);
            EXPECT_EQ(low, 0);
            EXPECT_DOUBLE_EQ(high, 24999.0 / 3);
            d.m_segmentSpin.Press(+1);
            EXPECT_EQ(d.m_segment.GetCurSel(), 1);
            view.GetPane(0)->GetMarkedRange(low, high);
            EXPECT_DOUBLE_EQ(low, 24999.0 / 3);
            EXPECT_DOUBLE_EQ(high, 2 * 24999.0 / 3);
            d.m_segmentSpin.Press(+1);
            d.m_segmentSpin.Press(+1);
            EXPECT_EQ(d.m_segment.GetCurSel(), 2);
            // A text channel is not shown; a numeric one becomes pane 0's Y.
            Select(d.m_displayChannel, "T");
            EXPECT_EQ(view.GetPane(0)->GetYValues(), nullptr);
            Select(d.m_displayChannel, "V");
            EXPECT_NE(view.GetPane(0)->GetYValues(), nullptr);
            if (view.GetPane(0)->GetYValues()) {
                EXPECT_EQ(view.GetPane(0)->GetYValues()[3], 3);
            }

            // Stacked per line: the result is pane 1 over the chosen line.
            EXPECT_TRUE(StackWith(d, "2", "2", true));
            Select(d.m_line, "2");
            EXPECT_EQ(view.GetPane(0)->GetCount(), 3000);
            EXPECT_EQ(view.GetPane(0)->GetX(0), 20000);
            EXPECT_EQ(view.GetPane(1)->GetCount(), 1500);
            EXPECT_EQ(view.GetPane(1)->GetX(0), 20001);  // (20000 + 20002) / 2
            EXPECT_EQ(d.GetDlgItemText(IDC_DS_START_FIDUCIAL).substr(0, 5), "20000");
            d.m_lineSpin.Press(+1);
            EXPECT_EQ(d.m_line.GetCurSel(), 2);
            EXPECT_EQ(view.GetPane(0)->GetCount(), 2000);
            EXPECT_EQ(view.GetPane(1)->GetCount(), 1000);
            d.m_lineSpin.Press(+1);
            EXPECT_EQ(d.m_line.GetCurSel(), 2);
            EXPECT_NE(view.GetPane(1)->GetYValues(), nullptr);
            if (view.GetPane(1)->GetYValues()) {
                EXPECT_EQ(view.GetPane(1)->GetYValues()[0], 1);  // (0 + 2) / 2 at record 23000
            }

            // Stacking again with other numbers shows the new result.
            d.SetDlgItemText(IDC_DS_SAMPLINGS, "1");
            kvtest::ClickItem(&d, IDC_DS_STACK);
            EXPECT_EQ(view.GetPane(1)->GetCount(), 1000);
            d.SetDlgItemText(IDC_DS_STACKS, "4");
            kvtest::ClickItem(&d, IDC_DS_STACK);
            EXPECT_EQ(view.GetPane(1)->GetCount(), 500);
            return IDCANCEL;
        },
        IDNO);
}

TEST(DataStacking, CursorTextFollowsThePlot)
{
    Input input(Lines({{"A", 13}}, Ramp(13)));
    std::string result;
    RunStacking(input.path, result, [&](CDataStackingDlg& d) -> std::intptr_t {
        kvtest::ClickItem(&d, IDC_DS_DISPLAY_DATA);
        Select(d.m_displayChannel, "V");
        const double xy[2] = {1.5, -2};
        EXPECT_EQ(d.SendMessage(UM_STACK_CURSOR, 0, reinterpret_cast<LPARAM>(xy)), 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_DS_CURSOR), "x = 1.500000, y = -2.000000");
        d.SendMessage(UM_STACK_CURSOR, 0, 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_DS_CURSOR), "x = 1.500000, y = -2.000000");
        // A real move over the plot: pane 0's coordinates under the mouse (X 0..12, Y 1..13).
        const CRect r = d.m_view->GetPane(0)->GetPlotRect();
        QWidget* w = d.m_view->Widget();
        const QPointF at(r.left, r.bottom);
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        EXPECT_EQ(d.GetDlgItemText(IDC_DS_CURSOR), "x = 0.000000, y = 1.000000");
        return IDCANCEL;
    });
}

TEST(DataStacking, EntryResolvesByName)
{
    void* lib = dlopen(KV_LIB_LineOps, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto stack = reinterpret_cast<StackDataProc>(dlsym(lib, "StackData"));
    ASSERT_NE(stack, nullptr);
    Input input(Lines({{"A", 13}}, Ramp(13)));
    std::string result = "kept";
    {
        kvtest::Responder r;
        r.ExpectModal("dialog", IDD_DATA_STACKING, [](void*) -> std::intptr_t { return IDCANCEL; });
        EXPECT_EQ(stack(input.path, &result, nullptr), 0);
        EXPECT_TRUE(r.Done());
    }
    EXPECT_EQ(result, "kept");
    {
        // Enter at once: OK with nothing stacked hands back an empty path.
        kvtest::Responder r;
        r.ExpectModal("dialog", IDD_DATA_STACKING, [](void*) -> std::intptr_t { return IDOK; });
        EXPECT_EQ(stack(input.path, &result, nullptr), 1);
        EXPECT_TRUE(r.Done());
    }
    EXPECT_EQ(result, "");
    dlclose(lib);
}
