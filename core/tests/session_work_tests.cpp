// The session at work: cell edits and their conversions, channels and cached statistics, line edits, the
// plotter's curves and the grid's arrays kept in step, and the messages to the views and the main frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "kv/core/FileSession.h"
#include "kv/prompt.h"
#include "kv/testing/recording_view.h"
#include "kv/testing/responder.h"
#include "kv/testing/temp_dir.h"
#include "kv/ui/app.h"
#include "kv/ui/doc.h"
#include "kv/ui/frame.h"
#include "kv/ui/view.h"
#include "kv/user_messages.h"
#include "survey_test_util.h"

namespace {

using kvtest::FixtureChannel;
using kvtest::SurveyFixture;

FixtureChannel numeric(const std::string& name, int type, std::vector<double> values)
{
    return NumericChannel(name, type, std::move(values), "u");
}

// Two lines (4 and 3 locations): double D, float F, int I, short S and a text channel T of width 4.
SurveyFixture fixture()
{
    SurveyFixture s;
    s.lines = {{"A", 4}, {"B", 3}};
    s.channels = {numeric("D", 1, {1, 2, 3, kvtest::kMissing, 5, 6, 7}), numeric("F", 0, {1, 2, 3, 4, 5, 6, 7}),
                  numeric("I", 2, {1, 2, 3, 4, 5, 6, 7}), numeric("S", 5, {1, 2, 3, 4, 5, 6, 7})};
    FixtureChannel t;
    t.name = "T";
    t.dataType = 4;
    t.width = 4;
    t.texts = {"a", "b", "c", "d", "e", "f", "g"};
    s.channels.push_back(t);
    return s;
}

struct WorkSession {
    explicit WorkSession(const SurveyFixture& f = fixture())
    {
        std::string path = f.Write(kvtest::TestPath("work.kvt"));
        EXPECT_EQ(s.Open(OSM_OPEN, nullptr, path, 0), 1);
    }
    CFileSession s;
};

struct Cell {
    float f = 0;
    double d = 0;
    int i = 0;
    std::int32_t l = 0;
    std::string s;
    DataType type = DT_TEXT;
};

Cell cellOf(CFileSession& s, int line, int channel, long location)
{
    Cell c;
    s.GetProfileData(line, channel, location, c.f, c.d, c.i, c.l, c.s, c.type);
    return c;
}

class RecordingFrame : public CFrameWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_USER && message < WM_USER + 100) {
            std::string text = "main:" + std::to_string(message - WM_USER) + ",";
            text += message == UM_VIEW_COMMAND ? reinterpret_cast<const char*>(lParam) : std::to_string(lParam);
            if (message == UM_VIEWS_CHANGED && watched) text += watched->IsWindowVisible() ? " shown" : " hidden";
            log->push_back(text);
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string>* log = nullptr;
    CWnd* watched = nullptr;
};

// A main frame and three documents, each with a view in a frame of its own.
struct Views {
    Views()
    {
        main.log = &log;
        main.Create(nullptr, "main");
        app.m_pMainWnd = &main;
        const char* names[] = {"ss", "plot", "grid"};
        for (int k = 0; k < 3; ++k) {
            frames[k].Create(nullptr, names[k]);
            frames[k].ShowWindow(SW_SHOW);
            views[k].name = names[k];
            views[k].log = &log;
            views[k].updates = true;
            views[k].Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frames[k], 1);
            documents[k].m_bAutoDelete = FALSE;
            documents[k].AddView(&views[k]);
        }
    }
    ~Views()
    {
        app.m_pMainWnd = nullptr;
        for (int k = 0; k < 3; ++k) documents[k].RemoveView(&views[k]);
    }
    void attach(CFileSession& s)
    {
        s.SetSSDocument(&documents[0]);
        s.SetPlotterDocument(&documents[1]);
        s.SetGridDocument(&documents[2]);
        s.ssShown = s.plotShown = s.gridShown = TRUE;
    }
    CWinApp app{"work-tests"};
    std::vector<std::string> log;
    RecordingFrame main;
    CFrameWnd frames[3];
    kvtest::RecordingView views[3];
    CDocument documents[3];
};

}  // namespace

// ------------------------------------------------------------------------------------------------ cell edits

