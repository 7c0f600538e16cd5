// Drift correction: the loops of station sequences, the drift of the worked example, of random surveys against
// the numpy script of the loop rules, of a survey with a known linear drift; the dialog's lists, labels and
// refusals, and the mended cases (loops without time, missing values, unchecked channels).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "DriftCorrectionDlg.h"
#include "DriftLoops.h"
#include "kv/lineops/LineOps.h"
#include "oracle.h"
#include "tool_fixture.h"

using lotest::M;
using lotest::Numeric;

namespace {

// "(first,last)[inner...]" of every loop, top loops in order.
std::string describe(const kvlineops::DriftLoops& all)
{
    // Walks the loop tree with an explicit stack, so the depth of nesting costs no call stack. The
    // size of open is the number of "[" written and not yet closed; the ids it holds are never
    // read.
    std::string out;
    std::vector<std::pair<int, int>> work;  // (loop, depth) in pre-order, without recursion
    // The stack gives back the last entry first, so loops are pushed in reverse, here and for the
    // inner ones, to be written in order.
    for (auto it = all.top.rbegin(); it != all.top.rend(); ++it) work.push_back({*it, 0});
    std::vector<int> open;
    while (!work.empty()) {
        auto [id, depth] = work.back();
        work.pop_back();
        // A loop at depth d stands inside exactly d open brackets, so any beyond that belong to
        // finished parents. In "(0,4)[(1,3)](4,5)", reaching (4,5) at depth 0 with one bracket
        // open writes the "]" first.
        while (static_cast<int>(open.size()) > depth) {
            out += "]";
            open.pop_back();
        }
        const kvlineops::DriftLoop& l = all.loops[static_cast<std::size_t>(id)];
        out += "(" + std::to_string(l.first) + "," + std::to_string(l.last) + ")";
        if (!l.inner.empty()) {
            out += "[";
            open.push_back(id);
            for (auto it = l.inner.rbegin(); it != l.inner.rend(); ++it) work.push_back({*it, depth + 1});
        }
    }
    // The last loop has no successor to close its parents: after (2,3) in "(0,5)[(1,4)[(2,3)]]"
    // two brackets are still open.
    while (!open.empty()) {
        out += "]";
        open.pop_back();
    }
    return out;
}

// Each character is the station of one record, and every record counts as usable, so the indexes
// in the result are positions in the string.
kvlineops::DriftLoops loopsOf(const std::string& stations)
{
    std::vector<std::string> ids;
    for (char c : stations) ids.push_back(std::string(1, c));
    return kvlineops::BuildDriftLoops(kvlineops::StationIndex::FromText(ids, std::vector<char>(ids.size(), 1)));
}

// What a test enters in the dialog, with channels given by name. A name that no list holds, such
// as "", leaves that list with nothing selected, which is how the refusal cases are built. The
// defaults fit the channels of survey().
struct DriftChoice {
    std::string data = "Grav", reference = "Time", station = "Stn", date;  // empty date: "Time && Date" off
    bool overwrite = false;
    std::string result = "DriftCorr";
    std::vector<std::string> messages;  // refusals expected at OK, in order; then Cancel
};

// Runs the tool with the dialog filled in from c and returns the tool's own result: 1 after OK, 0
// when refusals were expected and the dialog was cancelled. The channel argument is only the
// current channel; the data list is set explicitly afterwards, so 0, the text channel, does no
// harm.
int runDrift(CFileSession& s, const DriftChoice& c, int channel = 0)
{
    kvtest::Responder r;
    r.ExpectDialog<CDriftCorrectionDlg>(IDD_DRIFT_CORRECTION, [&](CDriftCorrectionDlg& d) -> std::intptr_t {
        auto pick = [](CComboBox& combo, const std::string& name) {
            combo.SetCurSel(combo.FindStringExact(-1, name));
        };
        pick(d.m_dataCombo, c.data);
        pick(d.m_referenceCombo, c.reference);
        pick(d.m_stationCombo, c.station);
        // The option is on when the dialog opens, so a click turns it off. A date that is not
        // empty but names no channel keeps it on with nothing selected.
        if (c.date.empty())
            kvtest::ClickItem(&d, IDC_DC_TIME_DATE);
        else
            pick(d.m_dateCombo, c.date);
        // Overwriting takes its target from the list of existing channels, a new channel takes its
        // name from the edit field. The click has to come first, as it switches between the two.
        if (c.overwrite) {
            kvtest::ClickItem(&d, IDC_DC_OVERWRITE);
            pick(d.m_resultCombo, c.result);
        } else {
            d.SetDlgItemText(IDC_DC_NAME, c.result);
        }
        // Every refusal gets a responder of its own, so the expected text is tied to this one
        // click on OK. The dialog must still be open afterwards, or the next click would have
        // nothing to act on.
        for (const std::string& m : c.messages) {
            kvtest::Responder inner;
            inner.ExpectContaining(m, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_FALSE(d.KVEnded()) << m;
        }
        // With refusals expected the dialog ends by Cancel, so the caller can check that nothing
        // was written.
        return c.messages.empty() ? IDOK : IDCANCEL;
    });
    return DriftCorrection(&s, 0, channel, nullptr);
}

// The order is fixed: Stn is channel 0, Time 1 and Grav 2, so the first channel added by a test or
// by the tool is 3. Without lines, all records form one line L1; given lines must add up to the
// number of records.
kvtest::SurveyFixture survey(const std::vector<std::string>& stations, const std::vector<double>& time,
                             const std::vector<double>& grav, std::vector<kvtest::FixtureLine> lines = {})
{
    kvtest::SurveyFixture f;
    f.lines = lines.empty() ? std::vector<kvtest::FixtureLine>{{"L1", static_cast<long>(stations.size())}} : lines;
    f.channels = {lotest::Text("Stn", 4, stations), Numeric("Time", 1, time, "h"), Numeric("Grav", 1, grav, "mGal")};
    return f;
}

// Sends the same readings to the reference script and returns its drift, one value per record. The
// ids must already be JSON text. A wrong count is reported with the whole answer but does not stop
// the test, so the size needs checking before the values are indexed.
std::vector<double> oracleDrift(const std::string& ids, const std::vector<double>& data,
                                const std::vector<double>& time)
{
    const std::string answer = lotest::RunOracle("{\"tool\":\"drift\",\"ids\":" + ids +
                                                 ",\"data\":" + lotest::JsonNumbers(data) +
                                                 ",\"time\":" + lotest::JsonNumbers(time) + "}");
    std::vector<double> out = lotest::JsonArray(answer, "drift");
    EXPECT_EQ(out.size(), data.size()) << answer;
    return out;
}

}  // namespace

TEST(DriftLoops, StationSequencesGiveTheirLoops)
{
    // A reading pairs with the next reading of its station. In ABCBAADA, A stands at 0, 4, 5 and 7
    // and gives the chain (0,4)(4,5)(5,7); loops that share only an end lie side by side. B at 1
    // and 3 falls inside (0,4) and is nested there.
    const struct {
        const char* stations;
        const char* loops;
    } cases[] = {
        {"ABCBAADA", "(0,4)[(1,3)](4,5)(5,7)"},
        {"ABCBDBA", "(0,6)[(1,3)(3,5)]"},
        {"AXAYA", "(0,2)(2,4)"},
        {"AAAA", "(0,1)(1,2)(2,3)"},
        {"ABCD", ""},
        {"A", ""},
        {"", ""},
        {"ABCCBA", "(0,5)[(1,4)[(2,3)]]"},
        {"ABAB", "(0,2)"},  // B at 1 finds its next reading only outside (0,2)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stations);
        EXPECT_EQ(describe(loopsOf(c.stations)), c.loops);
    }
}

TEST(DriftLoops, NumericStationsMatchWithinAThousandth)
{
    // The difference decides, not the rounded value: 1.0 and 1.0009 match, 1.0 and 1.0011 do not.
    // 0.9995 and 1.0004 are 0.0009 apart though cutting them to thousandths gives 0.999 and 1.000,
    // so comparing cut values would lose that loop.
    const struct {
        std::vector<double> ids;
        const char* loops;
    } cases[] = {
        {{1.0, 2.0, 1.0009}, "(0,2)"},
        {{1.0, 2.0, 1.0011}, ""},
        {{0.9995, 2.0, 1.0004}, "(0,2)"},  // neighbouring thousandths
        {{-0.0004, 7, 0.0004}, "(0,2)"},
        {{5, 5.0005, 5.001}, "(0,1)(1,2)"},  // not transitive: each with the next
        {{M, 3, M}, ""},  // missing IDs are no station
    };
    for (const auto& c : cases) {
        std::vector<char> usable(c.ids.size(), 1);
        // Unusable records are masked out before the loops are built. Two missing IDs hold the
        // same number and would otherwise pass for one station read twice.
        for (std::size_t k = 0; k < c.ids.size(); ++k) usable[k] = std::fabs(c.ids[k] - M) > 1e-5;
        EXPECT_EQ(describe(kvlineops::BuildDriftLoops(kvlineops::StationIndex::FromNumbers(c.ids, usable))), c.loops);
    }
}

TEST(DriftLoops, ThousandsDeepAndLongChains)
{
    // 0 1 2 ... 4999 4999 ... 2 1 0: loops nested 5000 deep; a known linear drift comes out exactly.
    const long depth = 5000, n = 2 * depth;
    std::vector<double> ids(static_cast<std::size_t>(n)), data(static_cast<std::size_t>(n)),
        step(static_cast<std::size_t>(n), 0.25);
    // Record k and its mirror n - 1 - k get the same station, so each loop encloses the next, down
    // to the neighbours 4999 and 5000.
    for (long k = 0; k < depth; ++k)
        ids[static_cast<std::size_t>(k)] = ids[static_cast<std::size_t>(n - 1 - k)] = static_cast<double>(k);
    const double r = 0.002;
    // Both readings of a station share the term 100 + id, which cancels in their difference and
    // leaves only the drift of 0.0005 per record.
    for (long k = 0; k < n; ++k)
        data[static_cast<std::size_t>(k)] = 100 + ids[static_cast<std::size_t>(k)] + r * 0.25 * k;
    kvlineops::DriftLoops loops = kvlineops::BuildDriftLoops(
        kvlineops::StationIndex::FromNumbers(ids, std::vector<char>(ids.size(), 1)));
    EXPECT_EQ(loops.loops.size(), static_cast<std::size_t>(depth));
    ASSERT_EQ(loops.top.size(), 1u);
    const std::vector<double> d = kvlineops::CumulativeDrift(loops, data, step);
    // The result is the correction to add, so its sign is opposite to the drift: the readings have
    // risen by 4.9995 at the last record, and -4.9995 is expected there.
    for (long k = 0; k < n; ++k) EXPECT_NEAR(d[static_cast<std::size_t>(k)], -r * 0.25 * k, 1e-9) << k;

    // One station read over and over: a chain of loops.
    kvlineops::DriftLoops chain = kvlineops::BuildDriftLoops(
        kvlineops::StationIndex::FromText(std::vector<std::string>(20000, "S"), std::vector<char>(20000, 1)));
    // Each of the 20000 readings pairs with the next one, and as the loops share only their ends,
    // none is nested.
    EXPECT_EQ(chain.top.size(), 19999u);
}

TEST(DriftCorrection, WorkedExampleIntoANewChannel)
{
    lotest::Opened o(survey({"A", "B", "A"}, {0, 1, 2}, {10.0, 10.5, 10.2}));
    EXPECT_EQ(runDrift(o.s, {}), 1);
    const int result = kvtest::SessionChannel(o.s, "DriftCorr");
    // The new channel comes after Stn, Time and Grav, is shown last and takes its units from the
    // data channel.
    ASSERT_EQ(result, 3);
    EXPECT_EQ(o.s.GetColumnDataType(result), DT_DOUBLE);
    EXPECT_EQ(o.s.GetChannelUnits(result), "mGal");
    EXPECT_EQ(o.s.GetDisplayChanIndex(result), 3);
    const std::vector<double> d = lotest::Values(o.s, result);
    ASSERT_EQ(d.size(), 3u);
    // The first reading of the loop is the zero point. A rises by 0.2 in two hours, so the
    // correction is -0.1 per hour: -0.1 at B and -0.2 at the closing A.
    EXPECT_EQ(d[0], 0.0);
    EXPECT_NEAR(d[1], -0.1, 1e-12);
    EXPECT_NEAR(d[2], -0.2, 1e-12);
    // Stored as computed: rate (10.0 - 10.2) / 2 over one hour.
    EXPECT_TRUE(lotest::SameBits(d[1], (10.0 - 10.2) / 2.0));
    EXPECT_TRUE(o.s.IsFileChanged());
}

TEST(DriftCorrection, RandomSurveysMatchTheReference)
{
    // The fixed seed repeats the same surveys on every run with the same standard library, so a
    // failing round can be run again.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const int n = 150 + round * 40;
        // Three to six stations share 150 to 270 records, so stations recur often and their loops
        // nest, chain and cross.
        std::uniform_int_distribution<int> pickStation(0, 2 + round);
        std::normal_distribution<double> noise(0.0, 0.05);
        std::uniform_real_distribution<double> gap(0.01, 0.4);
        std::vector<std::string> ids;
        std::vector<double> time, grav, numericIds;
        double t = 8.0;
        for (int k = 0; k < n; ++k) {
            const int s = pickStation(rng);
            ids.push_back(std::string(1, static_cast<char>('A' + s)));
            // The numbers of one station vary by up to 0.0002, within the matching tolerance,
            // while different stations are 1 apart.
            numericIds.push_back(100 + s + 0.0001 * (k % 3));
            time.push_back(t += gap(rng));
            grav.push_back(980000 + 3.5 * s + 0.01 * t + noise(rng));
        }
        // Missing readings in a few places; the rules of the reference leave them out the same way.
        if (round % 2 == 1) {
            // Both forms of the station ID are blanked at the same record, so the text run and the
            // number run must still agree.
            ids[10] = "";
            numericIds[10] = M;
            grav[20] = M;
            time[30] = M;
        }
        const std::vector<double> want = oracleDrift(lotest::JsonTexts(ids), grav, time);

        kvtest::SurveyFixture f = survey(ids, time, grav);
        f.channels.push_back(Numeric("StnNo", 1, numericIds));
        lotest::Opened o(f);
        EXPECT_EQ(runDrift(o.s, {}), 1);
        const std::vector<double> got = lotest::Values(o.s, kvtest::SessionChannel(o.s, "DriftCorr"));
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << k;

        // The same stations as numbers (within 0.001 of each other) give the same drift.
        DriftChoice numeric;
        // The other result name keeps this output apart from the DriftCorr channel that the first
        // run added to the session.
        numeric.station = "StnNo";
        numeric.result = "ByNumber";
        EXPECT_EQ(runDrift(o.s, numeric), 1);
        const std::vector<double> byNumber = lotest::Values(o.s, kvtest::SessionChannel(o.s, "ByNumber"));
        ASSERT_EQ(byNumber.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(byNumber[k], want[k], 1e-9) << k;
    }
}

TEST(DriftCorrection, KnownLinearDriftIsTakenOutExactly)
{
    // Chained inner loops (B C B D B inside A ... A), a station read three times, a fiducial as the reference,
    // and records outside the loops at both ends.
    const std::vector<std::string> ids = {"X", "A", "B", "C", "B", "D", "B", "A", "E",
                                          "A", "F", "G", "F", "H", "F", "A", "Y"};
    const double r = 0.0375;
    std::vector<double> fid, grav;
    // Each letter has its own level, taken modulo 14 so that X and Y also find one: X is 23 % 14 =
    // 9, which gives 9.7.
    const double base[] = {3, 1, 4, 1.5, 9, 2.6, 5, 3.5, 8, 9.7, 9.3, 2.3, 8.4, 6.2};
    double t = 100;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // The steps run through 1, 1.37, 1.74 and 2.11, so a result that counted records instead
        // of reference units would not fit.
        fid.push_back(t += 1.0 + 0.37 * static_cast<double>(k % 4));
        grav.push_back(base[(ids[k][0] - 'A') % 14] + r * t);
    }
    lotest::Opened o(survey(ids, fid, grav));
    DriftChoice c;
    c.reference = "Time";
    EXPECT_EQ(runDrift(o.s, c), 1);
    const std::vector<double> d = lotest::Values(o.s, kvtest::SessionChannel(o.s, "DriftCorr"));
    ASSERT_EQ(d.size(), ids.size());
    // The first and last A bound the chain (1,7)(7,9)(9,15); X before it and Y after it lie in no
    // loop.
    const std::size_t first = 1, last = 15;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Clamping expresses what happens outside the loops: X gets 0, and Y keeps the value
        // reached at the last A.
        const double tk = fid[std::min(std::max(k, first), last)];
        EXPECT_NEAR(d[k], -r * (tk - fid[first]), 1e-9) << k;
    }
    // Corrected readings of each station agree.
    for (std::size_t a = 0; a < ids.size(); ++a)
        for (std::size_t b = a + 1; b < ids.size(); ++b)
            if (ids[a] == ids[b] && a >= first && b <= last) {
                EXPECT_NEAR(grav[a] + d[a], grav[b] + d[b], 1e-9) << a << "," << b;
            }
}

