// Saving the filtered values from the filter dialog into the session: a new channel, then replacing, the survey
// file read back with Python's struct, the question before good values are lost, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ErrorInfoDlg.h"
#include "FilterDlg.h"
#include "FilterSave.h"
#include "FilterSettingsDlg.h"
#include "FilterToolIds.h"
#include "SaveFilteredDlg.h"
#include "filter_fixture.h"
#include "kv/testing/responder.h"
#include "kv/testing/survey_readback.h"
#include "kv/testing/ui_driver.h"

using namespace kvfilter;
using fttest::M;

namespace {

constexpr int kRows = 200;

std::vector<double> wave(int n, double phase)
{
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = 50.0 + 3.7 * std::sin(0.03 * i + phase) + 0.4 * std::sin(2.2 * i);
    return v;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two lines of 200 rows and a deleted line between them; "Mag" (double, nT) and "Count" (int). Row 100 of the
// first line is a deleted location. The session's current channel is "Count".
struct SaveRun {
    SaveRun()
        : o(fttest::Survey({{"L1", kRows}, {"GONE", 5}, {"L3", kRows}}, [] {
              std::vector<double> mag = wave(kRows, 0.0), other = wave(kRows, 1.0);
              mag.insert(mag.end(), 5, 7.0);
              mag.insert(mag.end(), other.begin(), other.end());
              kvtest::FixtureChannel m = fttest::Numeric("Mag", mag);
              m.units = "nT";
              std::vector<double> counts(mag.size());
              for (std::size_t k = 0; k < counts.size(); ++k) counts[k] = static_cast<double>(k % 13);
              return std::vector<kvtest::FixtureChannel>{m, fttest::Numeric("Count", counts, 2)};
          }()))
    {
        o.s.MarkProfileRealIndex(1, 1);
        o.s.MarkLocation(0, 100, 1);
        o.s.SetCurrentChannel(1);
        before = kvtest::SessionValues(o.s, 0);
    }
    ~SaveRun() { o.s.changed = FALSE; }
    int Run(std::function<std::intptr_t(CFilterDlg&)> body)
    {
        r.ExpectDialog<CFilterDlg>(IDD_FILTER, std::move(body));
        CFilterDlg dlg;
        dlg.m_session = &o.s;
        return dlg.DoModal();
    }
    // A low pass over rows 11 .. 190 of both lines with segments of 64.
    void LowPass(CFilterDlg& d)
    {
        r.ExpectDialog<CFilterSettingsDlg>(IDD_FILTER_SETTINGS, [](CFilterSettingsDlg& s) -> std::intptr_t {
            s.SetDlgItemText(IDC_FS_FREQUENCY, "0.1");
            return IDOK;
        });
        // The segments over the deleted location are listed.
        r.ExpectDialog<CErrorInfoDlg>(IDD_ERROR_INFO, [](CErrorInfoDlg&) -> std::intptr_t { return IDCANCEL; });
        kvtest::ClickItem(&d, IDC_FT_RUN);
        EXPECT_TRUE(KVPumpUntil([&] { return d.m_ended != FALSE; }, 30000));
        EXPECT_TRUE(d.m_filteredReady);
    }
    // The session's offset in the whole channel of row k of line l.
    static std::size_t At(int line, int row) { return static_cast<std::size_t>(line == 0 ? row : kRows + 5 + row); }
    fttest::Opened o;
    kvtest::Responder r;
    std::vector<double> before;
};

void typeIn(CWnd& d, int id, const std::string& value)
{
    d.SetDlgItemText(id, value);
    d.GetDlgItem(id)->KVNotifyParent(EN_KILLFOCUS);
}

void selectRows(CFilterDlg& d)
{
    d.CheckDlgButton(IDC_FT_SELECT_ALL, 0);
    d.GetDlgItem(IDC_FT_SELECT_ALL)->KVNotifyParent(BN_CLICKED);
    typeIn(d, IDC_FT_FROM, "11");
    typeIn(d, IDC_FT_TO, "190");
    typeIn(d, IDC_FT_FFT_LENGTH, "64");
}

}  // namespace

// The channel picked in the line grid, a low pass, a save into a new channel: the values are the temporary file's
// bit for bit (in the session and in the saved file as struct reads it), numpy's within 1e-6 of the amplitude,
// missing outside the selections; the second save proposes replacing the new channel, and replacing the source
// asks before rows that could not be filtered lose their values.
TEST(FilterSave, NewChannelThenReplaceThroughTheDialog)
{
    SaveRun run;
    std::vector<double> temp[3];
    std::int32_t replaceCount = 0;
    std::vector<double> magAfterYes;
    run.Run([&](CFilterDlg& d) -> std::intptr_t {
        // The current channel is "Count"; a click on the heading of column A picks "Mag".
        EXPECT_EQ(d.m_model.channel, 1);
        RECT cell{};
        EXPECT_TRUE(d.m_lineGrid->m_grid->GetCellRect(0, 1, &cell));
        kvtest::ClickAt(d.m_lineGrid->m_grid.get(), CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        EXPECT_EQ(d.m_model.channel, 0);
        EXPECT_EQ(d.m_lineGrid->m_state.channel, 0);
        selectRows(d);
        run.LowPass(d);
        replaceCount = d.m_model.selections[2].replaceCount;
        for (int line : {0, 2}) temp[line] = fttest::FileValues(d.m_chain->FilteredFile(), 0, line);

        // The first save proposes a new channel "Filtered_Data" in Mag's units.
        run.r.ExpectDialog<CSaveFilteredDlg>(IDD_SAVE_FILTERED, [](CSaveFilteredDlg& s) -> std::intptr_t {
            EXPECT_EQ(s.m_mode, 0);
            std::string name, units;
            s.GetDlgItemText(IDC_SF_NAME, name);
            s.GetDlgItemText(IDC_SF_UNITS, units);
            EXPECT_EQ(name, "Filtered_Data");
            EXPECT_EQ(units, "nT");
            EXPECT_FALSE(s.GetDlgItem(IDC_SF_CHANNELS)->IsWindowEnabled());
            EXPECT_EQ(s.m_channels.GetCount(), 2);
            EXPECT_EQ(s.m_channels.GetCurSel(), 0);
            return IDOK;
        });
        std::vector<std::string> steps;
        d.m_progressWatch = [&](const std::string& t) {
            steps.push_back(t);
        };
        kvtest::ClickItem(&d, IDC_FT_SAVE);
        d.m_progressWatch = nullptr;
        EXPECT_EQ(steps.front(), "Save filtered data.");
        EXPECT_EQ(steps[1], "0 %");
        EXPECT_EQ(steps.back(), "100 %");
        EXPECT_EQ(run.o.s.GetChannelNumber(), 3);
        EXPECT_FALSE(d.GetDlgItem(IDC_FT_SAVE)->IsWindowEnabled());
        EXPECT_EQ(d.m_model.channelNames.back(), run.o.s.GetChannelFullName(2));
        EXPECT_EQ(d.m_timeChannels.GetCount(), 4);
        EXPECT_EQ(d.m_lineGrid->m_columnCount, 4);

        // Run again: the save proposes replacing the channel it made; replace "Mag" instead and keep its values
        // where the run could not filter.
        run.LowPass(d);
        const std::int64_t lost = UnfilteredRows(run.o.s, d.m_ranSettings, d.m_chain->FilteredFile());
        EXPECT_GT(lost, 0);  // the segments over the deleted location
        run.r.ExpectDialog<CSaveFilteredDlg>(IDD_SAVE_FILTERED, [](CSaveFilteredDlg& s) -> std::intptr_t {
            EXPECT_EQ(s.m_mode, 1);
            EXPECT_EQ(s.m_channels.GetCurSel(), 2);
            EXPECT_TRUE(s.GetDlgItem(IDC_SF_CHANNELS)->IsWindowEnabled());
            s.m_channels.SetCurSel(0);
            return IDOK;
        });
        run.r.Expect(std::to_string(lost) +
                         " of the selected rows could not be filtered.\nKeep the channel's present values there?",
                     IDYES);
        kvtest::ClickItem(&d, IDC_FT_SAVE);
        magAfterYes = kvtest::SessionValues(run.o.s, 0);

        // Once more over "Mag", answering No: the rows that could not be filtered become missing.
        run.LowPass(d);
        const std::vector<double> again = fttest::FileValues(d.m_chain->FilteredFile(), 0, 0);
        const std::int64_t lostAgain = UnfilteredRows(run.o.s, d.m_ranSettings, d.m_chain->FilteredFile());
        run.r.ExpectDialog<CSaveFilteredDlg>(IDD_SAVE_FILTERED, [](CSaveFilteredDlg& s) -> std::intptr_t {
            s.m_channels.SetCurSel(0);
            return IDOK;
        });
        run.r.Expect(std::to_string(lostAgain) +
                         " of the selected rows could not be filtered.\nKeep the channel's present values there?",
                     IDNO);
        kvtest::ClickItem(&d, IDC_FT_SAVE);
        const std::vector<double> magNo = kvtest::SessionValues(run.o.s, 0);
        for (int row = 10; row <= 189; ++row)
            if (row != 100) EXPECT_TRUE(sameBits(magNo[row], again[row])) << row;
        EXPECT_TRUE(sameBits(magNo[100], magAfterYes[100]));
        EXPECT_EQ(std::count(magNo.begin(), magNo.begin() + kRows, M), lostAgain);
        return IDCANCEL;
    });
    ASSERT_TRUE(run.r.Done());

    CFileSession& s = run.o.s;
    const std::vector<double> created = kvtest::SessionValues(s, 2), &mag = magAfterYes;
    const std::vector<double> x3(run.before.begin() + run.At(2, 0), run.before.begin() + run.At(2, kRows));
    const std::vector<double> ref =
        fttest::Oracle("scheme",
                       "{\"kind\": \"low\", \"cut\": 0.1, \"order\": 4, \"N\": 64, \"r\": " +
                           std::to_string(replaceCount) + ", \"a\": 10, \"b\": 189, \"dt\": 1.0}",
                       x3);
    const std::size_t points = ref.size() - kRows;
    for (int line : {0, 2}) {
        ASSERT_EQ(temp[line].size(), static_cast<std::size_t>(kRows));
        for (int row = 0; row < kRows; ++row) {
            SCOPED_TRACE("line " + std::to_string(line) + " row " + std::to_string(row));
            const std::size_t at = run.At(line, row);
            const bool selected = row >= 10 && row <= 189;
            const bool deleted = line == 0 && row == 100;
            const double t = temp[line][row];
            // The new channel: the filtered doubles as they are, missing elsewhere.
            if (!selected || deleted)
                EXPECT_EQ(created[at], M);
            else
                EXPECT_TRUE(sameBits(created[at], t)) << created[at] << " " << t;
            // "Mag" replaced: only filtered rows of the selection change; the deleted one and those that could not
            // be filtered keep their values.
            if (!selected || deleted || t == M)
                EXPECT_TRUE(sameBits(mag[at], run.before[at]));
            else
                EXPECT_TRUE(sameBits(mag[at], t));
            if (line == 2 && selected) EXPECT_NEAR(t, ref[points + row], 1e-6 * 3.7);
        }
    }
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(created[kRows + row], M);
        EXPECT_EQ(mag[kRows + row], 7.0);
    }

    // The session saved: the file's new channel, read with struct, holds the same doubles (deleted lines and
    // locations are not written to the file).
    ASSERT_EQ(s.SaveFile(nullptr), 1);
    kvtest::SurveyReadBack back(run.o.path);
    ASSERT_TRUE(back.ok);
    const int channel = back.Channel("Filtered_Data");
    ASSERT_EQ(channel, 2);
    ASSERT_EQ(back.Lines().size(), 2u);
    for (int line : {0, 1}) {
        const long n = back.Lines()[line].second;
        const std::vector<double> read = fttest::Oracle("readback",
                                                        "{\"path\": \"" + run.o.path + "\", \"offset\": " +
                                                            std::to_string(back.f.GetOffset(channel, line, 0)) +
                                                            ", \"count\": " + std::to_string(n) + "}",
                                                        {0.0});
        std::vector<double> want;
        const int source = line == 0 ? 0 : 2;
        for (int row = 0; row < kRows; ++row)
            if (!(source == 0 && row == 100)) want.push_back(created[run.At(source, row)]);
        ASSERT_EQ(read.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(sameBits(read[k], want[k])) << line << " " << k;
    }
}

// "No" to the question: the rows that could not be filtered take missing values; an integer target takes the
// truncated values and its missing marker.
TEST(FilterSave, ReplacingWithoutKeepingAndIntoAnIntegerChannel)
{
    SaveRun run;
    CFilterModel m;
    ASSERT_TRUE(m.Load(run.o.s));
    m.SetSelectAll(false);
    m.SetRows(11, 190);
    ASSERT_EQ(m.TypeFftLength(64), "");
    FilterParameters low;
    low.lowCut = 0.1f;
    CFilterChain chain(run.o.s, fttest::SettingsOf(m, low, 0));
    ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
    const FilterSettings settings = fttest::SettingsOf(m, low, 0);
    const std::vector<double> t0 = fttest::FileValues(chain.FilteredFile(), 0, 0);
    const std::vector<double> counts = kvtest::SessionValues(run.o.s, 1);

    for (int target : {0, 1}) {
        SCOPED_TRACE(target);
        SaveSettings save;
        save.mode = 1;
        save.channel = target;
        save.keepPresent = false;
        const SaveResult r = SaveFiltered(run.o.s, settings, chain.FilteredFile(), save);
        ASSERT_EQ(r.status, KVToolStatus::Done);
        EXPECT_FALSE(r.created);
        const std::vector<double> after = kvtest::SessionValues(run.o.s, target);
        for (int row = 0; row < kRows; ++row) {
            const bool written = row >= 10 && row <= 189 && row != 100;
            const double was = target == 0 ? run.before[row] : counts[row];
            const double want = !written ? was : t0[row] == M ? M : target == 0 ? t0[row] : std::trunc(t0[row]);
            EXPECT_EQ(after[row], want) << row;
        }
    }
    EXPECT_EQ(FilteredLines(settings), (std::vector<int>{0, 2}));
}

TEST(FilterSave, RefusalsLeaveTheSessionAsItWas)
{
    // The save dialog's refusals, in one run: each message, and the dialog stays.
    {
        kvtest::Responder r;
        r.ExpectDialog<CSaveFilteredDlg>(IDD_SAVE_FILTERED, [&](CSaveFilteredDlg& d) -> std::intptr_t {
            struct Case {
                int mode;
                const char *name, *units;
                const char* message;
            };
            const Case cases[] = {
                {0, "", "nT", "Please enter channel name."},
                {0, "a,b", "nT",
                 "\"a,b\" cannot be used as a channel name: names may not contain a comma or a line break."},
                {0, "a\nb", "nT",
                 "\"a\nb\" cannot be used as a channel name: names may not contain a comma or a line break."},
                {0, "ab", "n,T",
                 "\"n,T\" cannot be used as the data unit: units may not contain a comma or a line break."},
                {0, "ab", "n\rT",
                 "\"n\rT\" cannot be used as the data unit: units may not contain a comma or a line break."},
                {1, "ab", "nT", "Please select an existing channel."},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.message);
                d.CheckRadioButton(IDC_SF_NEW, IDC_SF_REPLACE, c.mode == 0 ? IDC_SF_NEW : IDC_SF_REPLACE);
                d.SetDlgItemText(IDC_SF_NAME, c.name);
                d.SetDlgItemText(IDC_SF_UNITS, c.units);
                d.m_channels.SetCurSel(-1);
                r.Expect(c.message, IDOK);
                kvtest::ClickItem(&d, IDOK);
                EXPECT_TRUE(d.m_hWnd != nullptr);
            }
            EXPECT_TRUE(r.Done());
            return IDCANCEL;
        });
        CSaveFilteredDlg dlg;
        dlg.m_channelNames = {"", "Mag (nT)", "Count"};
        dlg.m_mode = 0;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(r.Done());
    }

    // The save itself: no filtered file, a read-only session, an absent target.
    FilterParameters mean;
    mean.kind = FilterKind::Mean;
    mean.halfWidth = 1;
    SaveRun run;
    kvtest::Responder r;
    CFilterModel m;
    ASSERT_TRUE(m.Load(run.o.s));
    m.SetFilter(FilterKind::Mean);
    const FilterSettings settings = fttest::SettingsOf(m, mean, 0);
    run.o.s.changed = FALSE;
    SaveSettings save;
    save.name = "F";
    r.Expect("There are no filtered data to save. Please run the filter again.", IDOK);
    EXPECT_EQ(SaveFiltered(run.o.s, settings, nullptr, save).status, KVToolStatus::Refused);
    EXPECT_EQ(run.o.s.GetChannelNumber(), 2);
    CFilterChain chain(run.o.s, settings);
    ASSERT_EQ(RunFilter(chain), KVToolStatus::Done);
    save.mode = 1;
    for (int target : {-1, 2, 99}) {
        save.channel = target;
        r.Expect("Please select an existing channel.", IDOK);
        EXPECT_EQ(SaveFiltered(run.o.s, settings, chain.FilteredFile(), save).status, KVToolStatus::Refused);
    }
    EXPECT_EQ(kvtest::SessionValues(run.o.s, 0), run.before);
    EXPECT_FALSE(run.o.s.IsFileChanged());
    EXPECT_TRUE(r.Done());

    fttest::Opened readOnly(fttest::Survey({{"L1", 64}}, {fttest::Numeric("V", wave(64, 0))}), true, "ro.kvt");
    CFilterModel rm;
    ASSERT_TRUE(rm.Load(readOnly.s));
    rm.SetFilter(FilterKind::Mean);
    const FilterSettings rs = fttest::SettingsOf(rm, mean, 0);
    CFilterChain rc(readOnly.s, rs);
    ASSERT_EQ(RunFilter(rc), KVToolStatus::Done);
    save.mode = 0;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(SaveFiltered(readOnly.s, rs, rc.FilteredFile(), save).status, KVToolStatus::Refused);
    EXPECT_EQ(readOnly.s.GetChannelNumber(), 1);
    EXPECT_TRUE(r.Done());
}