TEST(SessionCells, TextsAreConvertedByTheChannelsType)
{
    WorkSession o;
    CFileSession& s = o.s;
    struct Case {
        int channel;
        std::string text;
        double expected;  // as a double of the stored value
        std::string expectedText;
    } cases[] = {
        {3, "*", 32767, ""},    {3, "40000", 32767, ""},  {3, "-40000", 32767, ""},
        {3, "-12", -12, ""},    {2, "*", 2147483647, ""}, {0, "*", 1e30, ""},
        {1, "1e300", 1e30, ""}, {4, "AB", 0, "AB  "},     {4, "ABCDEFG", 0, "ABCD"},
    };
    for (const Case& c : cases) {
        s.changed = FALSE;
        s.WriteProfChanDataToFile(&c.text, 1, c.channel, 1, 1);
        EXPECT_EQ(s.IsFileChanged(), 1);
        const Cell got = cellOf(s, 1, c.channel, 1);
        SCOPED_TRACE(c.text);
        switch (got.type) {
        case DT_SHORT: EXPECT_EQ(got.i, c.expected); break;
        case DT_INT: EXPECT_EQ(got.l, c.expected); break;
        case DT_DOUBLE: EXPECT_EQ(got.d, c.expected); break;
        case DT_FLOAT: EXPECT_EQ(got.f, 1e30f); break;
        case DT_TEXT: EXPECT_EQ(got.s, c.expectedText); break;
        default: FAIL();
        }
    }
}

TEST(SessionCells, NumbersAreClampedToTheType)
{
    WorkSession o;
    CFileSession& s = o.s;
    const double ints[] = {2147483647.0, -2147483647.0, 12.9};
    s.WriteProfChanDataToFile(ints, 3, 2, 1, 0);
    EXPECT_EQ(cellOf(s, 1, 2, 0).l, 2147483647);
    EXPECT_EQ(cellOf(s, 1, 2, 1).l, -2147483647);
    EXPECT_EQ(cellOf(s, 1, 2, 2).l, 12);
    const double big = 1e300;
    s.WriteProfChanDataToFile(&big, 1, 1, 0, 0);
    EXPECT_EQ(cellOf(s, 0, 1, 0).f, 1e30f);
    // Numbers into a text channel change nothing, the changed flag included.
    s.changed = FALSE;
    const double n = 5;
    s.WriteProfChanDataToFile(&n, 1, 4, 0, 0);
    EXPECT_EQ(s.IsFileChanged(), 0);
    EXPECT_EQ(cellOf(s, 0, 4, 0).s, "a   ");
}

TEST(SessionCells, BlockEditCoversBothEndsInEitherOrder)
{
    WorkSession o;
    CFileSession& s = o.s;
    s.currentProfile = 0;
    s.currentChannel = 0;
    s.prevLocation = 3;
    s.currentLocation = 1;
    s.AlterCurLocData("9.5abc");
    EXPECT_EQ(cellOf(s, 0, 0, 0).d, 1);
    for (long k = 1; k <= 3; ++k) EXPECT_EQ(cellOf(s, 0, 0, k).d, 9.5);
    s.AlterCurLocData("1*");
    EXPECT_EQ(cellOf(s, 0, 0, 2).d, 1e30);
    s.AlterCurLocData("abc");
    EXPECT_EQ(cellOf(s, 0, 0, 2).d, 0);
    EXPECT_EQ(s.IsFileChanged(), 1);
}

// ------------------------------------------------------------------------------------------------ statistics

TEST(SessionStatistics, FormulasAndEdgeCases)
{
    WorkSession o;
    CFileSession& s = o.s;
    KVStatistics st;
    const long first[] = {0, 1, 2, 3};
    s.GetStatistics(0, first, 4, 0, st);  // 1, 2, 3 and a missing value
    EXPECT_EQ(st.count, 4);
    EXPECT_EQ(st.missing, 1);
    EXPECT_EQ(st.minimum, 1);
    EXPECT_EQ(st.maximum, 3);
    EXPECT_EQ(st.mean, 2);
    EXPECT_EQ(st.standardDeviation, 1);
    s.GetStatistics(0, first, 1, 0, st);
    EXPECT_EQ(st.mean, 1);
    EXPECT_EQ(st.standardDeviation, 1e30);
    s.GetStatistics(0, first + 3, 1, 0, st);
    EXPECT_EQ(st.missing, 1);
    EXPECT_EQ(st.minimum, 1e30);
    EXPECT_EQ(st.mean, 1e30);
    s.GetStatistics(0, first, 4, 4, st);  // text
    EXPECT_EQ(st.count, 4);
    EXPECT_EQ(st.missing, 4);
    s.GetStatistics(0, first, 0, 0, st);
    EXPECT_EQ(st.count, 0);
    EXPECT_EQ(st.maximum, 1e30);
    // A deleted location is left out.
    s.MarkLocation(0, 0, 1);
    s.GetStatistics(0, first, 4, 0, st);
    EXPECT_EQ(st.count, 3);
    EXPECT_EQ(st.minimum, 2);
}