TEST(DriftCorrection, TimeAndDateAcrossMidnight)
{
    kvtest::SurveyFixture f = survey({"A", "B", "A", "C"}, {23.0, 23.5, 0.5, 1.0}, {10, 10.3, 10.15, 11});
    // Dates are decimal years, and one day is 1/365. By the time channel alone the clock would
    // fall from 23.5 to 0.5; with the date that step is one hour.
    const double day = 2026 + 100.0 / 365, next = 2026 + 101.0 / 365;
    f.channels.push_back(Numeric("Date", 1, {day, day, next, next}));
    lotest::Opened o(f);
    DriftChoice c;
    c.date = "Date";
    EXPECT_EQ(runDrift(o.s, c), 1);
    const std::vector<double> d = lotest::Values(o.s, kvtest::SessionChannel(o.s, "DriftCorr"));
    ASSERT_EQ(d.size(), 4u);
    // 0.5 h and 1.0 h: rate -0.15 / 1.5 h.
    EXPECT_NEAR(d[1], -0.05, 1e-12);
    // A rises by 0.15 over 1.5 hours, which is -0.1 per hour. C, read after the loop has closed,
    // keeps the last value.
    EXPECT_NEAR(d[2], -0.15, 1e-12);
    EXPECT_NEAR(d[3], -0.15, 1e-12);
}

