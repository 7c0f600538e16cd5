// Channel Interpolation on real sessions: the groups (per line, through the file, the current line), the base
// channel or the record number, the channel types, the lists, the refresh messages and the refusals.
#include <gtest/gtest.h>

#include "ChannelInterpolationDlg.h"
#include "kv/lineops/LineOps.h"
#include "kv/user_messages.h"
#include "tool_fixture.h"

using lotest::M;
using lotest::Numeric;

namespace {

// What runInterpolation sets in the dialog. throughFile counts only while allLines is true,
// because the helper clicks a group button only then; the defaults treat each line on its own
// against the record number.
struct Choice {
    std::vector<std::string> channels;  // to interpolate, by name
    std::string base;  // empty: the record number
    bool allLines = true;
    bool throughFile = false;
};

// Compares the whole text and returns the position, or -1 when the list lacks the name. It selects
// nothing itself: the caller passes the position on to SetSel.
int selectByName(CListBox& list, const std::string& name)
{
    for (int k = 0; k < list.GetCount(); ++k)
        if (list.GetText(k) == name) return k;
    return -1;
}

// Runs the tool once with the choice, then Exit; the dialog must stay open after Interpolate.
int runInterpolation(CFileSession& s, const Choice& c, int line = 0, int channel = -1, const std::string& message = "",
                     std::function<void(CChannelInterpolationDlg&)> look = {})
{
    // The script has to be in place before ChannelInterpolation is called at the end, since the
    // dialog runs inside that call.
    kvtest::Responder r;
    r.ExpectDialog<CChannelInterpolationDlg>(
        IDD_CHANNEL_INTERPOLATION, [&](CChannelInterpolationDlg& d) -> std::intptr_t {
            // Runs before anything is set, so a test sees the lists and buttons as the dialog
            // itself prepared them.
            if (look) look(d);
            // Drops the preselected current channel. Otherwise a choice without channels would
            // still have one selected and could not bring the "Select Data Channel(s)" message.
            d.m_channels.SelItemRange(FALSE, 0, d.m_channels.GetCount() - 1);
            for (const std::string& name : c.channels) d.m_channels.SetSel(selectByName(d.m_channels, name), TRUE);
            if (c.base.empty()) {
                // A click toggles the box, so it is sent only while the box is off.
                if (!d.IsDlgButtonChecked(IDC_CI_USE_N)) kvtest::ClickItem(&d, IDC_CI_USE_N);
                EXPECT_FALSE(d.m_base.IsWindowEnabled());
            } else {
                // A name that is not in the list gives -1, and SetCurSel(-1) leaves the list
                // without a selection. The base "none" in RefusalsChangeNothing relies on this.
                d.m_base.SetCurSel(d.m_base.FindStringExact(-1, c.base));
            }
            // The box starts checked, so one click turns to the current line alone; the choice
            // between line by line and through the file is then disabled.
            if (!c.allLines) kvtest::ClickItem(&d, IDC_CI_ALL_LINES);
            EXPECT_EQ(d.GetDlgItem(IDC_CI_THROUGH_FILE)->IsWindowEnabled(), c.allLines ? TRUE : FALSE);
            if (c.allLines) kvtest::ClickItem(&d, c.throughFile ? IDC_CI_THROUGH_FILE : IDC_CI_EACH_LINE);
            kvtest::Responder inner;
            // Answers the message box raised inside the click on the next line, so it must exist
            // before that click.
            if (!message.empty()) inner.Expect(message, IDOK);
            kvtest::ClickItem(&d, IDOK);
            EXPECT_FALSE(d.KVEnded());
            // A refused attempt is not counted: m_runs stays 0 when a message is expected.
            EXPECT_EQ(d.m_runs, message.empty() ? 1 : 0);
            return IDCANCEL;
        });
    return ChannelInterpolation(&s, line, channel, nullptr);
}

// Seven values per channel: the first four belong to L1, the last three to L2. The gap of G at
// records 3 and 4, counted from 0, crosses the line boundary, and its last value has nothing after
// it.
kvtest::SurveyFixture twoLines()
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}, {"L2", 3}};
    f.channels = {Numeric("FID", 1, {1, 2, 3, 4, 5, 6, 7}), Numeric("G", 1, {10, M, 30, M, M, 60, M}),
                  Numeric("I", 2, {10, M, M, M, 14, M, 11}), Numeric("F", 0, {1.5, M, 2.5, 3, 4, M, 5}),
                  Numeric("S", 5, {0, M, 9, 1, M, 3, 4})};
    return f;
}

}  // namespace