TEST(SessionStatistics, TotalsAreCachedUntilAnEditOfTheChannel)
{
    WorkSession o;
    CFileSession& s = o.s;
    KVStatistics st;
    s.GetStatisticsTotal(1, st);
    EXPECT_EQ(st.count, 7);
    EXPECT_EQ(st.mean, 4);
    // A write behind the session's back is not seen: the value is cached.
    const float v = 100;
    s.fileAccess.WriteProfChanDataToFile(&v, 4, 1, 0, 0);
    s.GetStatisticsTotal(1, st);
    EXPECT_EQ(st.maximum, 7);
    // A location mark resets every entry.
    s.MarkLocation(1, 2, 1);
    s.GetStatisticsTotal(1, st);
    EXPECT_EQ(st.count, 6);
    EXPECT_EQ(st.maximum, 100);
    // An edit of another channel leaves this one's entry; an edit of this one resets it.
    std::string text = "50";
    long at = 1;
    s.fileAccess.WriteProfChanDataToFile(&v, 4, 1, 0, 1);
    s.AlterData(0, &at, &text, 1, 0);
    s.GetStatisticsTotal(1, st);
    EXPECT_EQ(st.minimum, 2);
    text = "100";
    s.AlterData(0, &at, &text, 1, 1);
    s.GetStatisticsTotal(1, st);
    EXPECT_EQ(st.minimum, 3);
}

TEST(SessionStatistics, TotalsOfEveryTypeLeaveOutMarksAndMissingValues)
{
    // Three lines, the middle one deleted; long enough for the channel to be read and summed in many pieces,
    // with marked locations on both sides of a piece's end.
    SurveyFixture f;
    f.lines = {{"A", 70001}, {"B", 5}, {"C", 29999}};
    const long n = 100005;
    std::vector<double> d(n), small(n);
    for (long k = 0; k < n; ++k) {
        d[k] = k % 97 == 3 ? kvtest::kMissing : (k % 1000) * 0.25 - 100 + 1e6;
        small[k] = k % 89 == 5 ? kvtest::kMissing : double(k % 200 - 100);
    }
    f.channels = {numeric("D", 1, d), numeric("F", 0, small), numeric("I", 2, small), numeric("S", 5, small)};
    WorkSession o(f);
    CFileSession& s = o.s;
    s.MarkProfileRealIndex(1, 1);
    for (long k : {0L, 8191L, 8192L, 65535L, 65536L, 70000L}) s.MarkLocation(0, k, 1);
    s.MarkLocation(2, 29998, 1);
    for (int channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE(channel);
        // The formulas over the values kept, in file order.
        const std::vector<double>& all = channel == 0 ? d : small;
        std::vector<double> kept;
        long count = 0;
        for (long k = 0; k < n; ++k) {
            const int line = k < 70001 ? 0 : k < 70006 ? 1 : 2;
            const long at = line == 0 ? k : line == 1 ? k - 70001 : k - 70006;
            if (line == 1 || s.IsLocMarkedToDelete(line, at)) continue;
            ++count;
            if (all[k] != kvtest::kMissing) kept.push_back(all[k]);
        }
        double sum = 0, squares = 0;
        for (double v : kept) sum += v;
        const double mean = sum / kept.size();
        for (double v : kept) squares += (v - mean) * (v - mean);
        KVStatistics st;
        s.GetStatisticsTotal(channel, st);
        EXPECT_EQ(st.count, count);
        EXPECT_EQ(st.missing, count - static_cast<long>(kept.size()));
        EXPECT_EQ(st.minimum, *std::min_element(kept.begin(), kept.end()));
        EXPECT_EQ(st.maximum, *std::max_element(kept.begin(), kept.end()));
        EXPECT_NEAR(st.mean, mean, 1e-12 * std::fabs(mean));
        EXPECT_NEAR(st.standardDeviation, std::sqrt(squares / (kept.size() - 1)), 1e-9);
    }
    // A text channel of the same file counts every location kept as missing.
    s.InsertCharColumn(4, "T", "", 3);
    KVStatistics st;
    s.GetStatisticsTotal(4, st);
    EXPECT_EQ(st.count, 70001 + 29999 - 7);
    EXPECT_EQ(st.missing, st.count);
    EXPECT_EQ(st.mean, 1e30);
}

// ------------------------------------------------------------------------------------------------ channels