TEST(DriftCorrection, LoopWithoutTimeGivesNoDrift)
{
    // (0,1) has no time: neither it nor the records up to the next loop get any drift.
    lotest::Opened o(survey({"A", "A", "B", "Q", "B"}, {0, 0, 1, 1.5, 2}, {10, 11, 20, 7, 20.5}));
    EXPECT_EQ(runDrift(o.s, {}), 1);
    const std::vector<double> d = lotest::Values(o.s, kvtest::SessionChannel(o.s, "DriftCorr"));
    // B rises by 0.5 from time 1 to 2, so Q halfway gets -0.25. The values are exact in binary,
    // which allows a comparison without tolerance.
    EXPECT_EQ(d, (std::vector<double>{0, 0, 0, -0.25, -0.5}));
}

TEST(DriftCorrection, MissingValuesNeitherOpenNorCloseLoops)
{
    // A record left out of the loops still gets the drift of its time. In "missing data", B rises
    // by 0.2 over two hours, so the A without a value between them gets -0.1. In "missing time",
    // only the step from 0 to 1 counts, so the whole -0.8 is reached at record 1.
    const struct {
        const char* what;
        std::vector<std::string> ids;
        std::vector<double> time, grav;
        std::vector<double> drift;
    } cases[] = {
        // Two blank station IDs are no station; A closes at 4.
        {"blank stations", {"", "A", "", "B", "A"}, {0, 1, 2, 3, 5}, {1, 10, 2, 3, 10.4}, {0, 0, -0.1, -0.2, -0.4}},
        // A's second reading has no value: A has no loop, B does.
        {"missing data", {"A", "B", "A", "B"}, {0, 1, 2, 3}, {10, 5, M, 5.2}, {0, 0, -0.1, -0.2}},
        // A missing time: its steps count as 0 and it closes nothing; the loop (0,3) has one hour.
        {"missing time", {"A", "B", "A", "A"}, {0, 1, M, 4}, {10, 5, 11, 10.8}, {0, -0.8, -0.8, -0.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lotest::Opened o(survey(c.ids, c.time, c.grav));
        EXPECT_EQ(runDrift(o.s, {}), 1);
        const std::vector<double> d = lotest::Values(o.s, kvtest::SessionChannel(o.s, "DriftCorr"));
        ASSERT_EQ(d.size(), c.drift.size());
        for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], c.drift[k], 1e-12) << k;
        // The reference script must give the listed figures too, which holds it to the same rules
        // for missing values.
        const std::vector<double> want = oracleDrift(lotest::JsonTexts(c.ids), c.grav, c.time);
        for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], want[k], 1e-12) << k;
    }
}