// Line by line, record 3 has no later value in L1 and record 4 no earlier one in L2, so both stay
// missing. Through the file they lie between 30 at FID 3 and 60 at FID 6 and become 40 and 50.
TEST(ChannelInterpolation, GroupsDecideWhichGapsAreFilled)
{
    const struct {
        const char* what;
        Choice choice;
        std::vector<double> g;
    } cases[] = {
        // Line 1 ends in a gap that line 2 closes: only through the file is it filled.
        {"each line", {{"G"}, "FID", true, false}, {10, 20, 30, M, M, 60, M}},
        {"through the file", {{"G"}, "FID", true, true}, {10, 20, 30, 40, 50, 60, M}},
        {"record number through the file", {{"G"}, "", true, true}, {10, 20, 30, 40, 50, 60, M}},
        {"current line only", {{"G"}, "FID", false, false}, {10, M, 30, M, M, 60, M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lotest::Opened o(twoLines());
        EXPECT_EQ(runInterpolation(o.s, c.choice, 1), 0);
        EXPECT_EQ(lotest::Values(o.s, 1), c.g);
    }
}

TEST(ChannelInterpolation, EveryNumericTypeStoresInItsOwnType)
{
    lotest::Opened o(twoLines());
    EXPECT_EQ(runInterpolation(o.s, {{"I", "F", "S"}, "FID", true, true}), 0);
    // int: 10 at 1 and 14 at 5 give 11, 12, 13; the next gap 14 .. 11 gives 12.5 truncated.
    EXPECT_EQ(lotest::Values(o.s, 2), (std::vector<double>{10, 11, 12, 13, 14, 12, 11}));
    // The float channel keeps fractions: halfway between 1.5 and 2.5 is 2.0, between 4 and 5 it is
    // 4.5.
    EXPECT_EQ(lotest::Values(o.s, 3), (std::vector<double>{1.5, 2.0, 2.5, 3, 4, 4.5, 5}));
    // Between 0 and 9 lies 4.5, stored as 4; between 1 and 3 lies 2 exactly.
    EXPECT_EQ(lotest::Values(o.s, 4), (std::vector<double>{0, 4, 9, 1, 2, 3, 4}));
}

// The gap at record 2 has base 3 at both ends, so a slope would divide by zero. It takes the 7
// before it, not the 8 halfway to 9; the last record has no later value and stays missing.
TEST(ChannelInterpolation, EqualBaseEndsTakeTheValueBefore)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 5}};
    f.channels = {Numeric("Base", 1, {1, 3, 3, 3, 4}), Numeric("G", 1, {5, 7, M, 9, M})};
    lotest::Opened o(f);
    EXPECT_EQ(runInterpolation(o.s, {{"G"}, "Base", true, false}), 0);
    EXPECT_EQ(lotest::Values(o.s, 1), (std::vector<double>{5, 7, 7, 9, M}));
}

// Compares bits, not rounded values. With four records the gap lies at 1/3 and 2/3 of the way, and
// another order of the same arithmetic could differ in the last bit and fail here.
TEST(ChannelInterpolation, StoredValuesKeepEveryDigit)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 4}};
    const double a = 1.12345678, b = 2.98765432123;
    f.channels = {Numeric("G", 1, {a, M, M, b})};
    lotest::Opened o(f);
    EXPECT_EQ(runInterpolation(o.s, {{"G"}, "", true, false}), 0);
    const std::vector<double> v = lotest::Values(o.s, 0);
    // Stops the test here on a wrong size, since the lines below index up to 3.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(lotest::SameBits(v[0], a));
    EXPECT_TRUE(lotest::SameBits(v[3], b));
    EXPECT_TRUE(lotest::SameBits(v[1], a + (1.0 / 3.0) * (b - a)));
    EXPECT_TRUE(lotest::SameBits(v[2], a + (2.0 / 3.0) * (b - a)));
}