TEST(SessionChannels, QueriesInsertsAndDeletes)
{
    WorkSession o;
    CFileSession& s = o.s;
    EXPECT_EQ(s.GetChannelNumber(), 5);
    EXPECT_EQ(s.GetFileChanIndex(5), -1);
    EXPECT_EQ(s.GetChannelArraySize(5), -1);
    EXPECT_EQ(s.GetChannelRecordType(5), RT_NOT_GIVEN);
    EXPECT_EQ(s.GetChannelFullName(0), "D(u)");
    s.InsertColumn(0, DT_DOUBLE, "N", "m");
    EXPECT_EQ(s.GetChannelNumber(), 6);
    EXPECT_EQ(s.GetFileChanIndex(0), 5);
    EXPECT_EQ(s.IsFileChanged(), 1);
    KVStatistics st;
    s.GetStatisticsTotal(5, st);
    EXPECT_EQ(st.missing, 7);
    s.changed = FALSE;
    EXPECT_EQ(s.DeleteChannel(9, 1), 0);
    EXPECT_EQ(s.IsFileChanged(), 0);
    EXPECT_EQ(s.DeleteChannel(1, 1), 1);
    EXPECT_EQ(s.IsFileChannelMarkedToDelete(0), 1);
    EXPECT_EQ(s.IsChannelMarkedToDelete(1), 1);
    EXPECT_EQ(s.IsChannelMarkedToDelete(9), 0);
    EXPECT_EQ(s.DeleteFileChannel(-1, 1), 0);
    s.SetDisplayCurrentChannel(2);
    EXPECT_EQ(s.GetCurrentChannel(), 1);
    EXPECT_EQ(s.GetDisplayCurrentChanIndex(), 2);
    // Every header setter marks the file changed.
    const std::function<void()> setters[] = {[&] { s.SetChannelDisplayFormat(0, DF_SCIENTIFIC); },
                                             [&] { s.SetChannelNumDecPlaces(0, 3); },
                                             [&] { s.SetChannelTemplateFormat(0, 1); },
                                             [&] {
                                                 s.InsertCharColumn(1, "C", "", 6);
                                             }};
    for (const auto& set : setters) {
        s.changed = FALSE;
        set();
        EXPECT_EQ(s.IsFileChanged(), 1);
    }
    EXPECT_EQ(s.GetChannelDisplayFormat(0), DF_SCIENTIFIC);
    EXPECT_EQ(s.GetChannelNumDecPlaces(0), 3);
    EXPECT_EQ(s.GetChannelTemplateFormat(0), 1);
    EXPECT_EQ(s.GetChannelArraySize(6), 6);
    // A sort in an order that is neither 1 nor -1 is refused and changes nothing.
    s.changed = FALSE;
    EXPECT_EQ(s.SortByChannel(nullptr, 0, 2, -1, 1, 0), 0);
    EXPECT_EQ(s.IsFileChanged(), 0);
    EXPECT_NE(s.SortByChannel(nullptr, 2, -1, -1, 1, 0), 0);
    EXPECT_EQ(s.IsFileChanged(), 1);
    EXPECT_EQ(cellOf(s, 0, 2, 0).l, 4);
}

// ------------------------------------------------------------------------------------------------ lines