TEST(DriftCorrection, ListsLabelsAndLines)
{
    // The lines split the stations into A B A, nothing, C, and C C. Were the lines joined, the C
    // of L3 would pair with the first C of L4 and record 4 would get a drift.
    kvtest::SurveyFixture f = survey({"A", "B", "A", "C", "C", "C"}, {0, 1, 2, 5, 6, 8}, {1, 2, 3, 4, 5, 7},
                                     {{"L1", 3}, {"L2", 0}, {"L3", 1}, {"L4", 2}});
    f.channels.push_back(Numeric("Obs Date", 1, {1, 1, 1, 1, 1, 1}));
    f.channels.push_back(Numeric("driftcorr", 0, {0, 0, 0, 0, 0, 0}));
    lotest::Opened o(f);
    kvtest::Responder r;
    r.ExpectDialog<CDriftCorrectionDlg>(IDD_DRIFT_CORRECTION, [](CDriftCorrectionDlg& d) -> std::intptr_t {
        // Gives an empty string when nothing is selected, so a missing first choice shows up as a
        // plain mismatch.
        auto chosen = [](CComboBox& c) {
            return c.GetCurSel() < 0 ? std::string() : c.GetLBText(c.GetCurSel());
        };
        EXPECT_EQ(chosen(d.m_dataCombo), "Grav");  // the current channel
        EXPECT_EQ(chosen(d.m_referenceCombo), "Time");
        EXPECT_EQ(chosen(d.m_stationCombo), "Stn");
        EXPECT_EQ(chosen(d.m_dateCombo), "Obs Date");
        EXPECT_EQ(chosen(d.m_resultCombo), "driftcorr");
        EXPECT_EQ(d.m_dataCombo.GetCount(), 4);  // no text channel
        EXPECT_EQ(d.m_stationCombo.GetCount(), 5);  // every channel
        // The name field and the result list take turns: only the one that the overwrite option
        // calls for is visible.
        EXPECT_EQ(d.GetDlgItemText(IDC_DC_NAME), "DriftCorr");
        EXPECT_TRUE(d.GetDlgItem(IDC_DC_NAME)->IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(IDC_DC_RESULT)->IsWindowVisible());
        EXPECT_EQ(d.GetDlgItemText(IDC_DC_REFERENCE_LABEL), "Time Channel:");
        kvtest::ClickItem(&d, IDC_DC_TIME_DATE);
        EXPECT_EQ(d.GetDlgItemText(IDC_DC_REFERENCE_LABEL), "Reference Channel:");
        EXPECT_FALSE(d.GetDlgItem(IDC_DC_DATE)->IsWindowVisible());
        kvtest::ClickItem(&d, IDC_DC_OVERWRITE);
        EXPECT_FALSE(d.GetDlgItem(IDC_DC_NAME)->IsWindowVisible());
        EXPECT_TRUE(d.GetDlgItem(IDC_DC_RESULT)->IsWindowVisible());
        // OK with the first choices kept, apart from the two options clicked, so the drift goes
        // into "driftcorr", channel 4.
        return IDOK;
    });
    EXPECT_EQ(DriftCorrection(&o.s, 0, 2, nullptr), 1);
    // Overwritten: each line on its own, lines of 0 and 1 records get nothing but zeros.
    EXPECT_EQ(o.s.GetChannelNumber(), 5);
    const std::vector<double> d = lotest::Values(o.s, 4);
    ASSERT_EQ(d.size(), 6u);
    // A rises by 2 over two hours in L1, so B gets -1 and the second A -2. In L4, C rises by 2
    // between times 6 and 8, which gives -2 at record 5.
    EXPECT_NEAR(d[1], -1.0, 1e-6);
    EXPECT_NEAR(d[2], -2.0, 1e-6);
    EXPECT_EQ(d[3], 0.0);
    EXPECT_NEAR(d[5], -2.0, 1e-6);  // float channel: the computed double in the channel's type
}