TEST(ChannelInterpolation, ListsPreselectAndRefreshMessages)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}};
    // The value 1, M, 3 in each channel tells afterwards which channels were interpolated: only
    // those become 1, 2, 3.
    for (int k = 0; k < 60; ++k) f.channels.push_back(Numeric("C" + std::to_string(k), 1, {1, M, 3}));
    f.channels.push_back(lotest::Text("Name", 4, {"a", "b", "c"}));
    f.channels.push_back(Numeric("MyFid", 1, {1, 2, 3}));
    f.channels.push_back(Numeric("fid2", 1, {1, 2, 3}));
    lotest::Opened o(f);
    lotest::Views views;
    views.Attach(o.s);
    runInterpolation(o.s, {{"C25", "C3"}, "fid2", true, false}, 0, 25, "", [](CChannelInterpolationDlg& d) {
        // Text channels are not offered; the last FID channel is the base; the current channel is selected
        // and at the top of the list.
        EXPECT_EQ(d.m_channels.GetCount(), 62);
        // With the text channel left out, 62 of the 63 channels are listed: the 60 numbered ones,
        // MyFid and fid2.
        EXPECT_EQ(selectByName(d.m_channels, "Name"), -1);
        EXPECT_EQ(d.m_base.GetLBText(d.m_base.GetCurSel()), "fid2");
        EXPECT_EQ(d.m_channels.GetSelItems(), std::vector<int>{25});
        EXPECT_EQ(d.m_channels.GetTopIndex(), 25);
        // Position and item data agree here because the text channel that is left out comes later,
        // at 60.
        EXPECT_EQ(d.m_channels.GetItemData(25), 25u);
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_CI_ALL_LINES));
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_CI_EACH_LINE));
    });
    EXPECT_EQ(lotest::Values(o.s, 25), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(lotest::Values(o.s, 3), (std::vector<double>{1, 2, 3}));
    // C4 was not selected, so its gap must remain.
    EXPECT_EQ(lotest::Values(o.s, 4), (std::vector<double>{1, M, 3}));
    // Spreadsheet, grid (1, 3) and plotter (1, the last channel interpolated in list order).
    const int refresh = UM_REFRESH_CHANNEL_DATA - WM_USER;
    // The log is compared whole, so an extra message or another order fails too. The plotter gets
    // 25 although the choice names C3 last, because the list is worked through from the top.
    const std::vector<std::string> want = {"ss:" + std::to_string(refresh) + ",0,0",
                                           "grid:" + std::to_string(refresh) + ",1,3",
                                           "plot:" + std::to_string(refresh) + ",1,25"};
    EXPECT_EQ(views.log, want);
    EXPECT_TRUE(o.s.IsFileChanged());
    views.Detach(o.s);
}

// The four values of each channel are three for L1, none for L2 and one for L3, so lines too short
// for a gap are part of each run.
TEST(ChannelInterpolation, RefusalsChangeNothing)
{
    kvtest::SurveyFixture f;
    f.lines = {{"L1", 3}, {"L2", 0}, {"L3", 1}};
    f.channels = {Numeric("A", 1, {1, M, 3, M}), Numeric("B", 1, {M, M, M, M})};
    lotest::Opened o(f);
    // No FID channel: no base until one is picked.
    EXPECT_EQ(runInterpolation(o.s, {{"A"}, "none", true, false}, 0, 0, "Set the Base Channel first"), 0);
    EXPECT_EQ(runInterpolation(o.s, {{}, "", true, false}, 0, 0, "Select Data Channel(s) to interpolate"), 0);
    // Both refusals come before anything is written, so the file must not count as changed.
    EXPECT_FALSE(o.s.IsFileChanged());
    // An all-missing base or channel, lines of 0 and 1 records: nothing to fill, nothing breaks.
    EXPECT_EQ(runInterpolation(o.s, {{"A"}, "B", true, false}), 0);
    // The run is accepted, but without base values the gap between 1 and 3 cannot be placed and
    // stays.
    EXPECT_EQ(lotest::Values(o.s, 0), (std::vector<double>{1, M, 3, M}));
    EXPECT_EQ(runInterpolation(o.s, {{"B"}, "", true, false}), 0);
    EXPECT_EQ(lotest::Values(o.s, 1), (std::vector<double>{M, M, M, M}));

    // The same data opened read-only. Only a message is scripted, because the refusal comes
    // instead of the dialog.
    lotest::Opened ro(f, true, "ro.kvt");
    kvtest::Responder r;
    r.Expect("There is no active file opened in Read-Write Mode", IDOK);
    EXPECT_EQ(ChannelInterpolation(&ro.s, 0, 0, nullptr), 0);
    EXPECT_EQ(lotest::Values(ro.s, 0), (std::vector<double>{1, M, 3, M}));
}