TEST(SessionLines, SplitAndJoinRoundTripWithMarksAndGridRecords)
{
    SurveyFixture f;
    f.lines = {{"L0", 3}, {"L1", 2}, {"A", 10}, {"L3", 2}};
    std::vector<double> values;
    for (int k = 0; k < 17; ++k) values.push_back(k);
    f.channels = {numeric("X", 1, values)};
    CDocument grid;
    WorkSession o(f);
    CFileSession& s = o.s;
    s.SetGridDocument(&grid);
    s.SetGridAppChannels(0, 0, 0);
    s.MarkLocation(2, 6, 1);
    EXPECT_EQ(s.SplitProfileAtLocation(2, 0), 1);
    EXPECT_EQ(s.SplitProfileAtLocation(4, 2), 2);
    EXPECT_EQ(s.SplitProfileAtLocation(2, 4), 0);
    std::vector<KVProfileStruct> lines;
    s.GetProfileList(lines);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].name, "A");
    EXPECT_EQ(lines[2].locationNum, 4);
    EXPECT_EQ(lines[3].name, "A_1");
    EXPECT_EQ(lines[3].locationNum, 6);
    EXPECT_EQ(s.IsLocMarkedToDelete(3, 2), 1);
    CGridAppData* g = s.GetGridAppData();
    ASSERT_EQ(g->GetRecordCount(), 5);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(g->GetRecord(r)->line, r);
    EXPECT_EQ(g->GetRecord(2)->count, 4);
    EXPECT_EQ(g->GetRecord(3)->count, 6);
    EXPECT_EQ(g->GetRecord(3)->X[0], 9);
    s.JoinProfileAtLocation(2, 4);
    s.GetProfileList(lines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].name, "A");
    EXPECT_EQ(lines[2].locationNum, 10);
    EXPECT_EQ(s.IsLocMarkedToDelete(2, 6), 1);
    ASSERT_EQ(g->GetRecordCount(), 4);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(g->GetRecord(r)->line, r);
    EXPECT_EQ(g->GetRecord(2)->values, std::vector<double>({5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // Reloading after the cut and the join reads each record afresh.
    g->RefreshChannelData(0);
    EXPECT_EQ(g->GetRecord(3)->X, std::vector<double>({15, 16}));
}

TEST(SessionLines, CurrentLineClampsAndNearestLocation)
{
    WorkSession o;
    CFileSession& s = o.s;
    s.currentLocation = 7;
    s.prevLocation = 2;
    s.SetCurrentProfile(0);  // already current: nothing changes
    EXPECT_EQ(s.currentLocation, 7);
    s.SetCurrentProfile(1);
    EXPECT_EQ(s.currentLocation, 2);
    EXPECT_EQ(s.prevLocation, 2);
    s.currentLocation = -1;
    s.SetCurrentProfile(0);
    EXPECT_EQ(s.currentLocation, 0);
    EXPECT_EQ(s.prevLocation, 0);
    s.MarkLocation(0, 2, 1);
    s.MarkLocation(0, 3, 1);
    EXPECT_EQ(s.SetNearestCurrentLocation(2, 0), 0);
    EXPECT_EQ(s.currentLocation, 0);
    EXPECT_EQ(s.SetNearestCurrentLocation(3, 1), 1);
    EXPECT_EQ(s.currentLocation, 1);
    EXPECT_EQ(s.SetNearestCurrentLocation(-1, 1), 0);
    s.changed = FALSE;
    s.RenameProfile(0, "New");
    EXPECT_EQ(s.GetProfileName(0), "New");
    EXPECT_EQ(s.GetProfileName(5), "");
    EXPECT_EQ(s.IsFileChanged(), 0);
    s.MarkProfileRealIndex(1, 1);
    EXPECT_EQ(s.GetVisibleProfilesNumber(), 1);
    std::vector<KVProfileStruct> lines;
    s.GetProfileList(lines);
    EXPECT_EQ(lines[1].markedToDelete, 1);
    EXPECT_EQ(CFileSession::FindSelectedProfiles(3, {1, 3}), 1);
    EXPECT_EQ(CFileSession::FindSelectedProfiles(2, {1, 3}), 0);
}

// ------------------------------------------------------------------------------------------------ plotter

TEST(PlotterSettings, CurvesRangesColoursAndSymbols)
{
    SurveyFixture f;
    f.lines = {{"A", 5}};
    f.channels = {numeric("Seven", 1, {7, 7, 7, 7, 7}), numeric("Zero", 2, {0, 0, 0, 0, 0}),
                  numeric("None", 1, std::vector<double>(5, kvtest::kMissing)), numeric("V", 0, {1, 2, 3, 4, 5})};
    CDocument plot;
    WorkSession o(f);
    CFileSession& s = o.s;
    s.SetPlotterDocument(&plot);
    CPlotterAppData* p = s.GetPlotterAppData();
    ASSERT_EQ(p->GetCurveNumber(), 1);
    EXPECT_EQ(p->GetChannelIndex(0), -1);
    EXPECT_EQ(p->GetCurveYMax(0), 5);
    p->AddChannelData(0);
    double lo, hi;
    p->GetCurveDisplayExtremes(1, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 6.3);
    EXPECT_DOUBLE_EQ(hi, 7.7);
    EXPECT_EQ(p->GetCurveSymbolStyle(1), SS_TRANSPARENT_CIRCLE);
    p->AddChannelData(1);
    EXPECT_EQ(p->GetCurveYMin(2), 0);
    EXPECT_EQ(p->GetCurveYMax(2), 0);
    EXPECT_EQ(p->GetCurveColorIndex(2), 1);
    EXPECT_EQ(p->GetCurveColor(1), 0x0000FFu);
    EXPECT_EQ(p->GetCurveColor(2), 0xFF0000u);
    EXPECT_EQ(p->GetCurveSymbolStyle(2), SS_TRANSPARENT_SQUARE);
    p->AddChannelData(2);
    EXPECT_EQ(p->GetCurveYMin(3), 1e30);
    EXPECT_EQ(p->GetCurveYMax(3), -1e30);
    p->GetCurveDisplayExtremes(9, lo, hi);
    EXPECT_EQ(lo, 1e30);
    EXPECT_EQ(hi, -1e30);
    // Symbols run out after 7 curves and stay inside the named styles.
    for (int k = 0; k < 6; ++k) p->InsertChannel(3, -1);
    EXPECT_EQ(p->GetCurveSymbolStyle(7), SS_CHREST);
    EXPECT_EQ(p->GetCurveSymbolStyle(8), SS_NONE);
    p->SetCurveSymbolStyle(7, static_cast<SYMBOL_STYLE>(8));
    EXPECT_EQ(p->GetCurveSymbolStyle(7), SS_NONE);
    // 45 colours in use: the next curve starts over at 0.
    while (p->GetCurveNumber() < 46) p->InsertChannel(3, -1);
    EXPECT_EQ(p->GetCurveColorIndex(45), 44);
    EXPECT_EQ(p->GetCurveColor(45), 0xFF00FFu);
    EXPECT_EQ(p->GetCurveColor(15), 0xE18080u);
    p->InsertChannel(3, -1);
    EXPECT_EQ(p->GetCurveColorIndex(46), 0);
    // Removing a channel removes every curve showing it, with its display range.
    p->RemoveChannelData(3);
    EXPECT_EQ(p->GetCurveNumber(), 4);
    EXPECT_EQ(p->GetCurveIndex(3), -1);
    // An edit of a cell reaches the curve.
    std::string text = "20";
    long at = 2;
    s.AlterData(0, &at, &text, 1, 0);
    EXPECT_EQ(p->GetPtrData(0)[2], 20);
    EXPECT_EQ(p->GetCurveYMax(1), 20);
    // A second plotter document starts with the X axis alone.
    s.SetPlotterDocument(&plot);
    EXPECT_EQ(s.GetPlotterAppData()->GetCurveNumber(), 1);
}

TEST(PlotterSettings, AxisChannelReplacedCurvesAndANewCurrentLine)
{
    CDocument plot;
    WorkSession o;
    CFileSession& s = o.s;
    s.SetPlotterDocument(&plot);
    CPlotterAppData* p = s.GetPlotterAppData();
    p->AddChannelData(0);
    p->AddChannelData(2);
    p->SetCurveLineWidth(2, 3);
    p->SetCurveColor(2, 0x123456);
    // Another channel on the X axis: its values and range, the display range as it was.
    double lo, hi;
    p->GetCurveDisplayExtremes(0, lo, hi);
    p->ChangeXArrayChannel(1);
    EXPECT_EQ(p->GetChannelIndex(0), 1);
    EXPECT_EQ(std::vector<double>(p->GetCurvePtrData(0), p->GetCurvePtrData(0) + 4), (std::vector<double>{1, 2, 3, 4}));
    double lo2, hi2;
    p->GetCurveDisplayExtremes(0, lo2, hi2);
    EXPECT_EQ(lo2, lo);
    EXPECT_EQ(hi2, hi);
    p->ChangeXArrayChannel(-1);
    EXPECT_EQ(p->GetChannelIndex(0), -1);
    EXPECT_EQ(p->GetCurveYMax(0), 4);
    // A curve replaced in place keeps its colour and symbol; its other styles start again.
    const SYMBOL_STYLE symbol = p->GetCurveSymbolStyle(2);
    p->InsertChannel(3, 2);
    EXPECT_EQ(p->GetCurveNumber(), 3);
    EXPECT_EQ(p->GetChannelIndex(2), 3);
    EXPECT_EQ(p->GetCurveColor(2), 0x123456u);
    EXPECT_EQ(p->GetCurveSymbolStyle(2), symbol);
    EXPECT_EQ(p->GetCurveLineWidth(2), 0);
    // Another current line: every curve is read again with its range, and the display ranges follow.
    s.SetCurrentProfile(1);
    EXPECT_EQ(p->GetSizeData(), 3);
    EXPECT_EQ(std::vector<double>(p->GetPtrData(0), p->GetPtrData(0) + 3), (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(p->GetCurveYMin(2), 5);
    p->GetCurveDisplayExtremes(1, lo, hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 7);
    EXPECT_EQ(p->GetCurveDisplayFormat(0), -1);
    EXPECT_EQ(p->GetCurveNumDecPlaces(0), 0);
    // A marked location leaves every curve's range; the display ranges stay.
    s.MarkLocation(1, 2, 1);
    EXPECT_EQ(p->GetCurveYMax(1), 6);
    p->GetCurveDisplayExtremes(1, lo, hi);
    EXPECT_EQ(hi, 7);
}

TEST(PlotterSettings, LongLinesGetNoSymbols)
{
    SurveyFixture f;
    f.lines = {{"A", 5000}};
    f.channels = {numeric("V", 0, std::vector<double>(5000, 1.0))};
    CDocument plot;
    WorkSession o(f);
    o.s.SetPlotterDocument(&plot);
    o.s.GetPlotterAppData()->AddChannelData(0);
    EXPECT_EQ(o.s.GetPlotterAppData()->GetCurveSymbolStyle(1), SS_NONE);
}

TEST(GridData, EditedMissingValuesAreExactlyMissingAndChannelsNotChosenKeepTheLines)
{
    CDocument grid;
    WorkSession o;
    CFileSession& s = o.s;
    s.SetGridDocument(&grid);
    CGridAppData* g = s.GetGridAppData();
    EXPECT_EQ(g->GetXChannelIndex(), -1);
    EXPECT_EQ(g->GetYChannelIndex(), -1);
    EXPECT_EQ(g->GetDataChannelIndex(), -1);
    ASSERT_EQ(g->GetRecordCount(), 2);
    s.SetGridAppChannels(2, 1, 0);  // X int, Y float, data double
    EXPECT_EQ(g->GetRecord(0)->values, (std::vector<double>{1, 2, 3, 1e30}));
    // A missing value edited into the int X and the float Y channel: the records hold 1e30 itself (the float
    // marker widened is a little above it).
    s.currentProfile = 0;
    s.prevLocation = 0;
    s.currentLocation = 2;
    for (int channel : {2, 1}) {
        s.currentChannel = channel;
        s.AlterCurLocData("*");
    }
    EXPECT_EQ(g->GetRecord(0)->X, (std::vector<double>{1e30, 1e30, 1e30, 4}));
    EXPECT_EQ(g->GetRecord(0)->Y, (std::vector<double>{1e30, 1e30, 1e30, 4}));
    // An unknown reload changes nothing.
    const auto before = g->GetRecord(0)->X;
    g->RefreshChannelData(3);
    EXPECT_EQ(g->GetRecord(0)->X, before);
    // Giving up the X channel leaves the other arrays and the counts of the lines.
    s.SetGridAppChannels(-1, 1, 0);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const GridProfileData& record = *g->GetRecord(r);
        EXPECT_EQ(record.count, r == 0 ? 4 : 3);
        EXPECT_EQ(record.X, std::vector<double>(static_cast<std::size_t>(record.count), 1e30));
        EXPECT_EQ(record.Y.size(), static_cast<std::size_t>(record.count));
    }
    EXPECT_EQ(g->GetRecord(1)->Y, (std::vector<double>{5, 6, 7}));
    g->RefreshChannelData(0);
    EXPECT_EQ(g->GetRecord(1)->values, (std::vector<double>{5, 6, 7}));
}

TEST(OwnedArrays, CopiesCutsAndJoinsNeverShareStorage)
{
    // A copied curve or record has values of its own.
    ChannelData curve;
    curve.data = {1, 2, 3};
    ChannelData copy = curve;
    copy.data[0] = 9;
    ChannelData assigned;
    assigned = curve;
    curve.data.clear();
    EXPECT_EQ(copy.data, (std::vector<double>{9, 2, 3}));
    EXPECT_EQ(assigned.data, (std::vector<double>{1, 2, 3}));
    GridProfileData record(0, 2);
    GridProfileData other = record;
    other.X[1] = 5;
    EXPECT_EQ(record.X[1], 0);

    // A cut line's two records are reloaded and edited apart, then joined and freed with the grid data.
    SurveyFixture f;
    f.lines = {{"A", 6}};
    f.channels = {numeric("X", 1, {0, 1, 2, 3, 4, 5})};
    CDocument grid;
    WorkSession o(f);
    CFileSession& s = o.s;
    s.SetGridDocument(&grid);
    s.SetGridAppChannels(0, 0, 0);
    CGridAppData* g = s.GetGridAppData();
    ASSERT_EQ(s.SplitProfileAtLocation(0, 2), 0);
    g->RefreshChannelData(0);
    g->ChangeData(0, 1, 0, 50);
    EXPECT_EQ(g->GetRecord(0)->X, (std::vector<double>{0, 1}));
    EXPECT_EQ(g->GetRecord(1)->X, (std::vector<double>{50, 3, 4, 5}));
    EXPECT_EQ(g->GetRecord(1)->values, (std::vector<double>{50, 3, 4, 5}));
    s.JoinProfileAtLocation(0, 2);
    ASSERT_EQ(g->GetRecordCount(), 1);
    EXPECT_EQ(g->GetRecord(0)->X, (std::vector<double>{0, 1, 50, 3, 4, 5}));
    EXPECT_EQ(g->GetRecord(0)->count, 6);
    // A new grid document replaces the records; the old ones go with the old grid data.
    s.SetGridDocument(&grid);
    EXPECT_EQ(s.GetGridAppData()->GetRecord(0)->count, 6);
}

// ------------------------------------------------------------------------------------------------ views

TEST(SessionViews, PlotAndGridPathsSendTheirMessagesInOrder)
{
    WorkSession o;
    CFileSession& s = o.s;
    Views v;
    // No plotter yet: the main frame is asked to start one.
    s.currentChannel = 0;
    s.PlotCurrentColumn();
    s.GridCurrentColumn();
    EXPECT_EQ(v.log, (std::vector<std::string>{"main:10,StartPlotter", "main:10,StartGrid"}));
    v.log.clear();
    v.attach(s);
    s.plotCreated = s.gridCreated = TRUE;
    v.frames[1].ShowWindow(SW_HIDE);
    v.frames[2].ShowWindow(SW_HIDE);
    s.PlotCurrentColumn();  // not yet a curve
    EXPECT_FALSE(v.frames[1].IsWindowVisible());
    s.GetPlotterAppData()->AddChannelData(0);
    s.PlotCurrentColumn();  // a curve already: only shown
    EXPECT_TRUE(v.frames[1].IsWindowVisible());
    s.GridCurrentColumn();  // not the data channel yet
    EXPECT_FALSE(v.frames[2].IsWindowVisible());
    s.SetGridAppChannels(1, 2, 0);
    s.GridCurrentColumn();  // already gridded: only shown
    EXPECT_TRUE(v.frames[2].IsWindowVisible());
    s.RemoveCurrentColumn();
    s.SetChannelFullName(0, "Depth", "m");
    s.RefreshViews();
    s.RefreshCurLocation();
    s.DoUndoFrmApp();
    EXPECT_EQ(v.log, (std::vector<std::string>{"plot:14,0,-1", "grid:14,0,-1", "ss:15,0,0", "plot:15,0,0",
                                               "plot:18,0,-1", "ss:update", "ss:13,0,0", "ss:15,0,0", "plot:15,0,0",
                                               "grid:15,0,0", "ss:19,0,0", "plot:19,0,0", "grid:19,0,0", "ss:22,0,0"}));
    EXPECT_EQ(s.GetChannelFullName(0), "Depth(m)");
    // A plotter and a grid created but not yet told of a channel: their frames are shown, nothing is sent.
    v.log.clear();
    s.currentChannel = 3;
    s.SetPlotterDocument(&v.documents[1]);
    v.frames[1].ShowWindow(SW_HIDE);
    s.plotCreated = FALSE;
    s.RemoveCurrentColumn();
    s.GetPlotterAppData()->AddChannelData(3);
    s.PlotCurrentColumn();  // plotted, but no plotter view made yet: the main frame starts one
    EXPECT_EQ(v.log, (std::vector<std::string>{"plot:18,0,-1", "ss:update", "main:10,StartPlotter"}));
    // Without a current channel nothing is plotted, gridded or removed.
    v.log.clear();
    s.currentChannel = -1;
    s.PlotCurrentColumn();
    s.GridCurrentColumn();
    s.RemoveCurrentColumn();
    EXPECT_TRUE(v.log.empty());
    // Without a main window nothing is sent at all.
    v.app.m_pMainWnd = nullptr;
    s.RefreshViews();
    s.DoUndoFrmApp();
    EXPECT_TRUE(v.log.empty());
    v.app.m_pMainWnd = &v.main;
    // To a view that is not there, nothing goes.
    s.CloseSS(nullptr);
    s.SendMessageToApp(APP_SPREADSHEET, UM_UNDO, 0, 0);
    s.SendMessageToApp(static_cast<APPLICATION_LIST>(4), UM_UNDO, 0, 0);
    EXPECT_TRUE(v.log.empty());
    s.SetSSDocument(nullptr);
    s.SetPlotterDocument(nullptr);
    s.SetGridDocument(nullptr);
}

TEST(SessionViews, HidingTheLastViewAsksOnce)
{
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        WorkSession o;
        CFileSession& s = o.s;
        Views v;
        v.attach(s);
        kvtest::Responder responder;
        // Each frame is still visible when the main frame hears of its hiding, and hidden afterwards.
        v.main.watched = &v.frames[0];
        s.ShowSS(0);
        v.main.watched = &v.frames[1];
        s.ShowPlotter(0);
        EXPECT_EQ(s.GetSSShowStatus() + s.GetPlotShowStatus(), 0);
        EXPECT_EQ(s.GetGridShowStatus(), TRUE);
        responder.Expect("Do you want to close file?\nYes - Close file\nNo - Hide all file views", answer);
        v.main.watched = &v.frames[2];
        s.ShowGrid(0);
        std::vector<std::string> expected = {"main:11,0 shown", "main:11,0 shown", "main:11,0 shown"};
        if (answer == IDYES) expected.push_back("main:20,0");
        EXPECT_EQ(v.log, expected);
        for (auto& frame : v.frames) EXPECT_FALSE(frame.IsWindowVisible());
        EXPECT_EQ(s.GetSSShowStatus() + s.GetPlotShowStatus() + s.GetGridShowStatus(), 0);
        // Showing one again asks nothing.
        s.ShowPlotter(1);
        EXPECT_TRUE(v.frames[1].IsWindowVisible());
        EXPECT_EQ(s.GetPlotShowStatus(), TRUE);
        s.SetSSDocument(nullptr);
        s.SetPlotterDocument(nullptr);
        s.SetGridDocument(nullptr);
    }
}