TEST(DriftCorrection, RefusalsLeaveTheSessionAsItWas)
{
    const kvtest::SurveyFixture f = survey({"A", "B", "A"}, {0, 1, 2}, {10.0, 10.5, 10.2});
    // Each case spoils one entry and leaves the others valid, so only the message for that entry
    // can come. The date "none" matches no channel but keeps the date option on, which an empty
    // date would turn off.
    const struct {
        const char* what;
        DriftChoice choice;
    } cases[] = {
        {"data", {"", "Time", "Stn", "", false, "DriftCorr", {"Select Data Channel"}}},
        {"reference", {"Grav", "", "Stn", "", false, "DriftCorr", {"Select Reference Channel"}}},
        {"station", {"Grav", "Time", "", "", false, "DriftCorr", {"Select Station ID Channel"}}},
        {"date", {"Grav", "Time", "Stn", "none", false, "DriftCorr", {"Select Date Channel"}}},
        {"overwrite", {"Grav", "Time", "Stn", "", true, "", {"Select Result Channel"}}},
        {"empty name", {"Grav", "Time", "Stn", "", false, "", {"Set Result Channel Name"}}},
        {"comma", {"Grav", "Time", "Stn", "", false, "Drift,Corr", {"may not contain a comma"}}},
        {"line break", {"Grav", "Time", "Stn", "", false, "Drift\nCorr", {"may not contain a comma"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lotest::Opened o(f);
        // A fresh session for each case keeps the channel count and the changed flag free of
        // earlier cases.
        EXPECT_EQ(runDrift(o.s, c.choice), 0);
        EXPECT_EQ(o.s.GetChannelNumber(), 3);
        EXPECT_FALSE(o.s.IsFileChanged());
    }
    lotest::Opened ro(f, true, "ro.kvt");
    kvtest::Responder r;
    // Only the message is expected, not the dialog: a session open for reading is turned away
    // before any choice is offered.
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(DriftCorrection(&ro.s, 0, 2, nullptr), 0);
    EXPECT_EQ(ro.s.GetChannelNumber(), 3);
}
